/*
 * Shows text cells in a scrolling grid with fixed leading columns and rows, drawn into an
 * off-screen image that paintEvent copies to the viewport. Changes are marked by Relayout,
 * Invalidate or InvalidateCell, which queue one RenderPending on the event loop. It takes over the
 * marks, walks the spans that Shown derives from the scroll position and calls DrawCell for the
 * stale cells. MouseToCell and CellRect use the same spans, so they follow the same layout. Mouse
 * and keys go through MoveCurrent, which asks OnSelectCell before it moves the current cell and
 * scrolls to it.
 */
#include "platform/ui/StringGrid.h"

#include "platform/text/Errors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Column and row counts beyond this are a caller's fault; the size tables grow with them.
constexpr int32_t MaxGridCount = 1 << 24;
// More single-cell requests than this between two renders are cheaper drawn as one whole render.
constexpr size_t MaxDirtyCells = 256;
// Offset of a cell's text from its top-left corner when the grid draws it.
constexpr int TextInset = 2;
// The backing image's bound per side when the grid is on no screen.
constexpr int FallbackBackingSide = 4096;

// Counts below 1 become 1, so the grid keeps at least one column and one row and the index clamps
// elsewhere have a valid range.
int32_t ClampCount(int32_t count) {
    if (count > MaxGridCount) throw Exception(QStringLiteral("Grid size out of range: %1").arg(count));
    return std::max<int32_t>(count, 1);
}

}  // namespace

// The size tables are filled from the counts and default sizes, so those members must be declared,
// and thereby initialised, before the tables.
StringGrid::StringGrid(QWidget* parent)
    : QAbstractScrollArea(parent), colWidths_(colCount_, defaultColWidth_), rowHeights_(rowCount_, defaultRowHeight_) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole exposed area itself, so Qt need not erase the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    Relayout();
}

// Column in the upper 32 bits, row in the lower: (2, 5) gives 0x0000000200000005. The casts to
// uint32_t keep a negative row from spreading its sign over the column.
quint64 StringGrid::Key(int32_t col, int32_t row) { return (quint64(uint32_t(col)) << 32) | uint32_t(row); }

void StringGrid::SetColCount(int32_t count) {
    count = ClampCount(count);
    colCount_ = count;
    colWidths_.resize(count, defaultColWidth_);
    // At least one column stays scrollable; Relayout clamps between fixedCols_ and colCount_ - 1
    // and needs that range not to be empty.
    fixedCols_ = std::min(fixedCols_, count - 1);
    // Texts beyond the new edge are dropped, so columns added again later start empty.
    for (auto it = cells_.begin(); it != cells_.end();) it = int32_t(it.key() >> 32) >= count ? cells_.erase(it) : ++it;
    Relayout();
}

void StringGrid::SetRowCount(int32_t count) {
    count = ClampCount(count);
    const int32_t before = rowCount_;
    rowCount_ = count;
    rowHeights_.resize(count, defaultRowHeight_);
    fixedRows_ = std::min(fixedRows_, count - 1);
    for (auto it = cells_.begin(); it != cells_.end();)
        it = int32_t(it.key() & 0xffffffffu) >= count ? cells_.erase(it) : ++it;
    // Rows added below the shown ones change the scroll range only: a growing list is not drawn anew.
    const std::vector<Span> rows = Shown(false);
    // Shown already works with the new count. Growing from 10 to 20 rows with row 7 the last in
    // view needs new bars only; if row 10 now comes into view, the whole layout is redone.
    if (count > before && !rows.empty() && rows.back().index < before) {
        UpdateScrollBars();
        return;
    }
    Relayout();
}

void StringGrid::SetFixedCols(int32_t count) {
    if (count < 0 || count >= colCount_) throw Exception(QStringLiteral("Fixed column count must be less than column count"));
    fixedCols_ = count;
    // Scroll position and current cell both return to the first column that is not fixed.
    leftCol_ = col_ = count;
    Relayout();
}

void StringGrid::SetFixedRows(int32_t count) {
    if (count < 0 || count >= rowCount_) throw Exception(QStringLiteral("Fixed row count must be less than row count"));
    fixedRows_ = count;
    topRow_ = row_ = count;
    Relayout();
}

void StringGrid::SetDefaultColWidth(int32_t width) {
    defaultColWidth_ = std::max<int32_t>(width, 0);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    Relayout();
}

