#pragma once
// A file system of its own for one test, mounted on a temporary folder and unmounted afterwards.
// Mounting needs the administrator's rights; without them Mounted() is false and the test skips.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

class ScratchMount {
public:
    // type such as "tmpfs" or "ramfs"; options such as "size=256k".
    explicit ScratchMount(const char* type, const char* options = nullptr) {
        mounted_ = dir_.isValid() && mount("none", QFile::encodeName(dir_.path()).constData(), type, 0, options) == 0;
    }
    ~ScratchMount() {
        if (mounted_) umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return mounted_; }
    // The mount's top with a trailing "/".
    QString Path() const { return dir_.path() + '/'; }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};
