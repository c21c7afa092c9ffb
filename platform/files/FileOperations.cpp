#include "platform/files/FileOperations.h"

#include "platform/files/FileCopy.h"
#include "platform/files/FileOpProgress.h"
#include "platform/files/Trash.h"
#include "platform/text/Errors.h"
#include "platform/ui/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TitleConfirm = QStringLiteral("確認");
const QString TitleError = QStringLiteral("ｴﾗｰ");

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

QString FailureText(FileOperation operation, const QString& path, int error) {
    if (error == ENOENT) return QStringLiteral("'%1' が見つかりません。").arg(path);
    if (error == EEXIST) return QStringLiteral("'%1' には同じ名前のファイルが既にあります。").arg(path);
    return QStringLiteral("'%1' の%2ができませんでした。\r\n%3").arg(path, Verb(operation), SystemErrorText(error));
}

// A move to another file system copies, then removes the source. When the source cannot be
// removed, a copy that replaced nothing goes again so that the file stays in one place; one that
// replaces a file removes the source before the copy takes the target's name, since the source
// may be the target seen through another file system.
int MoveFileTo(const QString& src, const QString& dst, bool replace, const CopyTicker& ticker) {
    const int error = RenameTo(src, dst, replace);
    if (error != EXDEV && error != EPERM && error != EOPNOTSUPP) return error;
    if (replace) return MoveByCopy(src, dst, ticker);
    if (const int copied = CopyRegularFile(src, dst, false, ticker)) return copied;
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

class Operation {
public:
    Operation(const FileOpRequest& request, std::vector<bool>& done) : r_(request), done_(done) {}

    int32_t Run() {
        done_.assign(size_t(r_.sources.size()), false);
        if (r_.operation == FileOperation::Delete) return Delete();
        if (r_.operation != FileOperation::Rename && !TargetIsFolder()) return FileOpIncomplete;
        return EachSource([this](int i) { return Transfer(i); });
    }

private:
    // Does each source in turn under the progress window, until the user stops.
    template <typename Act>
    int32_t EachSource(Act act) {
        FileOpProgress progress(QStringLiteral("ファイルの") + Verb(r_.operation), int(r_.sources.size()));
        progress_ = &progress;
        for (int i = 0; i < r_.sources.size() && !aborted_; ++i) {
            aborted_ = !progress.At(i, r_.sources[i]);
            if (!aborted_) done_[size_t(i)] = act(i);
        }
        aborted_ = aborted_ || progress.Cancelled();
        progress_ = nullptr;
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

    // The boxes of the operation: the progress window stays out of their way.
    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) {
        std::optional<FileOpProgress::Box> box;
        if (progress_) box.emplace(*progress_);
        return Messages().Show(kind, title, text, buttons);
    }

    int Ask(const QString& text, MsgButtons buttons) { return Show(MsgKind::Confirmation, TitleConfirm, text, buttons); }
    void Report(const QString& text) { Show(MsgKind::Error, TitleError, text, MsgButtons::Ok); }

    bool Fail(const QString& path, int error) {
        Report(FailureText(r_.operation, path, error));
        return false;
    }

    // One target is the folder of every source, and it must be one: a name in its place is not
    // taken for the target file, whatever the count.
    bool TargetIsFolder() {
        if (MultiDest() || QFileInfo(r_.targets[0]).isDir()) return true;
        Report(QStringLiteral("フォルダ '%1' がありません。").arg(r_.targets[0]));
        return false;
    }

    QString TargetFor(int i) const {
        const QString& source = r_.sources[i];
        if (r_.operation != FileOperation::Rename && !MultiDest())
            return QDir::cleanPath(r_.targets[0] + QLatin1Char('/') + QFileInfo(source).fileName());
        QString target = r_.targets[i];
        if (!target.startsWith(QLatin1Char('/'))) target = QFileInfo(source).absolutePath() + QLatin1Char('/') + target;
        if (r_.operation != FileOperation::Rename && QFileInfo(target).isDir())
            target += QLatin1Char('/') + QFileInfo(source).fileName();
        return QDir::cleanPath(target);
    }

    // What a copy leaves when its process dies is removed on the next visit to that folder.
    void Tidy(const QString& target) {
        const QString folder = QFileInfo(target).path();
        if (!tidied_.contains(folder)) RemoveCopyLeftovers(folder);
        tidied_.insert(folder);
    }

    // Whether a file in the target's place may be replaced: asked for a copy or a move, never for
    // a rename or a folder. Sets aborted_ when the user stops.
    bool MayReplace(const QString& target, const Facts& to) {
        if (r_.operation == FileOperation::Rename || S_ISDIR(to.st.st_mode)) return Fail(target, EEXIST);
        const int answer = Ask(QStringLiteral("'%1' には同じ名前のファイルが既にあります。\r\n置き換えますか？").arg(target), MsgButtons::YesNoCancel);
        aborted_ = answer != mrYes && answer != mrNo;
        return answer == mrYes;
    }

    bool Transfer(int i) {
        const QString& source = r_.sources[i];
        const QString target = TargetFor(i);
        const Facts from = Examine(source), to = Examine(target);
        if (!from.exists) return Fail(source, ENOENT);
        if (S_ISDIR(from.st.st_mode)) return Fail(source, EISDIR);
        if (!S_ISREG(from.st.st_mode) && !S_ISLNK(from.st.st_mode)) return Fail(source, EINVAL);
        if (r_.operation == FileOperation::Rename && source == target) return true;
        if (SameFile(from, to)) {
            Report(QStringLiteral("'%1' は元のファイルと同じです。").arg(target));
            return false;
        }
        const bool replace = to.exists;
        if (replace && !MayReplace(target, to)) return false;
        if (r_.operation != FileOperation::Rename) Tidy(target);
        const int error = r_.operation == FileOperation::Rename ? RenameNoReplace(source, target) : progress_->Run([&](const CopyTicker& ticker) {
            return r_.operation == FileOperation::Copy ? CopyRegularFile(source, target, replace, ticker)
                                                       : MoveFileTo(source, target, replace, ticker);
        });
        if (error == ECANCELED && progress_->Cancelled()) return false;
        return error == 0 || Fail(error == EEXIST ? target : source, error);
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
            if (MoveToTrash(path)) return true;
            const int answer = Ask(QStringLiteral("'%1' はごみ箱に移動できません。\r\n完全に削除しますか？").arg(path), MsgButtons::YesNoCancel);
            aborted_ = answer != mrYes && answer != mrNo;
            if (answer != mrYes) return false;
        }
        return unlink(Native(path).constData()) == 0 || Fail(path, errno);
    }

    const FileOpRequest& r_;
    std::vector<bool>& done_;
    FileOpProgress* progress_ = nullptr;
    QSet<QString> tidied_;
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
