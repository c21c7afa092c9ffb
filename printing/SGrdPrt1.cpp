/*
 * Breaks a string grid into pages and draws them on the printer or, one at a time, into a picture.
 * CalcPages measures printer and grid, has Breaks find where pages start along each axis, and
 * lists the pages to draw; it must run before DrawPageNo, which lays out one page's cells and then
 * draws them. Print and DrawPage share this path and differ in the canvas and in the page scale,
 * which turns printer dots into the page's pixels.
 */
#include "printing/SGrdPrt1.h"

#include "platform/printing/Printer.h"

#include <QFontMetrics>
#include <cmath>
#include <limits>

namespace {

using Extended = ZVStrGridPrt1::Extended;

constexpr Extended MmPerInch = 25.4L;
constexpr double PointsPerInch = 72;
// A preview page larger than this across or down is refused rather than allocated.
constexpr int32_t MaxPageBitmapSide = 30000;

// Truncation toward zero, held inside the 32-bit range.
int32_t Trunc(Extended v) {
    // NaN fails both range comparisons below, and converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    if (v >= Extended(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= Extended(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Points the page canvas at a painter for one drawing and clears it afterwards, also on a failure.
class CanvasScope {
public:
    // The slot is reset to null, not to its former value, so scopes on one slot must not be
    // nested.
    CanvasScope(QPainter*& slot, QPainter* canvas) : slot_(slot) { slot_ = canvas; }
    ~CanvasScope() { slot_ = nullptr; }
    CanvasScope(const CanvasScope&) = delete;
    CanvasScope& operator=(const CanvasScope&) = delete;

private:
    QPainter*& slot_;
};

}  // namespace

// No grid is set yet, so CalcPages returns at once and construction needs no printer.
ZVStrGridPrt1::ZVStrGridPrt1(QObject* owner) : QObject(owner) { CalcPages(); }

void ZVStrGridPrt1::SetNormalGridWidth(int32_t width) {
    if (width > 0) normalGridWidth_ = width;
}

void ZVStrGridPrt1::SetFixedGridWidth(int32_t width) {
    if (width > 0) fixedGridWidth_ = width;
}

void ZVStrGridPrt1::SetDrawFixedArea(bool on) {
    if (on == drawFixedArea_) return;
    // Stored before CalcPages, because Breaks reads it to reserve room for the fixed cells.
    drawFixedArea_ = on;
    CalcPages();
}

void ZVStrGridPrt1::CalcPages() {
    if (!targetGrid_) return;
    const Printer& printer = CurrentPrinter();
    // Both resolutions are checked before a member changes, so these failures keep the previous
    // layout; the screen's is a divisor below.
    if (printer.DpiX() <= 0 || printer.DpiY() <= 0) throw EPrinter(QStringLiteral("No printer is available"));
    if (targetGrid_->logicalDpiX() <= 0 || targetGrid_->logicalDpiY() <= 0)
        throw EPrinter(QStringLiteral("The grid's screen reports no resolution"));
    printerDpiX_ = printer.DpiX();
    printerDpiY_ = printer.DpiY();
    screenDpiX_ = targetGrid_->logicalDpiX();
    screenDpiY_ = targetGrid_->logicalDpiY();
    // Printer dots per grid pixel: 600 dpi over 96 dpi at ratio 1000 gives 6.25, so a 64-pixel
    // column takes 400 dots.
    scaleX_ = Extended(printerDpiX_) / screenDpiX_ * prtRatioX_ / 1000;
    scaleY_ = Extended(printerDpiY_) / screenDpiY_ * prtRatioY_ / 1000;
    // Ten millimetres at 600 dpi are 236.2 dots, cut to 236.
    marginsPx_ = QMargins(Trunc(leftMargin_ / MmPerInch * printerDpiX_), Trunc(topMargin_ / MmPerInch * printerDpiY_),
                          Trunc(rightMargin_ / MmPerInch * printerDpiX_), Trunc(bottomMargin_ / MmPerInch * printerDpiY_));
    printableWidth_ = Trunc(Extended(printer.PageWidth()) - marginsPx_.left() - marginsPx_.right());
    printableHeight_ = Trunc(Extended(printer.PageHeight()) - marginsPx_.top() - marginsPx_.bottom());
    rowStart_ = Breaks(false);
    colStart_ = Breaks(true);
    // Multiplied in 64 bits, since page numbers are 32-bit and the product may not fit.
    const int64_t pages = int64_t(colStart_.size()) * int64_t(rowStart_.size());
    if (pages > std::numeric_limits<int32_t>::max()) throw EPrinter(QStringLiteral("The grid needs too many pages"));
    pages_ = PrintedPages();
}

std::vector<std::pair<int32_t, int32_t>> ZVStrGridPrt1::PrintedPages() const {
    std::vector<std::pair<int32_t, int32_t>> pages;
    // With 2 column pages, 3 row pages and no handler, page 4 is column page 2, row page 1.
    for (int32_t cp = 1; cp <= ColPages(); ++cp)
        for (int32_t rp = 1; rp <= RowPages(); ++rp)
            if (!OnCellHolds || PageHolds(cp, rp)) pages.emplace_back(cp, rp);
    if (pages.empty()) pages.emplace_back(1, 1);
    return pages;
}

bool ZVStrGridPrt1::PageHolds(int32_t cp, int32_t rp) const {
    for (int32_t r = RowStart(rp); r <= LastRow(rp); ++r)
        for (int32_t c = ColStart(cp); c <= LastCol(cp); ++c)
            if (OnCellHolds(c, r)) return true;
    return false;
}

int32_t ZVStrGridPrt1::LastCol(int32_t cp) const {
    // The last page has no following start to end at. If all columns are fixed and repeated, the
    // start equals the column count and the page's own range is empty.
    return cp == ColPages() ? targetGrid_->ColCount() - 1 : ColStart(cp + 1) - 1;
}

int32_t ZVStrGridPrt1::LastRow(int32_t rp) const {
    return rp == RowPages() ? targetGrid_->RowCount() - 1 : RowStart(rp + 1) - 1;
}

// Works in printer dots without the page scale, so a preview breaks where the print does. With
// room 1000, a fixed column of 100 and further columns of 300, columns 1 to 3 fill page one
// exactly and page two starts at column 4.
std::vector<int32_t> ZVStrGridPrt1::Breaks(bool across) const {
    const StringGrid& grid = *targetGrid_;
    const int32_t count = across ? grid.ColCount() : grid.RowCount();
    const int32_t fixed = across ? grid.FixedCols() : grid.FixedRows();
    const int64_t room = across ? printableWidth_ : printableHeight_;
    auto size = [&](int32_t i) -> int64_t {
        return across ? Trunc(grid.ColWidths(i) * scaleX_) : Trunc(grid.RowHeights(i) * scaleY_);
    };
    int64_t fixedSize = 0;
    if (drawFixedArea_)
        for (int32_t i = 0; i < fixed; ++i) fixedSize += size(i);
    const int32_t first = drawFixedArea_ ? fixed : 0;
    std::vector<int32_t> starts{first};
    int32_t pageFirst = first;
    int64_t used = 0;
    auto startPage = [&](int32_t i) {
        starts.push_back(i);
        pageFirst = i;
        used = 0;
    };
    for (int32_t i = first; i < count;) {
        used += size(i);
        const int64_t total = used + fixedSize;
        if (total < room) {
            // Accepting a page's first cell whatever its size keeps the loop advancing; otherwise
            // an oversized cell would open new pages forever.
            ++i;
        } else if (total == room || i == pageFirst) {
            // The cell closes its page exactly, or is too large for any page and stands alone.
            ++i;
            used = 0;
            // No page is opened after the last cell, which would leave an empty one.
            if (i < count) startPage(i);
        } else {
            // The index stays put, so the cell is measured again as the first of the new page.
            startPage(i);
        }
    }
    return starts;
}

void ZVStrGridPrt1::Print() {
    if (!targetGrid_) return;
    Printer& printer = CurrentPrinter();
    CanvasScope scope(pageCanvas_, &printer.Canvas());
    // Set anew because DrawPage leaves its own scales behind.
    pageScaleX_ = pageScaleY_ = 1;
    CalcPages();
    for (int32_t pageNo = 1; pageNo <= PageCount(); ++pageNo) {
        // The open document already has its first page.
        if (pageNo > 1) printer.NewPage();
        DrawPageNo(pageNo);
    }
}

void ZVStrGridPrt1::DrawPage(QImage& bitmap, int32_t PageNo) {
    if (!targetGrid_) return;
    CalcPages();
    if (PageNo < 1 || PageNo > PageCount()) return;
    // The picture stands for a bitmap of the screen, so it has the screen's resolution.
    const int32_t bmpDpiX = Trunc(Extended(screenDpiX_) * screenRatioX_ / 1000);
    const int32_t bmpDpiY = Trunc(Extended(screenDpiY_) * screenRatioY_ / 1000);
    const Printer& printer = CurrentPrinter();
    // At 96 dpi against 600 the scale is 0.16, so a page 4960 dots wide becomes 793 pixels.
    const Extended scaleX = Extended(bmpDpiX) / printerDpiX_;
    const Extended scaleY = Extended(bmpDpiY) / printerDpiY_;
    const int32_t width = Trunc(printer.PageWidth() * scaleX);
    const int32_t height = Trunc(printer.PageHeight() * scaleY);
    // Tested before the picture and the page scales are touched, so a refused size leaves them as
    // they were.
    if (width <= 0 || height <= 0 || width > MaxPageBitmapSide || height > MaxPageBitmapSide)
        throw Exception(QStringLiteral("The preview page cannot be %1 x %2 pixels").arg(width).arg(height));
    pageScaleX_ = scaleX;
    pageScaleY_ = scaleY;
    bitmap = QImage(width, height, QImage::Format_RGB32);
    // Qt converts point sizes with this resolution, so it is set before the painter opens. The
    // screen ratio is not in it; SetPageFont applies that to the font.
    bitmap.setDotsPerMeterX(qRound(screenDpiX_ / 0.0254));
    bitmap.setDotsPerMeterY(qRound(screenDpiY_ / 0.0254));
    pageRect_ = QRect(0, 0, width, height);
    QPainter painter(&bitmap);
    // Declared after the painter and so destroyed first: PageCanvas never points at a dead
    // painter.
    CanvasScope scope(pageCanvas_, &painter);
    painter.setFont(targetGrid_->font());
    ClearPage();
    DrawPageNo(PageNo);
}

// Page numbers, text offsets and cells are all set before OnBeginPage, so a handler can read them.
void ZVStrGridPrt1::DrawPageNo(int32_t pageNo) {
    pageNo_ = pageNo;
    colPage_ = pages_.at(pageNo - 1).first;
    rowPage_ = pages_.at(pageNo - 1).second;
    textDX_ = Trunc(mojiLeft_ * scaleX_ * pageScaleX_);
    textDY_ = Trunc(mojiTop_ * scaleY_ * pageScaleY_);
    cells_ = LayOutPage(colPage_, rowPage_);
    SetPageFont();
    if (OnBeginPage) OnBeginPage(this);
    SetPageFont();  // a handler's font does not reach the cells
    for (const TSGPCell& cell : cells_) DrawCell(cell);
    if (OnEndPage) OnEndPage(this);
}

std::vector<TSGPCell> ZVStrGridPrt1::LayOutPage(int32_t cp, int32_t rp) const {
    const StringGrid& grid = *targetGrid_;
    std::vector<TSGPCell> cells;
    const int32_t lastCol = LastCol(cp);
    Cursor cursor{0, Extended(Trunc(marginsPx_.top() * pageScaleY_)), 0, 0};
    if (drawFixedArea_)
        for (int32_t r = 0; r < grid.FixedRows(); ++r) LayOutRow(cells, cursor, r, cp, lastCol);
    for (int32_t r = RowStart(rp); r <= LastRow(rp); ++r) LayOutRow(cells, cursor, r, cp, lastCol);
    return cells;
}

void ZVStrGridPrt1::LayOutRow(std::vector<TSGPCell>& cells, Cursor& cursor, int32_t row, int32_t cp,
                              int32_t lastCol) const {
    const StringGrid& grid = *targetGrid_;
    // Each row starts again at the left margin; Y moves on only after the whole row, as its cells
    // share it.
    cursor.X = marginsPx_.left() * pageScaleX_;
    cursor.H = grid.RowHeights(row) * scaleY_ * pageScaleY_;
    if (drawFixedArea_)
        for (int32_t c = 0; c < grid.FixedCols(); ++c) LayOutCell(cells, cursor, row, c, true);
    for (int32_t c = ColStart(cp); c <= lastCol; ++c)
        LayOutCell(cells, cursor, row, c, c < grid.FixedCols() || row < grid.FixedRows());
    cursor.Y += cursor.H;
}

// The position keeps its fraction and only the edges are cut, so rounding does not add up: widths
// of 10.4 from 0 put edges at 0, 10, 20 and 31.
void ZVStrGridPrt1::LayOutCell(std::vector<TSGPCell>& cells, Cursor& cursor, int32_t row, int32_t col,
                               bool fixed) const {
    cursor.W = targetGrid_->ColWidths(col) * scaleX_ * pageScaleX_;
    const int32_t left = Trunc(cursor.X);
    const int32_t top = Trunc(cursor.Y);
    // The frame reaches one pixel past the cell, onto the edge it shares with the next cell.
    const int32_t right = Trunc(cursor.X + cursor.W + 1);
    const int32_t bottom = Trunc(cursor.Y + cursor.H + 1);
    cells.push_back({col, row, QRect(left, top, Trunc(cursor.W), Trunc(cursor.Y + cursor.H) - top),
                     QRect(left, top, right - left - 1, bottom - top - 1), fixed});
    cursor.X += cursor.W;
}

// A handler replaces both text and frame. It runs outside save and restore, so a pen or font it
// changes stays for the following cells.
void ZVStrGridPrt1::DrawCell(const TSGPCell& cell) {
    if (OnDrawCell) {
        OnDrawCell(cell.Col, cell.Row, cell.Rect);
        return;
    }
    QPainter& canvas = *pageCanvas_;
    canvas.save();
    const QString text = targetGrid_->Cells(cell.Col, cell.Row);
    if (!text.isEmpty()) {
        // Keeps long text out of the neighbouring cells; lifted before the frame, which reaches
        // past the cell.
        canvas.setClipRect(cell.Rect);
        // Qt places text by its baseline, so the ascent is added to measure the offset from the
        // top of the text.
        canvas.drawText(QPoint(cell.Rect.left() + textDX_, cell.Rect.top() + textDY_ + canvas.fontMetrics().ascent()), text);
        canvas.setClipping(false);
    }
    QPen pen = canvas.pen();
    pen.setWidth(cell.Fixed ? fixedGridWidth_ : normalGridWidth_);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(cell.Frame);
    canvas.restore();
}

void ZVStrGridPrt1::SetPageFont() {
    QPainter& canvas = *pageCanvas_;
    canvas.setPen(QPen(Qt::black));
    canvas.setBrush(Qt::NoBrush);
    // For example, 16 pixels on a 96 dpi screen become 12 points.
    QFont font = targetGrid_->font();
    // A size in pixels is one of the screen: the page takes the point size it stands for there.
    if (font.pointSize() <= 0 && font.pixelSize() > 0)
        font.setPointSize(std::max(qRound(font.pixelSize() * PointsPerInch / screenDpiY_), 1));
    // Print sets the scale to 1, so another value means a preview; a ratio of 500 turns 12 points
    // into 6. The size is held at 1 or more, as Qt requires.
    if (pageScaleY_ != 1 && font.pointSize() > 0)
        font.setPointSize(std::max<int32_t>(Trunc(Extended(font.pointSize()) * screenRatioY_ / 1000), 1));
    canvas.setFont(font);
}

void ZVStrGridPrt1::ClearPage() {
    // A new QImage holds undefined pixels until it is filled.
    pageCanvas_->fillRect(pageRect_, Qt::white);
    pageCanvas_->setBrush(Qt::NoBrush);
}
