// The short comment of an entry (in its record), the long comment (a rich-text file in the cache
// folder), the wiring of the print and comment commands, and the slide show of the selection.
#include "baselib/ScopeExit.h"
#include "baselib/Utils1.h"
#include "catalogue/main1.h"
#include "platform/text/Colors.h"
#include "platform/text/Errors.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "printing/SGrdPrt1.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"
#include "windows/inp1.h"
#include "windows/showimg1.h"

#include <QAction>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace {

// Seconds a picture stays, as the options dialog offers them: 0 would show nothing with the main
// window hidden.
constexpr int32_t MinSlideSeconds = 1, MaxSlideSeconds = 1800;
// Compared with val_sltp: 2 scales every picture to the screen, 1 does so just for a picture wider
// or higher than the screen, and with any other value the zooms val_slxr and val_slyr apply as
// they are.
constexpr int32_t FitScreenZoom = 2, ShrinkToScreenZoom = 1;

}  // namespace

void Tmainf_f1::ConnectPrintingAndComments() {
    GridPrinter->OnDrawCell = [this](int32_t col, int32_t row, const QRect& rect) { GridPrtDrawCell(col, row, rect); };
    GridPrinter->OnBeginPage = [this](ZVStrGridPrt1*) { GridPrtBeginPage(); };
    GridPrinter->OnCellHolds = [this](int32_t col, int32_t row) { return CellHoldsEntry(col, row); };
    const std::pair<const char*, void (Tmainf_f1::*)()> items[] = {
        {"mm1_file_print", &Tmainf_f1::mm1_file_printClick}, {"mm1_file_prtpreview", &Tmainf_f1::mm1_file_prtpreviewClick},
        {"pm1_print", &Tmainf_f1::pm1_printClick},           {"pm1_preview", &Tmainf_f1::pm1_previewClick},
        {"pm1_comin", &Tmainf_f1::pm1_cominClick},           {"pm1_filecomin", &Tmainf_f1::pm1_filecominClick},
        {"pm1_slide", &Tmainf_f1::pm1_slideClick},           {"mm1_disp_slide", &Tmainf_f1::mm1_disp_slideClick},
    };
    // The init-capture copies the member pointer into the lambda. The table is a local array and
    // no longer exists when an action fires.
    for (const auto& [name, handler] : items)
        connect(MenuItem(QLatin1String(name)), &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
    connect(SlideTimer, &QTimer::timeout, this, &Tmainf_f1::SlideTimerTimer);
}

// ---- Comments ----

void Tmainf_f1::pm1_cominClick() {
    if (HasMarkedCells() > 0) EditMarkedComments();
    else EditCellComment(MouseCol, MouseRow, dg1->ColCount());
}

void Tmainf_f1::EditMarkedComments() {
    ForEachMarkedCell([this](int32_t col, int32_t row, int32_t cols) { EditCellComment(col, row, cols); });
}

// The list lock is held twice for a moment, to copy the text out and to write it back, but not
// while the box is open. A CFinfo pointer is used only under the lock that it was fetched with. An
// empty answer still counts as typed and is stored; only a cancelled box leaves the old comment.
void Tmainf_f1::EditCellComment(int32_t Col, int32_t Row, int32_t ColCount) {
    if (Col < 0 || Row < 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    QString text;
    {
        std::lock_guard lock(ReadThread->ListLock());
        const CFinfo* info = ReadThread->InfoAt(CellIndex(Col, Row, ColCount));
        if (!info) return;
        text = info->Info.CommentText();
    }
    const std::optional<QString> typed = CommonDialogs().InputQuery(
        this, name + QStringLiteral(" 縮小画像用コメント"), QStringLiteral("コメントを入力して下さい"), text);
    if (!typed || FolderLoaded == 0 || !ReadThread) return;
    // The box let the builder go on: the entry is looked up again and only its comment changes.
    std::lock_guard lock(ReadThread->ListLock());
    if (CFinfo* info = ReadThread->InfoAt(ReadThread->IndexOfName(name))) info->Info.SetCommentText(*typed);
}

void Tmainf_f1::pm1_filecominClick() {
    if (HasMarkedCells() > 0) EditMarkedFileComments();
    else EditCellFileComment(MouseCol, MouseRow, dg1->ColCount());
}

void Tmainf_f1::EditMarkedFileComments() {
    ForEachMarkedCell([this](int32_t col, int32_t row, int32_t cols) { EditCellFileComment(col, row, cols); });
}

// Gives an empty string when there is no builder or it has no cache folder. Callers must test for
// that before touching a file: RenameComment and TrashComment then do nothing, LongCommentPath
// throws.
QString Tmainf_f1::LongCommentFile(DReadThread* Builder, const QString& Name) {
    QString dir = Builder ? Builder->GetCacheDir() : QString();
    if (dir.isEmpty()) return QString();
    AddOrStripBackslash(dir, 0);
    return dir + Name + LongCommentExtension;
}

QString Tmainf_f1::LongCommentPath(const QString& Name) {
    const QString file = LongCommentFile(ReadThread.get(), Name);
    // Without a cache folder the file would land at the file system's root.
    if (file.isEmpty()) throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。").arg(Name + LongCommentExtension));
    return file;
}

// A long comment has two homes: its text is the file in the cache folder, its colour a field of
// the entry's record. Both are loaded into the editor first, and any result but mrOk leaves both
// as they were.
void Tmainf_f1::EditCellFileComment(int32_t Col, int32_t Row, int32_t ColCount) {
    if (Col < 0 || Row < 0) return;
    const QString name = CellFileName(Col, Row, ColCount);
    if (name.isEmpty()) return;
    // The path is settled before the editor opens, so the text is saved where it was read from
    // even if another folder is opened meanwhile.
    const QString file = LongCommentPath(name);
    TColor colour;
    {
        std::lock_guard lock(ReadThread->ListLock());
        const CFinfo* info = ReadThread->InfoAt(CellIndex(Col, Row, ColCount));
        if (!info) return;
        colour = TColor(info->Info.CommentColor);
    }
    Tinpf_f1 editor(this);
    editor.setWindowTitle(name + QStringLiteral(" ファイルコメント"));
    editor.re1->clear();
    editor.SetColor(ToQColor(colour, palette()));
    editor.LoadComment(file);
    if (editor.exec() != mrOk) return;
    editor.SaveComment(file);
    // The text is on disk by now. If the folder closed during the editing, only the colour is
    // dropped, as no record is left to take it.
    if (FolderLoaded == 0 || !ReadThread) return;
    std::lock_guard lock(ReadThread->ListLock());
    if (CFinfo* info = ReadThread->InfoAt(ReadThread->IndexOfName(name)))
        info->Info.CommentColor = int32_t(FromQColor(editor.Color()));
}

// ---- The slide show ----

void Tmainf_f1::mm1_disp_slideClick() {
    // Forgetting the cell under the pointer limits this command to marked cells: without marks,
    // pm1_slideClick finds column -1 and returns.
    MouseCol = -1;
    MouseRow = -1;
    pm1_slideClick();
}

void Tmainf_f1::pm1_slideClick() {
    if (FolderLoaded == 0 || !ReadThread) return;
    // The show runs on a copy of the names, so marks changed later do not alter it. Each name is
    // looked up again when its turn comes.
    SlideList.clear();
    if (HasMarkedCells() > 0) {
        MarkedFileNames(SlideList);
    } else {
        if (MouseCol < 0 || MouseRow < 0) return;
        const QString name = CellFileName(MouseCol, MouseRow, dg1->ColCount());
        if (!name.isEmpty()) SlideList.append(name);
    }
    if (SlideList.isEmpty()) return;
    SlideIndex = 0;
    // Seconds become milliseconds after the clamp: 0 gives 1000, and 5000 gives 1,800,000, which
    // int32_t holds.
    SlideTimer->setInterval(std::clamp(val_sldch, MinSlideSeconds, MaxSlideSeconds) * 1000);
    // Must be set before the direct call below, since SlideTimerTimer returns at once while it is
    // 0. That call shows the first picture without waiting an interval. If no picture could be
    // shown, it has already ended the show and the timer is not started.
    SlideActive = 1;
    hide();
    SlideTimerTimer();
    if (SlideActive == 1) SlideTimer->start();
}

void Tmainf_f1::SlideTimerTimer() {
    if (SlideActive == 0) return;
    // The window shown so far goes once the next one or the main window stands: the application
    // must never be left without a visible window, or it would end.
    ScopeExit releasePrevious([previous = SlideForm] { delete previous.data(); });
    // Cleared before the old window is deleted, so that SlideWindowClosed no longer takes that
    // window for the current one and does not end the show.
    SlideForm = nullptr;
    // A picture that is no longer an entry or does not load is passed over, never shown again.
    for (;; ++SlideIndex) {
        // Reached when the list is used up (index 3 of 3 names), when the folder has closed, or
        // through WMStopSlideShow. The main window is shown before the return, and only then does
        // the scope guard delete the last picture.
        if (SlideIndex > SlideList.count() - 1 || FolderLoaded == 0 || !ReadThread) {
            SlideActive = 0;
            SlideTimer->stop();
            SlideTimer->setInterval(0);
            show();
            return;
        }
        const QString name = SlideList[SlideIndex];
        const QString path = FolderPath + name;
        int32_t depth;
        {
            std::lock_guard lock(ReadThread->ListLock());
            const CFinfo* info = ReadThread->InfoAt(ReadThread->IndexOfName(name));
            if (!info) continue;
            depth = info->Info.Planes * info->Info.BitsPerPixel;
        }
        auto* window = new Tshowimgf_f1(this);
        window->ImagePath = path;
        window->ImageName = name;
        // A column count of 0 ties the window to no grid cell: DeleteCellFile compares column, row
        // and column count, so it does not mistake this window for that of cell (0, 0).
        window->GridCol = window->GridRow = window->GridCols = 0;
        try {
            window->LoadImage(path);
        } catch (const Exception&) {
            delete window;
            continue;
        }
        const int32_t width = window->NaturalWidth, height = window->NaturalHeight;
        // Besides passing over an empty picture, this keeps the zoom divisions below from dividing
        // by zero.
        if (width <= 0 || height <= 0) {
            delete window;
            continue;
        }
        SlideForm = window;
        window->SetCaptionPath(path);
        window->ShowCaption(depth);
        window->UseSlideShowMenu();
        int32_t zoomX = val_slxr, zoomY = val_slyr;
        if (val_sltp == FitScreenZoom ||
            (val_sltp == ShrinkToScreenZoom && (ScreenWidth < width || ScreenHeight < height))) {
            // The smaller percentage makes both sides fit and keeps the proportions. A 4000 x 3000
            // picture on a 1920 x 1080 screen gives 48 and 36, so both zooms become 36.
            zoomX = std::min(int32_t(int64_t(ScreenWidth) * 100 / width), int32_t(int64_t(ScreenHeight) * 100 / height));
            zoomY = zoomX;
        }
        window->SetZoom(zoomX, zoomY);
        // The window's size is read after the zoom is set. A window larger than the screen gets a
        // negative position and stays centred: (1920 - 2400) / 2 is -240.
        window->move((ScreenWidth - window->width()) / 2, (ScreenHeight - window->height()) / 2);
        window->show();
        // The return skips the loop's own increment; without this step the next tick would show
        // the same picture again.
        ++SlideIndex;
        return;
    }
}

// Moving the index past the last name sends SlideTimerTimer into its ending branch, so a show ends
// in one place only. With no show running the call returns there at once.
void Tmainf_f1::WMStopSlideShow() {
    SlideIndex = int32_t(SlideList.count());
    SlideTimerTimer();
}

void Tmainf_f1::SlideWindowClosed(Tshowimgf_f1* Window) {
    if (SlideActive == 0 || SlideForm != Window) return;
    // Dropped first, so that the guard in SlideTimerTimer holds no window and does not delete this
    // one in the middle of its closing.
    SlideForm = nullptr;
    WMStopSlideShow();
}
