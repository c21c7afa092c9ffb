// File operations on the selection: copy, move, rename and delete through the shell, rebuilding the
// thumbnails of the selection, and the deletes the image windows ask for. The catalogue, the image
// windows and the long-comment files follow every change that the shell reports done.
#include "baselib/MsgProcs.h"
#include "baselib/ShellHelpers.h"
#include "baselib/Utils1.h"
#include "catalogue/main1.h"
#include "platform/files/Trash.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/SFileOp1.h"
#include "thumbs/rdthrds.h"
#include "windows/showimg1.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

const QString RenameCaption = QStringLiteral("ファイル名の変更");
const QString RenamePrompt = QStringLiteral("変更後のファイル名を入力して下さい");

// A rename keeps the file in its folder: of a typed path only the part after the last "/" counts.
QString NamePart(const QString& typed) { return typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1); }

// Not empty, not "." or "..", and no character for which the folder walk skips a file.
bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

void RefuseName(const QString& name) { ShowErrorWithBeep(QStringLiteral("'%1' はファイル名として使えません").arg(name)); }

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// The open folder and its builder when an operation starts. The operation serves events, during
// which another folder (or the same one afresh) may open: what follows it by name is then skipped.
class OpenFolder {
public:
    explicit OpenFolder(const Tmainf_f1& f) : f_(f), generation_(f.BuilderGeneration()), path_(f.FolderPath) {}
    bool Unchanged() const { return f_.FolderLoaded == 1 && f_.BuilderGeneration() == generation_ && f_.FolderPath == path_; }

private:
    const Tmainf_f1& f_;
    const uint64_t generation_;
    QString path_;
};

// A comment left under the new name is of a file gone meanwhile (a rename never replaces a file):
// it goes to the Trash, where it can be restored, and makes room.
void RenameComment(DReadThread* builder, const QString& oldName, const QString& newName) {
    const QString from = Tmainf_f1::LongCommentFile(builder, oldName);
    if (from.isEmpty()) return;
    const QString to = Tmainf_f1::LongCommentFile(builder, newName);
    if (QFile::exists(to)) MoveToTrash(to);
    if (QFile::exists(from)) QFile::rename(from, to);
}

// A deleted picture's comment goes to the Trash with it, so that both can be restored.
void TrashComment(DReadThread* builder, const QString& name) {
    const QString file = Tmainf_f1::LongCommentFile(builder, name);
    if (!file.isEmpty() && QFile::exists(file)) MoveToTrash(file);
}

// What a picture about to move takes along; nothing when it has no comment of either kind.
std::optional<MovedEntry> CommentsOf(DReadThread* builder, const QString& name) {
    if (!builder) return std::nullopt;
    MovedEntry moved{name, {}, Tmainf_f1::LongCommentFile(builder, name)};
    {
        std::lock_guard lock(builder->ListLock());
        const int32_t d = builder->IndexOfName(name);
        const CFinfo* info = d >= 0 ? builder->InfoAt(d) : nullptr;
        if (!info) return std::nullopt;
        moved.Record = info->Info;
    }
    if (!moved.Record.HasComment() && !QFile::exists(moved.LongComment)) return std::nullopt;
    return moved;
}

