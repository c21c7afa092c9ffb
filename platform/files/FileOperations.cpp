/*
 * Carries out a copy, move, rename or delete over a list of sources, one after another.
 * RunFileOperation turns away lists that cannot be paired; Operation then resolves each target,
 * examines both ends and calls helpers that return 0 or an errno value. A failure is reported for
 * its source and the run goes on, while a cancel ends it. The outcome of each source gathers in
 * one vector, from which the result code is worked out.
 */
#include "platform/files/FileOperations.h"

#include "platform/files/Trash.h"
#include "platform/text/Errors.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString TitleConfirm = QStringLiteral("確認");
const QString TitleError = QStringLiteral("ｴﾗｰ");
constexpr size_t CopyChunk = 1 << 20;
constexpr int ProgressAfterMs = 1000;  // shorter work shows no progress window

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString Verb(FileOperation operation) {
    switch (operation) {
    case FileOperation::Move: return QStringLiteral("移動");
    case FileOperation::Copy: return QStringLiteral("複写");
    case FileOperation::Delete: return QStringLiteral("削除");
    case FileOperation::Rename: return QStringLiteral("名前の変更");
    }
    return {};
}

void Report(const QString& text) { Messages().Show(MsgKind::Error, TitleError, text, MsgButtons::Ok); }

void ReportFailure(FileOperation operation, const QString& path, int error) {
    if (error == ENOENT)
        Report(QStringLiteral("'%1' が見つかりません。").arg(path));
    else if (error == EEXIST)
        Report(QStringLiteral("'%1' には同じ名前のファイルが既にあります。").arg(path));
    else
        Report(QStringLiteral("'%1' の%2ができませんでした。\r\n%3").arg(path, Verb(operation), SystemErrorText(error)));
}

int Ask(const QString& text, MsgButtons buttons) { return Messages().Show(MsgKind::Confirmation, TitleConfirm, text, buttons); }

// Closes the descriptor and removes the temporary file unless it was handed on.
class TempFile {
public:
    // For "/a/b.txt" the pattern is "/a/.b.txt.XXXXXX"; mkostemp writes the real ending into path_
    // itself, so Path() gives the name in use. Being in the target's own folder lets the last step
    // be a rename. When creation fails, Fd() is -1 and errno holds the reason.
    explicit TempFile(const QString& folder, const QString& name)
        : path_(Native(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"))) {
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!kept_) unlink(path_.constData());
    }
    int Fd() const { return fd_; }
    const char* Path() const { return path_.constData(); }
    // Closes ahead of the destructor so that a write error reported only at close still reaches
    // the caller. fd_ becomes -1 first, because a second close could hit another file that was
    // given the same number.
    int Close() {
        const int result = close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }
    void Keep() { kept_ = true; }

private:
    QByteArray path_;
    int fd_ = -1;
    bool kept_ = false;
};

// write may take fewer bytes than offered, so the loop moves on by what was taken: of 1048576
// bytes with 4096 written, 1044480 remain. An interrupted call is simply repeated.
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

int CopyContents(int from, int to) {
    std::vector<char> buffer(CopyChunk);
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int error = WriteAll(to, buffer.data(), n)) return error;
    }
}

