#include "platform/files/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr size_t CopyChunk = 1 << 20;
// A named temporary file is short whatever the target's name, so that names up to the file
// system's limit can be copied; the prefix lets a leftover be found again.
constexpr char TempPrefix[] = ".quimbo-part-";
constexpr size_t TempSuffix = 8;  // random letters after the prefix
constexpr char TempLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int MaxTempTries = 100;  // names drawn before the folder counts as unusable

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool IsTempName(const char* name) {
    const size_t prefix = sizeof(TempPrefix) - 1;
    if (std::strncmp(name, TempPrefix, prefix) != 0 || std::strlen(name) != prefix + TempSuffix) return false;
    return std::strspn(name + prefix, TempLetters) == TempSuffix;
}

// The file being written. It holds a lock while open, so that a named one whose writer died can be
// told from one in use; an unnamed one leaves nothing behind at all.
class TargetFile {
public:
    // named: a short hidden name from the start, for a file that must outlive its source's removal.
    explicit TargetFile(const QString& folder, bool named = false) : folder_(Native(folder)) {
        if (!named) {
            fd_ = open(folder_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                flock(fd_, LOCK_EX);
                return;
            }
            // Without unnamed files here (or in the kernel), a short hidden name.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error_ = errno;
                return;
            }
        }
        error_ = WithNewName([this] {
            fd_ = open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0) return errno;
            flock(fd_, LOCK_EX);
            if (StillNamed()) return 0;
            close(std::exchange(fd_, -1));  // a cleaner took the name before the lock
            return EEXIST;
        });
    }
    ~TargetFile() {
        if (!name_.isEmpty()) unlink(name_.constData());
        if (fd_ >= 0) close(fd_);
    }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    int Error() const { return error_; }
    int Fd() const { return fd_; }

    // Gives the complete file the name dst. 0 or the error number.
    int Publish(const QByteArray& dst, bool replace) {
        if (name_.isEmpty()) {
            // An unnamed file gets its name by a link, which never replaces; a replace links it
            // under a short name first and renames that over dst.
            if (!replace) return LinkAs(dst);
            if (const int error = WithNewName([this] { return LinkAs(name_); })) return error;
        }
        const int error = RenameTo(QFile::decodeName(name_), QFile::decodeName(dst), replace);
        if (error == 0) name_.clear();
        return error;
    }

    // Keeps a named file that could not take its target's name: under a visible one, the hidden
    // name without its dot, which no cleaner takes, or else under the hidden one.
    void Keep() {
        const QByteArray dir = name_.left(name_.lastIndexOf('/') + 1);
        RenameNoReplace(QFile::decodeName(name_), QFile::decodeName(dir + name_.mid(dir.size() + 1)));
        name_.clear();
    }

private:
    // Draws short names until make (which sets name_'s file up) succeeds or fails otherwise than
    // on a taken name.
    template <typename Make>
    int WithNewName(Make make) {
        int error = EEXIST;
        for (int attempt = 0; attempt < MaxTempTries && error == EEXIST; ++attempt) {
            name_ = folder_ + '/' + TempPrefix;
            for (size_t i = 0; i < TempSuffix; ++i) name_ += TempLetters[QRandomGenerator::global()->bounded(int(sizeof(TempLetters) - 1))];
            error = make();
        }
        if (error != 0) name_.clear();
        return error;
    }

    int LinkAs(const QByteArray& name) const {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        return linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }

    bool StillNamed() const {
        struct stat mine {}, named {};
        return fstat(fd_, &mine) == 0 && stat(name_.constData(), &named) == 0 && mine.st_dev == named.st_dev &&
               mine.st_ino == named.st_ino;
    }

    QByteArray folder_;
    QByteArray name_;  // while the file bears a name of its own that is not yet the target's
    int fd_ = -1;
    int error_ = 0;
};

int WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= n;
    }
    return 0;
}

// Each chunk goes to the disk while the next is read, and the one before is waited for, so that
// the last flush is short and a cancel is heard throughout.
int CopyContents(int from, int to, int64_t total, const CopyTicker& ticker) {
    std::vector<char> buffer(CopyChunk);
    int64_t copied = 0, previous = 0;
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int error = WriteAll(to, buffer.data(), n)) return error;
        // Only a hint: the final fsync reports what failed.
        sync_file_range(to, copied, n, SYNC_FILE_RANGE_WRITE);
        if (copied > previous)
            sync_file_range(to, previous, copied - previous,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        previous = copied;
        copied += n;
        if (ticker && !ticker(copied, total)) return ECANCELED;
    }
}

// Fills out with in's bytes, mode and times, and flushes it.
int Fill(int in, const struct stat& st, TargetFile& out, const CopyTicker& ticker) {
    int error = out.Error();
    if (error == 0) error = CopyContents(in, out.Fd(), st.st_size, ticker);
    if (error == 0 && fchmod(out.Fd(), st.st_mode & 07777) != 0) error = errno;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (error == 0 && futimens(out.Fd(), times) != 0) error = errno;
    if (error == 0 && fsync(out.Fd()) != 0) error = errno;
    // A cancel during the flush still keeps the file from its name.
    if (error == 0 && ticker && !ticker(st.st_size, st.st_size)) error = ECANCELED;
    return error;
}

// Opens src as a regular file: the descriptor, or -1 with error set.
int OpenSource(const QString& src, struct stat& st, int& error) {
    // Not blocking: a source that became a pipe must not hang the copy; it is refused.
    const int in = open(Native(src).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    error = in < 0 ? errno : fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (error != 0 && in >= 0) close(in);
    return error == 0 ? in : -1;
}

}  // namespace

int CopyRegularFile(const QString& src, const QString& dst, bool replace, const CopyTicker& ticker) {
    struct stat st {};
    int error = 0;
    const int in = OpenSource(src, st, error);
    if (in < 0) return error;
    TargetFile out(QFileInfo(dst).path());
    error = Fill(in, st, out, ticker);
    if (error == 0) error = out.Publish(Native(dst), replace);
    close(in);
    return error;
}

int MoveByCopy(const QString& src, const QString& dst, const CopyTicker& ticker) {
    struct stat st {};
    int error = 0;
    const int in = OpenSource(src, st, error);
    if (in < 0) return error;
    TargetFile out(QFileInfo(dst).path(), true);
    error = Fill(in, st, out, ticker);
    close(in);
    if (error == 0 && unlink(Native(src).constData()) != 0) error = errno;
    if (error != 0) return error;
    error = out.Publish(Native(dst), true);
    if (error != 0) out.Keep();
    return error;
}

int RenameNoReplace(const QString& src, const QString& dst) {
    const QByteArray from = Native(src), to = Native(dst);
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.constData(), to.constData()) != 0) return errno;
    if (unlink(from.constData()) != 0) {
        const int error = errno;
        unlink(to.constData());
        return error;
    }
    return 0;
}

int RenameTo(const QString& src, const QString& dst, bool replace) {
    if (!replace) return RenameNoReplace(src, dst);
    return rename(Native(src).constData(), Native(dst).constData()) == 0 ? 0 : errno;
}

void RemoveCopyLeftovers(const QString& folder) {
    DIR* dir = opendir(Native(folder).constData());
    if (!dir) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!IsTempName(entry->d_name)) continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat mine {}, named {};
        // Only an unlocked file of ours that still bears the name: its writer is gone.
        if (fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) && mine.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == mine.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}
