// The thumbnail grid: composing each cell from the cache, the marks that make the selection, the
// cell under the pointer and its hint.
//
// Cells are drawn by the grid's render into its backing image, never inside a paint; a drawing
// that waits for the builder handles messages meanwhile and re-checks the window's state after
// every pass.
#include "baselib/BitmapStretch.h"
#include "baselib/ScopeExit.h"
#include "baselib/Utils1.h"
#include "catalogue/main1.h"
#include "platform/pictures/BmpFile.h"
#include "platform/files/Streams.h"
#include "platform/text/Colors.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "thumbs/rdthrds.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolBar>
#include <functional>

namespace {

// The selection has no list of its own: a cell is marked when its text in the grid equals this
// string, and unmarking empties the text.
const QString Marked = QStringLiteral("1");
const QString LineBreak = QStringLiteral("\r\n");
constexpr int32_t PolledMode = 2;
// From this value of wproc2_ on, a drawing does not wait for an entry that the builder has not
// delivered yet.
constexpr int32_t FirstNonWaitingMode = 3;
// Text positions are fractions of the thumbnail's size. At 160 x 120 the name starts at x = 5, y =
// 120 - 13 = 107, and the number at x = 1, y = 1.
constexpr int32_t NameXDivisor = 32, NameYDivisor = 9;
constexpr int32_t NumberXDivisor = 128, NumberYDivisor = 64;
constexpr int HalfLightness = 128;
constexpr int Outline = 1;

// Passes the events of a watched object to a handler; the handler's true swallows the event.
class EventTap : public QObject {
public:
    // The watched object becomes the parent and deletes the tap with itself, which is why
    // ConnectGrid can create taps without keeping a pointer.
    EventTap(QObject* watched, std::function<bool(QEvent*)> handler) : QObject(watched), handler_(std::move(handler)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

private:
    std::function<bool(QEvent*)> handler_;
};

// A one-pixel outline in white (black behind a light colour) keeps the text readable over any picture;
// on the cell's white it does not show.
void WriteText(QPainter& painter, int x, int y, const QString& text, const QColor& color) {
    const QRect area(x, y, painter.device()->width(), painter.device()->height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    painter.setPen(color.lightness() < HalfLightness ? Qt::white : Qt::black);
    // The text is drawn eight times, shifted by one pixel in each direction, and then once in its
    // own colour on top. The other order would cover the letters with the outline.
    for (const QPoint& step : {QPoint(-1, -1), QPoint(0, -1), QPoint(1, -1), QPoint(-1, 0), QPoint(1, 0), QPoint(-1, 1),
                               QPoint(0, 1), QPoint(1, 1)})
        painter.drawText(area.translated(step), flags, text);
    painter.setPen(color);
    painter.drawText(area, flags, text);
}

// The name's line with its outline fits in the room below its top: smaller cells take a smaller font.
QFont CellFont(QFont font, int room) {
    // Shrinks pixel by pixel until line height plus outline fits, and stops at 1 because Qt
    // accepts no pixel size of 0. A cell 120 high leaves 120 / 9 = 13 pixels, so the line may be
    // 12 high. A font that fits already comes back unchanged.
    for (int size = QFontInfo(font).pixelSize(); size > 1 && QFontMetrics(font).height() + Outline > room; --size)
        font.setPixelSize(size - 1);
    return font;
}

}  // namespace

void Tmainf_f1::ConnectGrid() {
    dg1->OnDrawCell = [this](StringGrid* g, int32_t c, int32_t r, const QRect& rect, GridDrawStates s) { dg1DrawCell(g, c, r, rect, s); };
    dg1->OnSelectCell = [this](StringGrid* g, int32_t c, int32_t r, bool& can) { dg1SelectCell(g, c, r, can); };
    dg1->OnMouseDown = [this](StringGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { dg1MouseDown(g, b, s, x, y); };
    dg1->OnKeyDown = [this](StringGrid* g, int& key, Qt::KeyboardModifiers s) { dg1KeyDown(g, key, s); };
    // Without tracking, Qt reports mouse moves only while a button is held, and neither the cell
    // under the pointer nor its hint would follow.
    dg1->viewport()->setMouseTracking(true);
    // An event filter runs before the viewport's own handling. On a press the current cell is
    // therefore reset first, then set by dg1SelectCell if a cell is hit, and read last by
    // dg1MouseDown. Returning false lets each event go on to the grid.
    new EventTap(dg1->viewport(), [this](QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            // Tells dg1SelectCell that the selection comes from a click and not from the keyboard.
            leftButtonDown_ = true;
            // A click beside every cell selects none; the grid's selection sets these for a cell it hits.
            CurrentCol = -1;
            CurrentRow = -1;
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) leftButtonDown_ = false;
            break;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            dg1MouseMove(mouse->modifiers(), at.x(), at.y());
            break;
        }
        default: break;
        }
        return false;
    });
    new EventTap(tb1, [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pl_statuslineMouseDown(mouse->button(), mouse->modifiers());
        }
        return false;
    });
}

