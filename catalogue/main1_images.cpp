// The catalogue's image windows: opening them from the grid, finding them again and keeping them in
// step with files that are closed, moved or renamed.
#include "baselib/ShellHelpers.h"
#include "catalogue/main1.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"
#include "windows/showimg1.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>

namespace {

// Opens a catalogue entry in a window of its own and keeps such windows in step with their files.
// A double click on the grid or a menu command leads to OpenImageWindow, which copies the entry
// out of the builder's list, loads the picture and shows a window parented to the main window. No
// separate register is kept: ImageWindows finds the open ones among the main window's children,
// and closing and renaming pick from that list by full path. Calls from the image windows come
// back through a host object that ConnectImagesAndFiles installs.
enum class DoubleClickAction : int32_t { Nothing = 0, OpenImageWindow = 1, EditFileComment = 2 };

// The image windows reach the main window in use through this.
class MainWindowHost : public ImageWindowHost {
public:
    void DeleteShownImage(const QString& ImagePath) override {
        if (mainf_f1) mainf_f1->DeleteShownImage(ImagePath);
    }
    void DeleteImageWindowFiles() override {
        if (mainf_f1) mainf_f1->DeleteImageWindowFiles();
    }
    void CloseImageWindows() override {
        if (mainf_f1) mainf_f1->CloseImageWindows();
    }
    void SlideWindowClosed(Tshowimgf_f1* window) override {
        if (mainf_f1) mainf_f1->SlideWindowClosed(window);
    }
    WindowHandle Handle() const override { return mainf_f1 ? mainf_f1->Handle() : 0; }
};

// Lives for the whole program, because SetImageWindowHost is given its bare address.
MainWindowHost mainWindowHost;

// Passes a left double click on the grid to the window.
class DoubleClickTap : public QObject {
public:
    // The watched object becomes the parent and so deletes the filter with itself; no one else has
    // to keep the pointer.
    DoubleClickTap(QObject* watched, Tmainf_f1* form) : QObject(watched), form_(form) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            form_->dg1DblClick();
        // The event is never swallowed, so the grid still does its own handling of the double
        // click.
        return false;
    }

private:
    Tmainf_f1* form_;
};

// Paths must match exactly, including case; windows on other files are left alone.
void RetitleWindows(const QList<Tshowimgf_f1*>& windows, const QString& oldPath, const QString& newPath) {
    for (Tshowimgf_f1* w : windows) {
        if (w->ImagePath != oldPath) continue;
        w->ImagePath = newPath;
        w->ImageName = QFileInfo(newPath).fileName();
        w->SetCaptionPath(newPath);
        w->RefreshCaption();
    }
}

void CloseWindowsOf(const QList<Tshowimgf_f1*>& windows, const QString& path) {
    for (Tshowimgf_f1* w : windows)
        if (w->ImagePath == path) w->close();
}

}  // namespace

void Tmainf_f1::ConnectImagesAndFiles() {
    SetImageWindowHost(&mainWindowHost);
    new DoubleClickTap(dg1->viewport(), this);
    const struct {
        const char* item;
        void (Tmainf_f1::*handler)();
    } items[] = {
        {"pm1_disp", &Tmainf_f1::pm1_dispClick},
        {"pm1_rer", &Tmainf_f1::pm1_rerClick},
        {"pm1_file_copy", &Tmainf_f1::pm1_file_copyClick},
        {"pm1_file_move", &Tmainf_f1::pm1_file_moveClick},
        {"pm1_file_delete", &Tmainf_f1::pm1_file_deleteClick},
        {"pm1_file_rename", &Tmainf_f1::pm1_file_renameClick},
    };
    for (const auto& i : items) connect(MenuItem(QLatin1String(i.item)), &QAction::triggered, this, i.handler);
}

void Tmainf_f1::dg1DblClick() {
    if (FolderLoaded == 0) return;
    // The setting is cast unchecked, so a number outside the enum lands in the default branch and
    // does nothing.
    switch (DoubleClickAction(val_dclick)) {
    case DoubleClickAction::OpenImageWindow: OpenImageWindow(MouseCol, MouseRow, dg1->ColCount()); break;
    case DoubleClickAction::EditFileComment: EditCellFileComment(MouseCol, MouseRow, dg1->ColCount()); break;
    case DoubleClickAction::Nothing:
    default: break;
    }
}

