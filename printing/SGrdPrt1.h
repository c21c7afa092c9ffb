#pragma once
// Lays a string grid out on printer pages: prints every page, or draws one page into a picture for a preview.
#include "platform/ui/StringGrid.h"

#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class ZVStrGridPrt1;

// Draws one cell on PageCanvas inside Rect (the cell on the page, in the page's pixels).
using TSGPCellDrawEvent = std::function<void(int32_t ACol, int32_t ARow, const QRect& Rect)>;
using TSGPNotifyEvent = std::function<void(ZVStrGridPrt1* Sender)>;
// True when the cell holds something to print.
using TSGPCellTestEvent = std::function<bool(int32_t ACol, int32_t ARow)>;

// One cell of a page as it is drawn: Rect is the cell, Frame the rectangle of its frame (one pixel
// wider and higher), both in the page's pixels.
struct TSGPCell {
    int32_t Col, Row;
    QRect Rect, Frame;
    bool Fixed;
};

class ZVStrGridPrt1 : public QObject {
public:
    using Extended = long double;

    explicit ZVStrGridPrt1(QObject* owner = nullptr);

    // Margins in whole millimetres, read afresh by every layout.
    int32_t LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int32_t mm) { leftMargin_ = mm; }
    int32_t TopMargin() const { return topMargin_; }
    void SetTopMargin(int32_t mm) { topMargin_ = mm; }
    int32_t RightMargin() const { return rightMargin_; }
    void SetRightMargin(int32_t mm) { rightMargin_ = mm; }
    int32_t BottomMargin() const { return bottomMargin_; }
    void SetBottomMargin(int32_t mm) { bottomMargin_ = mm; }
    // Offset of a cell's text from the cell's left and top edge, in grid pixels.
    int32_t MojiLeft() const { return mojiLeft_; }
    void SetMojiLeft(int32_t px) { mojiLeft_ = px; }
    int32_t MojiTop() const { return mojiTop_; }
    void SetMojiTop(int32_t px) { mojiTop_ = px; }
    // Extra scale of the preview and scale of the printed grid, per mille.
    int32_t ScreenRatioX() const { return screenRatioX_; }
    void SetScreenRatioX(int32_t ratio) { screenRatioX_ = ratio; }
    int32_t ScreenRatioY() const { return screenRatioY_; }
    void SetScreenRatioY(int32_t ratio) { screenRatioY_ = ratio; }
    int32_t PrtRatioX() const { return prtRatioX_; }
    void SetPrtRatioX(int32_t ratio) { prtRatioX_ = ratio; }
    int32_t PrtRatioY() const { return prtRatioY_; }
    void SetPrtRatioY(int32_t ratio) { prtRatioY_ = ratio; }
    // Pen widths of the frames of ordinary and fixed cells; 0 or less is refused.
    int32_t NormalGridWidth() const { return normalGridWidth_; }
    void SetNormalGridWidth(int32_t width);
    int32_t FixedGridWidth() const { return fixedGridWidth_; }
    void SetFixedGridWidth(int32_t width);
    // Repeat the fixed rows and columns on every page.
    bool DrawFixedArea() const { return drawFixedArea_; }
    void SetDrawFixedArea(bool on);
    // The grid laid out; it must outlive this object or be cleared first.
    StringGrid* TargetGrid() const { return targetGrid_; }
    void SetTargetGrid(StringGrid* grid) { targetGrid_ = grid; }

    TSGPNotifyEvent OnBeginPage;
    TSGPNotifyEvent OnEndPage;
    TSGPCellDrawEvent OnDrawCell;
    // With a handler, a page none of whose own cells (the repeated fixed ones aside) holds anything
    // is left out; a grid where no cell holds anything keeps its first page.
    TSGPCellTestEvent OnCellHolds;

    // The canvas of the page being drawn; null outside Print and DrawPage.
    QPainter* PageCanvas() const { return pageCanvas_; }

    Extended PageScaleX() const { return pageScaleX_; }
    Extended PageScaleY() const { return pageScaleY_; }
    Extended ScaleX() const { return scaleX_; }
    Extended ScaleY() const { return scaleY_; }
    QRect PageRect() const { return pageRect_; }
    // The margins in printer dots.
    QMargins MarginsPx() const { return marginsPx_; }
    int32_t PrinterDpiX() const { return printerDpiX_; }
    int32_t PrinterDpiY() const { return printerDpiY_; }
    int32_t ScreenDpiX() const { return screenDpiX_; }
    int32_t ScreenDpiY() const { return screenDpiY_; }
    int32_t PrintableWidth() const { return printableWidth_; }
    int32_t PrintableHeight() const { return printableHeight_; }
    int32_t ColPage() const { return colPage_; }
    int32_t RowPage() const { return rowPage_; }
    int32_t ColPages() const { return int32_t(colStart_.size()); }
    int32_t RowPages() const { return int32_t(rowStart_.size()); }
    // The pages printed, which OnCellHolds may make fewer than ColPages x RowPages.
    int32_t PageCount() const { return int32_t(pages_.size()); }
    // First grid column (row) of a column (row) page, pages from 1.
    int32_t ColStart(int32_t page) const { return colStart_.at(page - 1); }
    int32_t RowStart(int32_t page) const { return rowStart_.at(page - 1); }

    // Measures printer and grid and breaks the grid into pages; raises EPrinter when there is no printer.
    void CalcPages();
    // Prints every page, column pages outer, on the current printer's open document; failures propagate.
    void Print();
    // Sizes the picture to the printer page at screen resolution and draws page PageNo (from 1) into it;
    // a page number out of range leaves the picture and the current page as they were.
    void DrawPage(QImage& bitmap, int32_t PageNo);
    // Whether a page follows or precedes the one last drawn.
    bool HasNextPage() const { return pageNo_ < PageCount(); }
    bool HasPrevPage() const { return pageNo_ > 1; }
    // The cells of the page being drawn, in the order they are drawn; valid from OnBeginPage on.
    const std::vector<TSGPCell>& PageCells() const { return cells_; }