// Gets one cell into the grid's image in stages: wait until the builder has counted the entry,
// compose thumbnail, name and number in a local image, invert it if marked, then copy it to the
// canvas. Messages may be handled during the wait and the read, so the window's state is tested
// again after each.
void Tmainf_f1::dg1DrawCell(StringGrid*, int32_t ACol, int32_t ARow, const QRect& Rect, GridDrawStates) {
    // A hidden grid shows nothing; it renders afresh when it is laid out or shown again.
    if (Destroying == 1 || Closing == 1 || LayoutBusy == 1 || FolderLoaded == 0 || !ReadThread || dg1->isHidden()) return;
    bool shown = false;  // a cell left blank or as it was waits for its entry
    // Runs on every way out, exceptions included. Only the end of the function sets shown, so a
    // new early return needs no extra care.
    const ScopeExit unshown([&] {
        if (!shown) cellAwaitsEntry_ = true;
    });
    const int32_t index = CellIndex(ACol, ARow, dg1->ColCount());
    // The raw builder pointer may be used only while this generation is still the current one.
    // After anything that handles messages, test the generation before touching the pointer.
    const uint64_t generation = builderGeneration_;
    DReadThread* builder = ReadThread.get();
    // Noted before any waiting, since messages handled during the wait can scroll the grid.
    const GridViewport view{dg1->LeftCol(), dg1->TopRow(), dg1->VisibleColCount(), dg1->VisibleRowCount()};
    if (wproc2_ == 0 && Refreshing == 0) {
        if (index >= builder->ShownCount()) {
            FillCell(dg1->Color(), Rect);
            return;
        }
    } else {
        // The generation is tested first. Every use of builder after a wait relies on this check
        // having passed.
        auto stopDrawing = [&] { return !IsCurrentBuilder(generation) || ThreadPaused == 1; };
        // The count must exceed the index: the cell with index 5 waits until six entries can be
        // shown.
        while (builder->ShownCount() <= index) {
            // Read the count again: the scan may have ended since, counting the last entry too.
            if (builder->ScanComplete == 1 && builder->ShownCount() <= index) {
                FillCell(dg1->Color(), Rect);
                return;
            }
            // Here the cell is given up instead of waited for. It is blanked only past the last
            // visible cell and otherwise keeps what it shows; if waiting is barred at the moment,
            // a redraw is requested for later.
            if (wproc2_ >= FirstNonWaitingMode || !DrawingMayWait()) {
                if (IsPastLastVisibleCell(view, ACol, ARow)) FillCell(dg1->Color(), Rect);
                if (!DrawingMayWait()) redrawAfterServing_ = true;
                return;
            }
            if (wproc2_ == PolledMode)
                PollBuilder();
            else
                ProcessMessages();
            if (wproc1_ == PolledMode && IsCurrentBuilder(generation)) HandleThreadStatus();
            if (stopDrawing()) return;
            if (builder->ShownCount() > index) break;
            // The sleep handles events too: another folder may have replaced and freed the builder.
            AwaitBuilder(wproc2_ != PolledMode);
            if (stopDrawing()) return;
        }
    }

    const int32_t width = ThumbWidth, height = ThumbHeight;
    QImage cell(width, height, QImage::Format_RGB32);
    cell.fill(Qt::white);
    // An offset of -1 means there is no thumbnail: the cell stays white and carries just the name
    // and number, as far as these are switched on.
    const int32_t offset = builder->ThumbOffsetAt(index);
    *ScratchBitmap = QImage(Rect.size(), QImage::Format_RGB32);
    QRect src(0, 0, ScratchBitmap->width(), ScratchBitmap->height());
    const QString name = builder->NameAt(index);
    if (offset != -1) {
        int32_t compression = 0;
        {
            // Only the compression value is copied under the lock, which is released before the
            // read, because ReadThumbnail may handle messages and wait for the builder.
            std::lock_guard lock(builder->ListLock());
            if (const CFinfo* info = builder->InfoAt(index)) compression = info->Info.Compression;
        }
        if (!ReadThumbnail(offset, compression)) return;
        // The read may have handled messages: the drawing goes on only for the same folder and layout.
        if (!IsCurrentBuilder(generation) || LayoutBusy == 1) return;
        // ReadThumbnail has replaced the scratch image, so the source area must be taken again
        // from the size of the picture read.
        src = QRect(0, 0, ScratchBitmap->width(), ScratchBitmap->height());
        QPainter(&cell).drawImage(QPoint(0, 0), *ScratchBitmap, src);
    }
    {
        // The enclosing block ends this painter before the marking below opens another: Qt allows
        // one active painter on an image at a time.
        QPainter painter(&cell);
        painter.setFont(CellFont(CellImage->font(), height / NameYDivisor));
        if (flag_usefn == 1) WriteText(painter, width / NameXDivisor, height - height / NameYDivisor, name, ToQColor(val_fncol, palette()));
        if (flag_usenm == 1)
            WriteText(painter, width / NumberXDivisor, height / NumberYDivisor, QString::asprintf("%4d", index + 1),
                      ToQColor(val_nmcol, palette()));
    }
    // A marked cell is its own negative, text included, so this has to follow the drawing of name
    // and number.
    if (dg1->Cells(ACol, ARow) == Marked) {
        QImage inverted = cell.copy(src);
        inverted.invertPixels();
        QPainter(&cell).drawImage(src.topLeft(), inverted);
    }
    dg1->Canvas()->drawImage(Rect, cell, src);
    shown = true;
}