// The comments of moved pictures follow them into the target folder's cache. A failure is given
// back, to be raised once the catalogue has followed the move.
std::exception_ptr CarryComments(const QString& target, const std::vector<MovedEntry>& moved) {
    if (moved.empty()) return nullptr;
    try {
        DReadThread(target, 0).TakeMovedEntries(moved);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Without a builder (the folder closed meanwhile) there is nothing to follow.
// The entry of that name is removed from the lists, found again under the lock: its index may have
// moved since it was read.
void RemoveEntry(DReadThread* builder, const QString& name) {
    if (!builder) return;
    std::lock_guard lock(builder->ListLock());
    const int32_t d = builder->IndexOfName(name);
    if (d >= 0) builder->DeleteAt(d);
}

void RenameEntry(DReadThread* builder, const QString& oldName, const QString& newName) {
    if (!builder) return;
    std::lock_guard lock(builder->ListLock());
    const int32_t d = builder->IndexOfName(oldName);
    if (d >= 0) builder->RenameAt(d, newName);
}

// The entries' paths of the marked cells, from the last cell to the first.
QStringList MarkedPathsBackwards(Tmainf_f1& f) {
    QStringList names;
    f.MarkedFileNames(names);
    QStringList paths;
    for (auto name = names.crbegin(); name != names.crend(); ++name) paths.append(f.FolderPath + *name);
    return paths;
}

}  // namespace

// ---- Copy and move ----

void Tmainf_f1::pm1_file_copyClick() {
    const int32_t col = MouseCol, row = MouseRow;
    if (flag_ccopy == 1 && ConfirmCopy() != mrYes) return;
    if (HasMarkedCells() == 0 && (col < 0 || row < 0)) return;
    QString target;
    if (!SelectFolder(target)) return;
    LowerThreadPriority();
    if (HasMarkedCells() != 0)
        CopyMarkedFiles(target);
    else
        CopyCellFile(col, row, target, dg1->ColCount());
    ClearMarks();
    ShowTotalCount();
    RestoreThreadPriority();
}

void Tmainf_f1::CopyCellFile(int32_t Col, int32_t Row, const QString& Target, int32_t ColCount) {
    if (FolderLoaded == 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    const MonitorPaused guard;
    ShellCopyFile(FolderPath + name, Target);
}

void Tmainf_f1::CopyMarkedFiles(const QString& Target) {
    if (FolderLoaded == 0) return;
    const MonitorPaused guard;
    const QStringList paths = MarkedPathsBackwards(*this);
    if (!paths.isEmpty()) ShellCopyList(paths, Target);
    ClearMarks();
}

void Tmainf_f1::pm1_file_moveClick() {
    const int32_t col = MouseCol, row = MouseRow;
    if (flag_cmove == 1 && ConfirmMove() != mrYes) return;
    if (HasMarkedCells() == 0 && (col < 0 || row < 0)) return;
    QString target;
    if (!SelectFolder(target)) return;
    LowerThreadPriority();
    if (HasMarkedCells() != 0)
        MoveMarkedFiles(target);
    else
        MoveCellFile(col, row, target, dg1->ColCount());
    ClearMarks();
    ShowTotalCount();
    RestoreThreadPriority();
}

void Tmainf_f1::MoveCellFile(int32_t Col, int32_t Row, const QString& Target, int32_t ColCount) {
    if (FolderLoaded == 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    const MonitorPaused guard;
    const QString path = FolderPath + name;
    const std::optional<MovedEntry> comments = CommentsOf(ReadThread.get(), name);
    std::exception_ptr failed;
    if (ShellMoveFile(path, Target) == 0) {
        if (comments) failed = CarryComments(Target, {*comments});
        CloseImageWindowsOfPath(path);
    }
    ReloadFolder(1);
    if (failed) std::rethrow_exception(failed);
}

// Only the files the shell moved leave the catalogue; the others keep their entries and comments.
void Tmainf_f1::MoveMarkedFiles(const QString& Target) {
    if (FolderLoaded == 0) return;
    const MonitorPaused guard;
    const QStringList paths = MarkedPathsBackwards(*this);
    if (paths.isEmpty()) return;
    std::vector<std::optional<MovedEntry>> comments;
    for (const QString& path : paths) comments.push_back(CommentsOf(ReadThread.get(), FileName(path)));
    const OpenFolder opened(*this);
    std::vector<bool> done;
    ShellFileOperation(paths, {Target}, FO_MOVE, &done);
    const bool same = opened.Unchanged();
    QStringList moved;
    std::vector<MovedEntry> carried;
    for (int i = 0; i < paths.size(); ++i) {
        if (!done[size_t(i)]) continue;
        if (comments[size_t(i)]) carried.push_back(*comments[size_t(i)]);
        if (same) RemoveEntry(ReadThread.get(), FileName(paths[i]));
        moved.append(paths[i]);
    }
    const std::exception_ptr failed = CarryComments(Target, carried);
    CloseImageWindowsOfPaths(moved);
    if (same) ReloadFolder(1);
    if (failed) std::rethrow_exception(failed);
}

// ---- Rename ----

void Tmainf_f1::pm1_file_renameClick() {
    const int32_t col = MouseCol, row = MouseRow;
    if (flag_cren == 1 && ConfirmRename() != mrYes) return;
    LowerThreadPriority();
    if (HasMarkedCells() != 0)
        RenameMarkedFiles();
    else
        RenameCellFile(col, row, dg1->ColCount());
    ClearMarks();
    ShowTotalCount();
    RestoreThreadPriority();
}

void Tmainf_f1::RenameCellFile(int32_t Col, int32_t Row, int32_t ColCount) {
    if (FolderLoaded == 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    const MonitorPaused guard;
    const std::optional<QString> typed = CommonDialogs().InputQuery(this, RenameCaption, RenamePrompt, name);
    if (!typed || typed->isEmpty()) return;
    const QString newName = NamePart(*typed);
    // The box may have let the folder close, or another builder take the lists.
    if (newName == name || FolderLoaded == 0 || !ReadThread) return;
    if (!IsPlainFileName(newName)) {
        RefuseName(*typed);
        return;
    }
    const QString oldPath = FolderPath + name, newPath = FolderPath + newName;
    if (ShellRenameFile(oldPath, newPath) != 0) return;
    RenameEntry(ReadThread.get(), name, newName);
    RenameComment(ReadThread.get(), name, newName);
    RenameImageWindow(oldPath, newPath);
}

void Tmainf_f1::RenameMarkedFiles() {
    if (FolderLoaded == 0) return;
    const MonitorPaused guard;
    QStringList oldPaths, newPaths;
    for (const QString& path : MarkedPathsBackwards(*this)) {
        const QString name = FileName(path);
        const std::optional<QString> typed = CommonDialogs().InputQuery(this, RenameCaption, RenamePrompt, name);
        if (!typed || typed->isEmpty()) continue;
        const QString newName = NamePart(*typed);
        if (newName == name) continue;
        if (!IsPlainFileName(newName)) {
            RefuseName(*typed);
            continue;
        }
        oldPaths.append(path);
        newPaths.append(FolderPath + newName);
    }
    if (oldPaths.isEmpty() || FolderLoaded == 0 || !ReadThread) return;
    std::vector<bool> done;
    ShellRenameList(oldPaths, newPaths, &done);
    // The pairs the shell renamed follow, also when others failed.
    QStringList renamedOld, renamedNew;
    for (int i = 0; i < oldPaths.size(); ++i) {
        if (!done[size_t(i)]) continue;
        RenameEntry(ReadThread.get(), FileName(oldPaths[i]), FileName(newPaths[i]));
        RenameComment(ReadThread.get(), FileName(oldPaths[i]), FileName(newPaths[i]));
        renamedOld.append(oldPaths[i]);
        renamedNew.append(newPaths[i]);
    }
    RenameImageWindows(renamedOld, renamedNew);
}

// ---- Delete ----

void Tmainf_f1::pm1_file_deleteClick() {
    const int32_t col = MouseCol, row = MouseRow;
    if (flag_cdel == 1 && ConfirmDelete() != mrYes) return;
    LowerThreadPriority();
    if (HasMarkedCells() != 0)
        DeleteMarkedFiles();
    else
        DeleteCellFile(col, row, dg1->ColCount());
    ClearMarks();
    ShowTotalCount();
    RestoreThreadPriority();
}

bool Tmainf_f1::RemoveCellFile(int32_t Col, int32_t Row, int32_t ColCount) {
    if (FolderLoaded == 0) return false;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return false;
    const MonitorPaused guard;
    const QString path = FolderPath + name;
    const OpenFolder opened(*this);
    const bool deleted = ShellDeleteFile(path) == 0;
    const bool same = opened.Unchanged();
    if (deleted) {
        if (same) TrashComment(ReadThread.get(), name);
        CloseImageWindowsOfPath(path);
    }
    if (same) ReloadFolder(1);
    return deleted;
}

void Tmainf_f1::DeleteCellFile(int32_t Col, int32_t Row, int32_t ColCount) {
    if (!RemoveCellFile(Col, Row, ColCount)) return;
    for (Tshowimgf_f1* w : ImageWindows())
        if (w->GridCol == Col && w->GridRow == Row && w->GridCols == ColCount) w->close();
    ClearMarks();
    ShowTotalCount();
}

void Tmainf_f1::DeleteMarkedFiles() {
    if (FolderLoaded == 0) return;
    const MonitorPaused guard;
    const QStringList paths = MarkedPathsBackwards(*this);
    if (paths.isEmpty()) return;
    const OpenFolder opened(*this);
    std::vector<bool> done;
    ShellFileOperation(paths, {}, FO_DELETE, &done);
    const bool same = opened.Unchanged();
    QStringList deleted;
    for (int i = 0; i < paths.size(); ++i) {
        if (!done[size_t(i)]) continue;
        if (same) {
            TrashComment(ReadThread.get(), FileName(paths[i]));
            RemoveEntry(ReadThread.get(), FileName(paths[i]));
        }
        deleted.append(paths[i]);
    }
    CloseImageWindowsOfPaths(deleted);
    if (same) ReloadFolder(1);
}

namespace {

// Deletes the files of image windows in one shell operation; each deleted file of the open folder
// loses its entry and comment, and every window of a deleted file closes.
void DeleteShownFiles(Tmainf_f1& f, const QStringList& paths) {
    if (paths.isEmpty()) return;
    const MonitorPaused guard;
    const OpenFolder opened(f);
    std::vector<bool> done;
    ShellFileOperation(paths, {}, FO_DELETE, &done);
    const bool same = opened.Unchanged();
    for (int i = 0; i < paths.size(); ++i) {
        if (!done[size_t(i)]) continue;
        const QString name = FileName(paths[i]);
        if (same && f.ReadThread && f.FolderPath + name == paths[i]) {
            TrashComment(f.ReadThread.get(), name);
            RemoveEntry(f.ReadThread.get(), name);
        }
        for (Tshowimgf_f1* w : f.ImageWindows())
            if (w->ImagePath == paths[i]) w->close();
    }
}

}  // namespace

void Tmainf_f1::DeleteShownImage(const QString& ImagePath) {
    DeleteShownFiles(*this, {ImagePath});
    ClearMarks();
    ShowTotalCount();
}

void Tmainf_f1::DeleteImageWindowFiles() {
    QStringList paths;
    for (const Tshowimgf_f1* w : ImageWindows())
        if (!paths.contains(w->ImagePath)) paths.append(w->ImagePath);
    DeleteShownFiles(*this, paths);
    ClearMarks();
    ShowTotalCount();
}

// ---- Rebuilding thumbnails ----

// A command given while the scan runs is served after it: the refresh waits for it to be done.
void Tmainf_f1::pm1_rerClick() {
    const int32_t col = MouseCol, row = MouseRow;
    LowerThreadPriority();
    if (HasMarkedCells() != 0)
        RereadMarkedCells();
    else
        RereadCell(col, row, dg1->ColCount());
    // Another folder opened meanwhile, or the window closing, takes the refresh's place.
    if (AwaitCommandServed()) ReloadFolder(1);
    RestoreThreadPriority();
    ClearMarks();
}

void Tmainf_f1::RereadCell(int32_t Col, int32_t Row, int32_t ColCount) {
    if (FolderLoaded == 0 || !ReadThread || ReadThread->ScanComplete != 1) return;
    const MonitorPaused guard;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    Refreshing = 1;
    SendThreadCommand(TThreadCommand::tcRereadFile, FolderPath + name);
}

void Tmainf_f1::RereadMarkedCells() {
    if (FolderLoaded == 0 || !ReadThread) return;
    const MonitorPaused guard;
    QStringList names;
    MarkedFileNames(names);
    Refreshing = 1;
    SendThreadCommand(TThreadCommand::tcRereadList, QString(), names);
}