private:
    struct Cursor {
        Extended X, Y, W, H;
    };
    // The first cell of every page along one axis.
    std::vector<int32_t> Breaks(bool across) const;
    // The column page and row page of every page printed, column pages outer.
    std::vector<std::pair<int32_t, int32_t>> PrintedPages() const;
    bool PageHolds(int32_t cp, int32_t rp) const;
    int32_t LastCol(int32_t cp) const;
    int32_t LastRow(int32_t rp) const;
    void DrawPageNo(int32_t pageNo);
    std::vector<TSGPCell> LayOutPage(int32_t cp, int32_t rp) const;
    void LayOutRow(std::vector<TSGPCell>& cells, Cursor& cursor, int32_t row, int32_t cp, int32_t lastCol) const;
    void LayOutCell(std::vector<TSGPCell>& cells, Cursor& cursor, int32_t row, int32_t col, bool fixed) const;
    void DrawCell(const TSGPCell& cell);
    void SetPageFont();
    void ClearPage();

    int32_t leftMargin_ = 10, topMargin_ = 10, rightMargin_ = 5, bottomMargin_ = 10;
    int32_t mojiLeft_ = 2, mojiTop_ = 2;
    int32_t screenRatioX_ = 1000, screenRatioY_ = 1000, prtRatioX_ = 1000, prtRatioY_ = 1000;
    int32_t normalGridWidth_ = 1, fixedGridWidth_ = 4;
    bool drawFixedArea_ = true;
    StringGrid* targetGrid_ = nullptr;

    QPainter* pageCanvas_ = nullptr;
    Extended pageScaleX_ = 1, pageScaleY_ = 1, scaleX_ = 1, scaleY_ = 1;
    QRect pageRect_;
    QMargins marginsPx_;
    int32_t printerDpiX_ = 0, printerDpiY_ = 0, screenDpiX_ = 0, screenDpiY_ = 0;
    int32_t printableWidth_ = 0, printableHeight_ = 0;
    int32_t colPage_ = 0, rowPage_ = 0, pageNo_ = 0;
    std::vector<int32_t> colStart_, rowStart_;
    std::vector<std::pair<int32_t, int32_t>> pages_;
    std::vector<TSGPCell> cells_;
    int textDX_ = 0, textDY_ = 0;
};