// Leaves the picture in ScratchBitmap and repeats the attempt until the builder lets it read.
// False means that the builder was replaced meanwhile, and the caller must drop its drawing.
bool Tmainf_f1::ReadThumbnail(int32_t Offset, int32_t Compression) {
    const uint64_t generation = builderGeneration_;
    std::vector<uint8_t> bmp;
    for (;;) {
        // Tested at the start of every round, because the messages handled at the end of the
        // previous one may have replaced ReadThread.
        if (!IsCurrentBuilder(generation)) return false;
        // The flag covers the read alone. It is cleared before messages are handled, and also when
        // the read throws; otherwise it would stay set after a failure.
        ReadingData = 1;
        bool read = false;
        try {
            read = ReadThread->TryReadThumbnail(Offset, Compression, bmp);
        } catch (...) {
            ReadingData = 0;
            throw;
        }
        ReadingData = 0;
        if (read) break;
        // The builder is appending: never block the user interface on its turn.
        if (wproc2_ < FirstNonWaitingMode) HandleThreadStatus();
        if (DrawingMayWait()) ProcessMessages();
        AwaitBuilder(false);
    }
    MemoryStream stream(std::move(bmp));
    *ScratchBitmap = ReadBmpFile(stream).Image().convertToFormat(QImage::Format_RGB32);
    return true;
}

void Tmainf_f1::FillCell(const QColor& Color, const QRect& Rect) {
    if (QPainter* canvas = dg1->Canvas()) canvas->fillRect(Rect, Color);
}

// An empty name is the answer for no folder, a cell outside the grid, or a cell behind the last
// entry shown. Callers take it as "nothing to do here".
QString Tmainf_f1::CellFileName(int32_t Col, int32_t Row, int32_t ColCount) {
    if (FolderLoaded == 0 || !ReadThread) return QString();
    const int32_t index = CellIndex(Col, Row, ColCount);
    if (index < 0 || index >= ReadThread->ShownCount()) return QString();
    return ReadThread->NameAt(index);
}

