#pragma once
// A folder seen through a user-space file system (bindfs), which has no unnamed files and gives
// the files it shows device numbers other than their own.
#include "support/TestFolder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class UserSpaceMount {
public:
    // Shows a folder of its own, or folder when given.
    explicit UserSpaceMount(const QString& folder = {}) {
        const QString bindfs = QStandardPaths::findExecutable("bindfs");
        mounted_ = !bindfs.isEmpty() && QProcess::execute(bindfs, {folder.isEmpty() ? under_.Path() : folder, mount_.path()}) == 0;
    }
    ~UserSpaceMount() {
        if (mounted_) QProcess::execute("fusermount", {"-u", mount_.path()});
    }
    UserSpaceMount(const UserSpaceMount&) = delete;
    UserSpaceMount& operator=(const UserSpaceMount&) = delete;

    bool Mounted() const { return mounted_; }
    QString Path() const { return mount_.path() + '/'; }

private:
    TestFolder under_;
    QTemporaryDir mount_;
    bool mounted_ = false;
};