void StringGrid::SetDefaultRowHeight(int32_t height) {
    defaultRowHeight_ = std::max<int32_t>(height, 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    Relayout();
}

int32_t StringGrid::ColWidths(int32_t col) const { return col >= 0 && col < colCount_ ? colWidths_[col] : defaultColWidth_; }

void StringGrid::SetColWidths(int32_t col, int32_t width) {
    if (col < 0 || col >= colCount_) return;
    colWidths_[col] = std::max<int32_t>(width, 0);
    Relayout();
}

int32_t StringGrid::RowHeights(int32_t row) const {
    return row >= 0 && row < rowCount_ ? rowHeights_[row] : defaultRowHeight_;
}

void StringGrid::SetRowHeights(int32_t row, int32_t height) {
    if (row < 0 || row >= rowCount_) return;
    rowHeights_[row] = std::max<int32_t>(height, 0);
    Relayout();
}

void StringGrid::SetGridLineWidth(int32_t width) {
    gridLineWidth_ = std::max<int32_t>(width, 0);
    Relayout();
}

void StringGrid::SetColor(const QColor& color) {
    color_ = color;
    // A full Relayout, not Invalidate, because only a new backing image is filled with the colour;
    // the gaps between cells would otherwise keep the old one.
    Relayout();
}

void StringGrid::SetDefaultDrawing(bool on) {
    defaultDrawing_ = on;
    Invalidate();
}

void StringGrid::SetScrollBars(ScrollStyle style) {
    scrollBars_ = style;
    const bool across = style == ScrollStyle::Horizontal || style == ScrollStyle::Both;
    const bool down = style == ScrollStyle::Vertical || style == ScrollStyle::Both;
    setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(down ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    Relayout();
}

int StringGrid::ClientWidth() const { return viewport()->width(); }

int StringGrid::ClientHeight() const { return viewport()->height(); }

int32_t StringGrid::Size(bool across, int32_t index) const { return across ? colWidths_[index] : rowHeights_[index]; }

// Pixels taken by the fixed part, with a grid line after each column or row. The sum runs in 64
// bits and is capped, as many wide columns can exceed an int.
int StringGrid::FixedExtent(bool across) const {
    int64_t extent = 0;
    for (int32_t i = 0; i < (across ? fixedCols_ : fixedRows_); ++i) extent += Size(across, i) + gridLineWidth_;
    return int(std::min<int64_t>(extent, INT32_MAX));
}

// Lists what is at least partly in view: the fixed part first, then from the scroll position on.
// With one fixed column, widths of 64, lines of 1 and leftCol_ 3, the spans are column 0 at 0,
// column 3 at 65 and column 4 at 130. The last one may be cut off by the edge.
std::vector<StringGrid::Span> StringGrid::Shown(bool across) const {
    const int extent = across ? ClientWidth() : ClientHeight();
    const int32_t count = across ? colCount_ : rowCount_;
    std::vector<Span> spans;
    int64_t pos = 0;
    auto add = [&](int32_t i) {
        spans.push_back({i, int(pos), Size(across, i)});
        pos += Size(across, i) + gridLineWidth_;
    };
    for (int32_t i = 0; i < (across ? fixedCols_ : fixedRows_) && pos < extent; ++i) add(i);
    for (int32_t i = across ? leftCol_ : topRow_; i < count && pos < extent; ++i) add(i);
    return spans;
}

// Counts only scrolling columns or rows that fit whole; the line after the last need not fit. In
// 200 pixels with 65 fixed and widths of 64, the ends fall at 129, 194 and 259, so the count is 2.
int32_t StringGrid::FullyVisible(bool across) const {
    const int extent = across ? ClientWidth() : ClientHeight();
    const int32_t count = across ? colCount_ : rowCount_;
    int64_t pos = FixedExtent(across);
    int32_t n = 0;
    for (int32_t i = across ? leftCol_ : topRow_; i < count; ++i, ++n) {
        pos += Size(across, i);
        if (pos > extent) break;
        pos += gridLineWidth_;
    }
    return n;
}

int32_t StringGrid::VisibleColCount() const { return FullyVisible(true); }

int32_t StringGrid::VisibleRowCount() const { return FullyVisible(false); }

// Walks back from `last` to find the earliest start that still shows it whole. With 135 pixels of
// room, widths of 64 and lines of 1, two columns use 129 and a third would need 194, so the result
// is last - 1. An item larger than the room is its own start.
int32_t StringGrid::FirstToShow(bool across, int32_t last) const {
    const int32_t fixed = across ? fixedCols_ : fixedRows_;
    const int64_t room = int64_t(across ? ClientWidth() : ClientHeight()) - FixedExtent(across);
    int32_t first = last;
    int64_t used = Size(across, last);
    for (int32_t i = last - 1; i >= fixed; --i) {
        used += gridLineWidth_ + Size(across, i);
        if (used > room) break;
        first = i;
    }
    return std::max(first, fixed);
}

int32_t StringGrid::MaxFirst(bool across) const {
    const int32_t count = across ? colCount_ : rowCount_;
    const int32_t fixed = across ? fixedCols_ : fixedRows_;
    return count <= fixed ? fixed : FirstToShow(across, count - 1);
}

// MaxFirst is the limit, so scrolling stops once the last column or row is fully in view, without
// empty space being scrolled in.
void StringGrid::SetFirst(bool across, int32_t first) {
    first = std::clamp(first, across ? fixedCols_ : fixedRows_, MaxFirst(across));
    int32_t& current = across ? leftCol_ : topRow_;
    if (first == current) return;
    current = first;
    UpdateScrollBars();
    layoutDirty_ = true;
    Invalidate();
}

void StringGrid::SetLeftCol(int32_t col) { SetFirst(true, col); }

void StringGrid::SetTopRow(int32_t row) { SetFirst(false, row); }

// The common end of changes to counts, sizes and viewport. Positions are brought back into range
// first, since the bars are set from them.
void StringGrid::Relayout() {
    leftCol_ = std::clamp(leftCol_, fixedCols_, MaxFirst(true));
    topRow_ = std::clamp(topRow_, fixedRows_, MaxFirst(false));
    col_ = std::clamp(col_, fixedCols_, colCount_ - 1);
    row_ = std::clamp(row_, fixedRows_, rowCount_ - 1);
    UpdateScrollBars();
    layoutDirty_ = true;
    Invalidate();
}

void StringGrid::UpdateScrollBars() {
    // Setting a range or value can call scrollContentsBy, which reads both bars. Without the flag
    // it would take over a position from a bar not yet updated.
    syncingBars_ = true;
    horizontalScrollBar()->setRange(0, MaxFirst(true) - fixedCols_);
    horizontalScrollBar()->setPageStep(std::max<int32_t>(VisibleColCount(), 1));
    // Bars count columns or rows, not pixels, from the first scrolling one: leftCol_ 3 with one
    // fixed column is the value 2.
    horizontalScrollBar()->setValue(leftCol_ - fixedCols_);
    verticalScrollBar()->setRange(0, MaxFirst(false) - fixedRows_);
    verticalScrollBar()->setPageStep(std::max<int32_t>(VisibleRowCount(), 1));
    verticalScrollBar()->setValue(topRow_ - fixedRows_);
    syncingBars_ = false;
}

void StringGrid::scrollContentsBy(int, int) {
    if (syncingBars_) return;
    leftCol_ = fixedCols_ + horizontalScrollBar()->value();
    topRow_ = fixedRows_ + verticalScrollBar()->value();
    layoutDirty_ = true;
    Invalidate();
}

// No range check is needed: SetCells stores nothing outside the grid, so such a key finds nothing
// and gives an empty string.
QString StringGrid::Cells(int32_t col, int32_t row) const { return cells_.value(Key(col, row)); }

void StringGrid::SetCells(int32_t col, int32_t row, const QString& text) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
    if (text.isEmpty())
        cells_.remove(Key(col, row));
    else
        cells_.insert(Key(col, row), text);
    InvalidateCell(col, row);
}

// The grid line after a cell belongs to that cell. A point past the last span gives -1 for that
// axis.
void StringGrid::MouseToCell(int x, int y, int32_t& col, int32_t& row) const {
    auto find = [this](bool across, int p) {
        for (const Span& s : Shown(across))
            if (p >= s.start && p < s.start + s.size + gridLineWidth_) return s.index;
        return -1;
    };
    col = find(true, x);
    row = find(false, y);
}

// Only cells in view have a rectangle; a column or row scrolled out gives a null QRect.
QRect StringGrid::CellRect(int32_t col, int32_t row) const {
    auto find = [this](bool across, int32_t index) -> std::optional<Span> {
        for (const Span& s : Shown(across))
            if (s.index == index) return s;
        return std::nullopt;
    };
    const std::optional<Span> c = find(true, col);
    const std::optional<Span> r = c ? find(false, row) : std::nullopt;
    if (!r) return {};
    return QRect(c->start, r->start, c->size, r->size);
}

void StringGrid::Invalidate() {
    renderAll_ = true;
    ScheduleRender();
}

void StringGrid::InvalidateCell(int32_t col, int32_t row) {
    // With a whole render pending the single cell is covered anyway, so it is not listed.
    if (!renderAll_) dirtyCells_.emplace_back(col, row);
    if (dirtyCells_.size() > MaxDirtyCells) renderAll_ = true;
    ScheduleRender();
}

// Queued, so many changes made in one handler cost one render.
void StringGrid::ScheduleRender() {
    if (renderScheduled_) return;
    renderScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the render, so that requests raised while drawing can queue the next
            // one.
            renderScheduled_ = false;
            RenderPending();
        },
        Qt::QueuedConnection);
}