void Tmainf_f1::MarkedFileNames(QStringList& List) {
    if (FolderLoaded == 0) return;
    // The folder monitor is off while the names are gathered and then returns to its earlier
    // state, so a caller that had already paused it does not find it running. With no folder
    // loaded the list is left as it was, not emptied.
    const bool monitoring = FolderMonitor->Active();
    FolderMonitor->SetActive(false);
    List.clear();
    ForEachMarkedCell([&](int32_t col, int32_t row, int32_t cols) {
        const QString name = CellFileName(col, row, cols);
        if (!name.isEmpty()) List.append(name);
    });
    FolderMonitor->SetActive(monitoring);
}

// Goes row by row. The marks and the row count are read afresh at each step, since act may open a
// dialog that handles events: a cell unmarked meanwhile is skipped. The column count is read once
// and handed to act, so that it computes its index with the same width as this walk.
void Tmainf_f1::ForEachMarkedCell(const std::function<void(int32_t, int32_t, int32_t)>& act) {
    const int32_t cols = dg1->ColCount();
    for (int32_t row = 0; row < dg1->RowCount(); ++row)
        for (int32_t col = 0; col < cols; ++col)
            if (dg1->Cells(col, row) == Marked) act(col, row, cols);
}

int32_t Tmainf_f1::HasMarkedCells() const {
    int32_t count = 0;
    for (int32_t row = 0; row < dg1->RowCount(); ++row)
        for (int32_t col = 0; col < dg1->ColCount(); ++col)
            if (dg1->Cells(col, row) == Marked) ++count;
    return count;
}

// The grid batches the cell changes into one render; a shown grid is then refreshed once.
void Tmainf_f1::MarkAllCells() {
    // Cells behind the last entry are marked too. With 5 columns, 3 rows and 12 entries,
    // HasMarkedCells gives 15, while MarkedFileNames lists 12 names because the empty ones are
    // left out.
    for (int32_t row = 0; row < dg1->RowCount(); ++row)
        for (int32_t col = 0; col < dg1->ColCount(); ++col)
            if (dg1->Cells(col, row).isEmpty()) dg1->SetCells(col, row, Marked);
    if (!dg1->isHidden()) dg1->Invalidate();
}

void Tmainf_f1::ClearMarks() {
    for (int32_t row = 0; row < dg1->RowCount(); ++row)
        for (int32_t col = 0; col < dg1->ColCount(); ++col)
            if (dg1->Cells(col, row) == Marked) dg1->SetCells(col, row, QString());
    if (!dg1->isHidden()) dg1->Invalidate();
}

void Tmainf_f1::dg1SelectCell(StringGrid*, int32_t ACol, int32_t ARow, bool& CanSelect) {
    if (LayoutBusy == 1) {
        CanSelect = false;
        return;
    }
    // Reset before the test, so that a refused cell leaves no current cell and dg1MouseDown has
    // nothing to mark.
    CurrentCol = -1;
    CurrentRow = -1;
    if (FolderLoaded == 0 || !ReadThread || CellIndex(ACol, ARow, dg1->ColCount()) >= ReadThread->ShownCount()) {
        CanSelect = false;
        return;
    }
    CurrentCol = ACol;
    CurrentRow = ARow;
    // Keyboard moves add the cell they land on; a click leaves marking to the mouse handler.
    if (!leftButtonDown_) dg1->SetCells(ACol, ARow, Marked);
}