// Copies the regular file src to dst through a temporary file beside dst, keeping its mode and
// times; dst is replaced only when replace is set. 0 or the error number.
int CopyFileTo(const QString& src, const QString& dst, bool replace) {
    // Not blocking: a source that became a pipe must not hang the copy; it is refused below.
    const int in = open(Native(src).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    // The open descriptor is examined, not the path, so type, mode and times belong to the very
    // file being read, even if the name now leads elsewhere.
    int error = fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    // Each step runs only while error is 0, so the first failure is the one returned, and the
    // destructor of temp then removes the partial copy. dst is not touched before the rename.
    if (error == 0) {
        const QFileInfo target(dst);
        TempFile temp(target.path(), target.fileName());
        if (temp.Fd() < 0) error = errno;
        if (error == 0) error = CopyContents(in, temp.Fd());
        // mkostemp creates the file for its owner alone, so the source's mode has to be set. The
        // mask drops the file type bits: 0100644 becomes 0644.
        if (error == 0 && fchmod(temp.Fd(), st.st_mode & 07777) != 0) error = errno;
        const timespec times[2] = {st.st_atim, st.st_mtim};
        // The times come after the contents, since writing would set a new modification time.
        if (error == 0 && futimens(temp.Fd(), times) != 0) error = errno;
        // The data is flushed before the file takes its final name, so that a crash does not leave
        // that name on missing contents.
        if (error == 0 && fsync(temp.Fd()) != 0) error = errno;
        if (error == 0) error = temp.Close();
        if (error == 0) {
            // rename swaps the new file in as one step. Without replace the kernel itself refuses
            // with EEXIST, which also covers a name taken after the caller looked. On success the
            // temporary name is gone, so nothing is left to unlink.
            const int moved = replace ? rename(temp.Path(), Native(dst).constData())
                                      : renameat2(AT_FDCWD, temp.Path(), AT_FDCWD, Native(dst).constData(), RENAME_NOREPLACE);
            if (moved == 0) temp.Keep();
            else error = errno;
        }
    }
    close(in);
    return error;
}

// Renames without ever replacing dst; where the file system cannot promise that, through a hard
// link. EXDEV when src and dst lie on different file systems.
int RenameNoReplace(const QString& src, const QString& dst) {
    const QByteArray from = Native(src), to = Native(dst);
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the flag is not supported, and only then is the link tried. link
    // also fails with EEXIST on a taken name, so the promise not to replace still holds; for a
    // moment the file has both names.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.constData(), to.constData()) != 0) return errno;
    // If the old name cannot be removed, the new one is taken back. errno is saved first because
    // the second unlink may change it.
    if (unlink(from.constData()) != 0) {
        const int error = errno;
        unlink(to.constData());
        return error;
    }
    return 0;
}

// A move to another file system copies, then removes the source; when the source cannot be removed
// the copy goes again, so the file stays in one place.
int MoveFileTo(const QString& src, const QString& dst) {
    const int error = RenameNoReplace(src, dst);
    // EPERM and EOPNOTSUPP can come from link on a file system without hard links, so they lead to
    // the copy just as EXDEV does. Success and the other errors return here.
    if (error != EXDEV && error != EPERM && error != EOPNOTSUPP) return error;
    if (const int copied = CopyFileTo(src, dst, false)) return copied;
    if (unlink(Native(src).constData()) != 0) {
        const int removeError = errno;
        unlink(Native(dst).constData());
        return removeError;
    }
    return 0;
}

// What lstat says of the path itself: a link is not followed, so a dangling one still exists. st
// means something only when exists is true.
struct Facts {
    bool exists = false;
    struct stat st {};
};

Facts Examine(const QString& path) {
    Facts f;
    f.exists = lstat(Native(path).constData(), &f.st) == 0;
    return f;
}

// Device and inode together identify a file, so two spellings of one path, or two hard links,
// compare as the same.
bool SameFile(const Facts& a, const Facts& b) { return a.exists && b.exists && a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino; }

// The operation's progress, file by file, in a window that shows itself only when the work lasts;
// its cancel stops the operation before the next file.
class Progress {
public:
    Progress(FileOperation operation, int count) {
        // A single item gets no window, and neither does a program without a QApplication, which
        // widgets need. dialog_ then stays null and At lets everything pass.
        if (count < 2 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        dialog_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("ｷｬﾝｾﾙ"), 0, count);
        dialog_->setWindowTitle(QStringLiteral("ファイルの") + Verb(operation));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(ProgressAfterMs);
        dialog_->setAutoReset(false);
    }
    // False once the user cancelled.
    bool At(int index, const QString& path) {
        if (!dialog_) return true;
        dialog_->setLabelText(path);
        // setValue on a modal dialog also processes pending events, which is how a click on cancel
        // gets noticed; wasCanceled must therefore be read after it.
        dialog_->setValue(index);
        return !dialog_->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

// Keeps references to the request and the outcome vector, so both must outlive it. aborted_ is
// never cleared, so one object serves one run.
class Operation {
public:
    Operation(const FileOpRequest& request, std::vector<bool>& done) : r_(request), done_(done) {}

    int32_t Run() {
        // Starting from false makes the sources that a stop leaves unreached count as not done.
        done_.assign(size_t(r_.sources.size()), false);
        // Delete branches off before targets[0] is read, as its target list may be empty. Rename
        // skips the folder check because its targets are new names.
        if (r_.operation == FileOperation::Delete) return Delete();
        if (r_.operation != FileOperation::Rename && !TargetsAreFolders()) return FileOpIncomplete;
        return EachSource([this](int i) { return Transfer(i); });
    }

private:
    // Does each source in turn under the progress window, until the user stops.
    template <typename Act>
    int32_t EachSource(Act act) {
        Progress progress(r_.operation, int(r_.sources.size()));
        for (int i = 0; i < r_.sources.size() && !aborted_; ++i) {
            // The window is asked before each item, so a cancel leaves that item untouched. act
            // can set aborted_ too, and the loop condition then ends the run.
            aborted_ = !progress.At(i, r_.sources[i]);
            if (!aborted_) done_[size_t(i)] = act(i);
        }
        return Result();
    }

    int32_t Result() const {
        // A stop outranks failures. Without one, outcomes of true, false, true give
        // FileOpIncomplete.
        if (aborted_) return FileOpAborted;
        for (bool d : done_)
            if (!d) return FileOpIncomplete;
        return FileOpDone;
    }

    bool MultiDest() const { return (r_.flags & FileOpMultiDestFiles) != 0; }

    // One folder for several sources must be a folder.
    bool TargetsAreFolders() const {
        // A single source may be given a new file name instead of a folder, so it passes without
        // the check.
        if (MultiDest() || r_.sources.size() == 1 || QFileInfo(r_.targets[0]).isDir()) return true;
        Report(QStringLiteral("フォルダ '%1' がありません。").arg(r_.targets[0]));
        return false;
    }

    QString TargetFor(int i) const {
        const QString& source = r_.sources[i];
        // Copying "/a/x.txt" to an existing folder "/b" gives "/b/x.txt"; renaming it to "y.txt"
        // gives "/a/y.txt". Rename does not step into a folder of the target's name, so that case
        // ends as a name already taken.
        QString target = MultiDest() || r_.operation == FileOperation::Rename ? r_.targets[i] : r_.targets[0];
        if (!target.startsWith(QLatin1Char('/'))) target = QFileInfo(source).absolutePath() + QLatin1Char('/') + target;
        if (r_.operation != FileOperation::Rename && QFileInfo(target).isDir())
            target += QLatin1Char('/') + QFileInfo(source).fileName();
        return QDir::cleanPath(target);
    }

    bool Transfer(int i) {
        const QString& source = r_.sources[i];
        const QString target = TargetFor(i);
        const Facts from = Examine(source), to = Examine(target);
        if (!from.exists) return Fail(source, ENOENT);
        if (S_ISDIR(from.st.st_mode)) return Fail(source, EISDIR);
        // Links are accepted as sources. Renaming or deleting acts on the link itself, while
        // copying opens it and so reads the file it points at.
        if (!S_ISREG(from.st.st_mode) && !S_ISLNK(from.st.st_mode)) return Fail(source, EINVAL);
        // An unchanged name counts as done. This has to precede the same-file test, which would
        // report it as an error.
        if (r_.operation == FileOperation::Rename && source == target) return true;
        if (SameFile(from, to)) {
            Report(QStringLiteral("'%1' は元のファイルと同じです。").arg(target));
            return false;
        }
        bool replace = false;
        if (to.exists) {
            // Only a copy may replace, and never a folder.
            if (r_.operation != FileOperation::Copy || S_ISDIR(to.st.st_mode)) return Fail(target, EEXIST);
            const int answer = Ask(QStringLiteral("'%1' には同じ名前のファイルが既にあります。\r\n置き換えますか？").arg(target), MsgButtons::YesNoCancel);
            if (answer == mrNo) return false;
            // No skips this source alone; an answer other than yes or no stops the whole run.
            if (answer != mrYes) {
                aborted_ = true;
                return false;
            }
            replace = true;
        }
        int error = 0;
        switch (r_.operation) {
        case FileOperation::Copy: error = CopyFileTo(source, target, replace); break;
        case FileOperation::Move: error = MoveFileTo(source, target); break;
        default: error = RenameNoReplace(source, target); break;
        }
        // EEXIST is about the taken name, so the message then names the target. It can arise even
        // after the check above, when the name appears in between.
        return error == 0 || Fail(error == EEXIST ? target : source, error);
    }

    // The result is false in every case, so that a caller can report and return in one expression.
    bool Fail(const QString& path, int error) const {
        ReportFailure(r_.operation, path, error);
        return false;
    }

    int32_t Delete() {
        const bool toTrash = (r_.flags & FileOpAllowUndo) != 0;
        const QString where = toTrash ? QStringLiteral("ごみ箱に移動") : QStringLiteral("完全に削除");
        const QString what = r_.sources.size() == 1 ? QStringLiteral("'%1' を").arg(r_.sources[0])
                                                    : QStringLiteral("これらの %1 個の項目を").arg(r_.sources.size());
        // One question covers the whole list, before anything is touched; any answer but yes
        // leaves every entry of done_ false.
        if (Ask(what + where + QStringLiteral("しますか？"), MsgButtons::YesNo) != mrYes) return FileOpAborted;
        return EachSource([this, toTrash](int i) { return DeleteOne(r_.sources[i], toTrash); });
    }

    bool DeleteOne(const QString& path, bool toTrash) {
        const Facts f = Examine(path);
        if (!f.exists) return Fail(path, ENOENT);
        if (S_ISDIR(f.st.st_mode)) return Fail(path, EISDIR);
        if (toTrash) {
            // When the Trash does not take the file, permanent deletion needs a further yes for
            // this very file, as the first question spoke only of the Trash.
            if (MoveToTrash(path)) return true;
            const int answer = Ask(QStringLiteral("'%1' はごみ箱に移動できません。\r\n完全に削除しますか？").arg(path), MsgButtons::YesNoCancel);
            if (answer == mrNo) return false;
            if (answer != mrYes) {
                aborted_ = true;
                return false;
            }
        }
        return unlink(Native(path).constData()) == 0 || Fail(path, errno);
    }

    const FileOpRequest& r_;
    std::vector<bool>& done_;
    bool aborted_ = false;
};

// Lists that do not make an operation: no sources, a missing or empty name, or targets that pair
// with nothing.
bool Refused(const FileOpRequest& r) {
    if (r.sources.isEmpty()) return true;
    for (const QString& name : r.sources)
        if (name.isEmpty()) return true;
    if (r.operation != FileOperation::Delete)
        for (const QString& name : r.targets)
            if (name.isEmpty()) return true;
    switch (r.operation) {
    case FileOperation::Delete: return false;
    case FileOperation::Rename: return r.targets.size() != r.sources.size();
    case FileOperation::Copy:
    case FileOperation::Move:
        // Three sources need exactly one target, or three with the flag set.
        return (r.flags & FileOpMultiDestFiles) ? r.targets.size() != r.sources.size() : r.targets.size() != 1;
    }
    // Reached only by a value outside the enumeration, such as one cast from a stored number.
    return true;
}

}  // namespace

int32_t RunFileOperation(const FileOpRequest& request, std::vector<bool>* done) {
    std::vector<bool> outcome;
    // This check must come first, since Operation indexes the targets without testing their
    // number. A given done vector gets one entry per source even on refusal.
    if (Refused(request)) {
        if (done) done->assign(size_t(request.sources.size()), false);
        return FileOpRefused;
    }
    const int32_t result = Operation(request, outcome).Run();
    if (done) *done = std::move(outcome);
    return result;
}