// A cell outside the list, such as an empty one after the last entry, is ignored without a
// message.
void Tmainf_f1::OpenImageWindow(int32_t Col, int32_t Row, int32_t ColCount) {
    if (FolderLoaded == 0 || !ReadThread || Col < 0 || Row < 0) return;
    const int32_t index = CellIndex(Col, Row, ColCount);
    if (index < 0 || index >= ReadThread->ShownCount()) return;
    QString name;
    FileInfoRecord info;
    {
        // Name and record are read under one lock so that they belong to the same entry. The lock
        // ends with this block, before the slow loading of the picture, so the builder is not held
        // up by it.
        std::lock_guard lock(ReadThread->ListLock());
        const CFinfo* record = ReadThread->InfoAt(index);
        // The count was checked before the lock was taken, so the entry is checked again here.
        if (!record) return;
        record->GetInfo(info);
        name = ReadThread->NameAt(index);
    }
    // FolderPath was given its closing slash when the folder was opened, so plain joining is
    // enough.
    const QString path = FolderPath + name;
    auto* w = new Tshowimgf_f1(this);
    try {
        w->ImagePath = path;
        w->ImageName = name;
        w->GridRow = Row;
        w->GridCol = Col;
        w->GridCols = ColCount;
        w->LoadImage(path);
        w->SetCaptionPath(path);
        // Colour depth is planes times bits per pixel: 1 plane of 24 bits gives 24.
        w->ShowCaption(info.Planes * info.BitsPerPixel);
        // Fitted before it is shown, so that the window manager places the whole frame in view.
        w->FitToImage();
        w->show();
    } catch (...) {
        // Not a picture: no window is left, and the file may go to its own program.
        delete w;
        // Reached after any exception from the block above, and only when the setting allows it.
        if (val_nirun == 1) ShellOpen(path);
    }
}

void Tmainf_f1::OpenMarkedImageWindows() {
    ForEachMarkedCell([this](int32_t col, int32_t row, int32_t cols) { OpenImageWindow(col, row, cols); });
}

QList<Tshowimgf_f1*> Tmainf_f1::ImageWindows() const {
    QList<Tshowimgf_f1*> windows;
    // Works because OpenImageWindow makes the main window the direct parent. Windows already
    // closing are left out, so they are neither closed twice nor retitled.
    for (Tshowimgf_f1* w : findChildren<Tshowimgf_f1*>(Qt::FindDirectChildrenOnly))
        if (!w->IsClosing()) windows.append(w);
    return windows;
}

void Tmainf_f1::CloseImageWindows() {
    for (Tshowimgf_f1* w : ImageWindows()) w->close();
}

void Tmainf_f1::CloseImageWindowsOfPath(const QString& Path) {
    CloseWindowsOf(ImageWindows(), Path);
    ClearMarks();
    ShowTotalCount();
}

void Tmainf_f1::CloseImageWindowsOfPaths(const QStringList& Paths) {
    // An empty list leaves the marks and the status text as they are.
    if (Paths.isEmpty()) return;
    // The window list is built anew for each path, so windows closed for an earlier path are not
    // touched again.
    for (const QString& path : Paths) CloseWindowsOf(ImageWindows(), path);
    ClearMarks();
    ShowTotalCount();
}

void Tmainf_f1::RenameImageWindow(const QString& OldPath, const QString& NewPath) {
    RetitleWindows(ImageWindows(), OldPath, NewPath);
    ClearMarks();
    ShowTotalCount();
}

void Tmainf_f1::RenameImageWindows(const QStringList& OldPaths, const QStringList& NewPaths) {
    if (OldPaths.isEmpty() || NewPaths.isEmpty()) return;
    const QList<Tshowimgf_f1*> windows = ImageWindows();
    // Names are paired by position and the surplus of the longer list is ignored: three old paths
    // with two new ones give two renames.
    for (int i = 0; i < OldPaths.size() && i < NewPaths.size(); ++i) RetitleWindows(windows, OldPaths[i], NewPaths[i]);
    ClearMarks();
    ShowTotalCount();
}

void Tmainf_f1::pm1_dispClick() {
    const int32_t col = MouseCol, row = MouseRow;
    // Lowers the builder's priority while pictures load. Calls are counted, so each one needs its
    // RestoreThreadPriority; only the outermost pair saves and restores the value.
    LowerThreadPriority();
    if (HasMarkedCells() != 0)
        OpenMarkedImageWindows();
    else
        OpenImageWindow(col, row, dg1->ColCount());
    RestoreThreadPriority();
}