void Tmainf_f1::dg1MouseDown(StringGrid*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int, int) {
    if (Button != Qt::LeftButton) return;
    const bool ctrl = Shift & Qt::ControlModifier;
    const bool shift = Shift & Qt::ShiftModifier;
    if (flag_ccell == 0 && !ctrl && !shift) {
        ClearMarks();
        AnchorCol = -1;
        AnchorRow = -1;
        return;
    }
    // Only Ctrl alone keeps the earlier marks. A plain click that gets this far clears them first,
    // so the toggle below always ends with the clicked cell marked.
    if (!(ctrl && !shift)) ClearMarks();
    if (CurrentCol < 0 || CurrentRow < 0) return;
    const int32_t cols = dg1->ColCount();
    auto toggle = [this](int32_t col, int32_t row) { dg1->SetCells(col, row, dg1->Cells(col, row) == Marked ? QString() : Marked); };
    auto mark = [this](int32_t col, int32_t row) { dg1->SetCells(col, row, Marked); };
    // Without an anchor there is no range to span: even a Shift click marks just its own cell,
    // which then becomes the anchor.
    if (AnchorCol < 0 || AnchorRow < 0) {
        toggle(CurrentCol, CurrentRow);
    } else if (ctrl && shift) {
        // Both corner cells belong to the block.
        const Rect block = NormalizedRect(AnchorCol, AnchorRow, CurrentCol, CurrentRow);
        for (int32_t row = block.Top; row <= block.Bottom; ++row)
            for (int32_t col = block.Left; col <= block.Right; ++col) mark(col, row);
    } else if (shift) {
        // Shift alone marks a run in reading order, not a rectangle. With 5 columns, anchor (3, 0)
        // and click (1, 1) are indexes 3 and 6, so cells 3 to 6 are marked across the row end. The
        // swap allows a click before the anchor.
        int32_t a = CellIndex(AnchorCol, AnchorRow, cols), b = CellIndex(CurrentCol, CurrentRow, cols);
        if (a > b) std::swap(a, b);
        for (int32_t i = a; i <= b; ++i) mark(i % cols, i / cols);
    } else {
        toggle(CurrentCol, CurrentRow);
    }
    // The anchor moves with every click on a cell, so the next range starts at the cell clicked
    // last.
    AnchorCol = CurrentCol;
    AnchorRow = CurrentRow;
    dg1->Invalidate();
}

void Tmainf_f1::dg1MouseMove(Qt::KeyboardModifiers, int X, int Y) {
    dg1->MouseToCell(X, Y, MouseCol, MouseRow);
    if (MouseCol < 0 || MouseRow < 0) {
        MouseCol = -1;
        MouseRow = -1;
    }
    if (FolderLoaded == 0 || !ReadThread) return;
    const int32_t index = CellIndex(MouseCol, MouseRow, dg1->ColCount());
    // A cell without an entry counts as no cell, so the commands that act on the cell under the
    // pointer see -1 there.
    if (MouseCol < 0 || index < 0 || index >= ReadThread->ShownCount()) {
        MouseCol = -1;
        MouseRow = -1;
        return;
    }
    const QString hint = EntryHint(index);
    if (dg1->toolTip() != hint) dg1->setToolTip(hint);
}

// The record is copied under the lock and the text built from the copy. A 640 x 480 picture with 1
// plane of 24 bits gives the name, "(640*480)" and "24Bit-Color" on separate lines, followed by
// the short comment if there is one.
QString Tmainf_f1::EntryHint(int32_t Index) {
    if (!ReadThread) return QString();
    FileInfoRecord info;
    {
        std::lock_guard lock(ReadThread->ListLock());
        const CFinfo* record = ReadThread->InfoAt(Index);
        if (!record) return QString();
        record->GetInfo(info);
    }
    QString hint = ReadThread->NameAt(Index) + LineBreak + QStringLiteral("(%1*%2)").arg(info.ImageWidth).arg(info.ImageHeight) +
                   LineBreak + QStringLiteral("%1Bit-Color").arg(info.Planes * info.BitsPerPixel);
    const QString comment = info.CommentText();
    if (!comment.isEmpty()) hint += LineBreak + comment;
    return hint;
}

void Tmainf_f1::dg1KeyDown(StringGrid*, int& Key, Qt::KeyboardModifiers) {
    // Key is a reference, so the 0 goes back to the grid and the arrow key does not.
    if (Key == Qt::Key_Left || Key == Qt::Key_Up || Key == Qt::Key_Right || Key == Qt::Key_Down) Key = 0;
}

void Tmainf_f1::pl_statuslineMouseDown(Qt::MouseButton, Qt::KeyboardModifiers Shift) {
    // Any mouse button clears the selection here; holding Ctrl or Shift keeps it, as a click on
    // the status line may then belong to a selection still being made.
    if (!(Shift & (Qt::ControlModifier | Qt::ShiftModifier))) ClearMarks();
}