// Draws at once instead of waiting for the event loop. Called from inside a draw handler, it only
// leaves the request for a later render.
void StringGrid::Render() {
    renderAll_ = true;
    RenderPending();
}

// No more than the desktop can show at once; a larger grid renders the part that fits.
QSize StringGrid::BackingLimit() const {
    const QScreen* shownOn = screen();
    return shownOn ? shownOn->virtualSize() : QSize(FallbackBackingSide, FallbackBackingSide);
}

void StringGrid::RenderPending() {
    if (rendering_) return;  // a handler waiting inside a render; the request is kept for afterwards
    rendering_ = true;
    const qreal ratio = devicePixelRatioF();
    // In device pixels: a 300x200 viewport at ratio 2 needs a 600x400 image.
    const QSize size = (QSize(ClientWidth(), ClientHeight()) * ratio).boundedTo(BackingLimit() * ratio);
    if (layoutDirty_ || backing_.size() != size) {
        backing_ = QImage(size, QImage::Format_RGB32);
        backing_.setDevicePixelRatio(ratio);
        // Dots per inch become dots per metre, 96 giving 3780, so that point-sized fonts come out
        // in the image as they do on the widget.
        backing_.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        backing_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        backing_.fill(color_);
        layoutDirty_ = false;
        // The new image holds no cells yet, so drawing only the listed ones would leave the rest
        // blank.
        renderAll_ = true;
    }
    const bool all = renderAll_;
    std::vector<std::pair<int32_t, int32_t>> dirty;
    // The marks are taken and cleared before any cell is drawn. What OnDrawCell invalidates then
    // lands in fresh marks and is queued after this render instead of being lost.
    dirty.swap(dirtyCells_);
    renderAll_ = false;

    // A throwing cell does not stop the others. The first exception is kept and rethrown at the
    // end, once the painter is closed and rendering_ is reset; otherwise later renders would be
    // blocked.
    std::exception_ptr failure;
    QRegion redrawn;
    {
        QPainter painter(&backing_);
        painter.setFont(font());
        canvas_ = &painter;
        const QSize drawn = backing_.deviceIndependentSize().toSize();
        // The backing image can be smaller than the viewport, so spans that start beyond it are
        // dropped.
        auto inside = [](std::vector<Span> spans, int extent) {
            std::erase_if(spans, [extent](const Span& s) { return s.start >= extent; });
            return spans;
        };
        const std::vector<Span> cols = inside(Shown(true), drawn.width());
        const std::vector<Span> rows = inside(Shown(false), drawn.height());
        auto draw = [&](const Span& c, const Span& r) {
            const QRect rect(c.start, r.start, c.size, r.size);
            redrawn += rect;
            try {
                DrawCell(painter, c.index, r.index, rect);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        };
        // The linear search stays short: more than MaxDirtyCells entries turn the render into a
        // whole one.
        for (const Span& r : rows)
            for (const Span& c : cols)
                if (all || std::find(dirty.begin(), dirty.end(), std::make_pair(c.index, r.index)) != dirty.end()) draw(c, r);
        canvas_ = nullptr;
    }
    rendering_ = false;
    // Cells out of view were asked for in vain: the screen shows what it showed.
    if (all)
        viewport()->update();
    else if (!redrawn.isEmpty())
        viewport()->update(redrawn);
    if (renderAll_ || !dirtyCells_.empty()) ScheduleRender();
    if (failure) std::rethrow_exception(failure);
}

// Fixed takes precedence over Selected, and Focused is added only while the grid has the keyboard
// focus. OnDrawCell runs last, over the default drawing, or alone when that is off.
void StringGrid::DrawCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect) {
    GridDrawStates state;
    if (col < fixedCols_ || row < fixedRows_)
        state |= GridDrawState::Fixed;
    else if (col == col_ && row == row_)
        state |= hasFocus() ? GridDrawStates(GridDrawState::Selected) | GridDrawState::Focused : GridDrawState::Selected;
    if (defaultDrawing_) {
        painter.save();
        const QPalette::ColorRole back = state & GridDrawState::Fixed ? QPalette::Button
                                         : state & GridDrawState::Selected ? QPalette::Highlight
                                                                           : QPalette::NoRole;
        painter.fillRect(rect, back == QPalette::NoRole ? color_ : palette().color(back));
        painter.setPen(palette().color(back == QPalette::Highlight ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(TextInset, TextInset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         Cells(col, row));
        if (state & GridDrawState::Focused) {
            painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel past the rectangle's size, so a 100x20 cell is
            // outlined as 99x19 to stay inside.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        // The handler gets the painter without the pen and brush used here.
        painter.restore();
    }
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

void StringGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    painter.fillRect(viewport()->rect(), color_);
    painter.drawImage(QPoint(0, 0), backing_);
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

// Targets beyond the edge are clamped, so an arrow key at the border stays put. A refusal through
// OnSelectCell leaves the current cell unchanged; otherwise both the old and the new cell are
// redrawn.
void StringGrid::MoveCurrent(int32_t col, int32_t row) {
    col = std::clamp(col, fixedCols_, colCount_ - 1);
    row = std::clamp(row, fixedRows_, rowCount_ - 1);
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
    if (!canSelect) return;
    InvalidateCell(col_, row_);
    col_ = col;
    row_ = row;
    InvalidateCell(col_, row_);
    ScrollIntoView(col_, row_);
}

// Scrolls no further than needed: a cell before the view becomes the first, one after it the last.
// With leftCol_ 3 and two equal columns fitting, column 5 makes 4 the first.
void StringGrid::ScrollIntoView(int32_t col, int32_t row) {
    if (col < leftCol_ || col >= leftCol_ + VisibleColCount()) SetLeftCol(col < leftCol_ ? col : FirstToShow(true, col));
    if (row < topRow_ || row >= topRow_ + VisibleRowCount()) SetTopRow(row < topRow_ ? row : FirstToShow(false, row));
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        int32_t col, row;
        MouseToCell(p.x(), p.y(), col, row);
        // Points outside the cells come as -1 and fail this test just as fixed cells do.
        // OnMouseDown still hears of them, after the current cell has moved.
        if (col >= fixedCols_ && row >= fixedRows_) MoveCurrent(col, row);
    }
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // The handler runs before the grid acts. A key of 0 then does nothing but still counts as
    // handled, while unknown keys are ignored and passed on to the parent.
    if (OnKeyDown) OnKeyDown(this, key, event->modifiers());
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Measured before scrolling, so view and current cell move by the same number of rows; at
    // least 1 even when no row fits whole.
    const int32_t page = std::max<int32_t>(VisibleRowCount(), 1);
    switch (key) {
    case 0: break;
    case Qt::Key_Left: MoveCurrent(col_ - 1, row_); break;
    case Qt::Key_Right: MoveCurrent(col_ + 1, row_); break;
    case Qt::Key_Up: MoveCurrent(col_, row_ - 1); break;
    case Qt::Key_Down: MoveCurrent(col_, row_ + 1); break;
    case Qt::Key_PageUp:
        SetTopRow(topRow_ - page);
        MoveCurrent(col_, row_ - page);
        break;
    case Qt::Key_PageDown:
        SetTopRow(topRow_ + page);
        MoveCurrent(col_, row_ + page);
        break;
    case Qt::Key_Home: MoveCurrent(fixedCols_, ctrl ? fixedRows_ : row_); break;
    case Qt::Key_End: MoveCurrent(colCount_ - 1, ctrl ? rowCount_ - 1 : row_); break;
    default: event->ignore(); return;
    }
    event->accept();
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Focus changes only the look of the current cell, so that cell alone is redrawn.
    InvalidateCell(col_, row_);
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateCell(col_, row_);
}
