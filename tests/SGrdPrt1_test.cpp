/*
 * Checks how a grid is split into pages, scaled to printer dots, and drawn on paper or into a
 * preview image. Most tests share a fixture: they shape a small grid, adjust the recording
 * printer, then ask for page breaks through CalcPages or run a whole document. The recorded pages,
 * frames, texts and calls are compared with hand-worked numbers, while handlers such as OnDrawCell
 * note the current cell and page. DrawPage puts the same pages into a QImage with no document
 * open. The final test prints to a PDF and checks its pixels.
 */
#include "printing/SGrdPrt1.h"

#include "support/PdfPages.h"
#include "support/RecordingPrinter.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// A one-column grid on a recording printer whose dots match the grid's pixels, with no margins,
// so that row heights are printer dots.
class GridPrinterTest : public ::testing::Test {
protected:
    // Equal resolutions make the scale 1, so a 100 pixel row takes 100 dots and page breaks can be
    // worked out as plain sums. Tests that need another scale change the resolution or the ratios
    // afterwards.
    void SetUp() override {
        grid.SetFixedCols(0);
        grid.SetFixedRows(0);
        grid.SetColCount(1);
        grid.SetDefaultColWidth(100);
        printer.dpiX = grid.logicalDpiX();
        printer.dpiY = grid.logicalDpiY();
        gp.SetTargetGrid(&grid);
        gp.SetLeftMargin(0);
        gp.SetTopMargin(0);
        gp.SetRightMargin(0);
        gp.SetBottomMargin(0);
    }
    // The count is set first so that each height lands on a row that exists.
    void Rows(const std::vector<int32_t>& heights) {
        grid.SetRowCount(int32_t(heights.size()));
        for (size_t i = 0; i < heights.size(); ++i) grid.SetRowHeights(int32_t(i), heights[i]);
    }
    // Page numbers run from 1 but the rows returned are grid indexes from 0: {0, 3, 6} means three
    // pages that open with rows 0, 3 and 6.
    std::vector<int32_t> RowStarts() const {
        std::vector<int32_t> starts;
        for (int32_t p = 1; p <= gp.RowPages(); ++p) starts.push_back(gp.RowStart(p));
        return starts;
    }
    // Print needs an open document. If it throws, EndDoc is not reached, so tests that expect a
    // failure open and abort the document themselves.
    void PrintDocument() {
        printer.BeginDoc();
        gp.Print();
        printer.EndDoc();
    }

    // Members are destroyed in reverse order, so gp goes first, while its target grid and the
    // printer still exist.
    RecordingPrinter printer;
    StringGrid grid;
    ZVStrGridPrt1 gp;
};

TEST_F(GridPrinterTest, RowsBreakWhereThePageIsFullOrOverflows) {
    struct Case {
        std::vector<int32_t> heights;
        int printable;
        std::vector<int32_t> starts;
    };
    const std::vector<int32_t> eight(8, 100);
    // Heights add up from the page top: 100 + 100 + 100 = 300 still fits into 300, and with eight
    // rows the last page is left with rows 6 and 7.
    for (const Case& c : {
             Case{eight, 300, {0, 3, 6}},      // row 2 closes the page exactly
             Case{eight, 250, {0, 2, 4, 6}},   // row 2 overflows and opens the next page
             Case{{100, 400, 100}, 300, {0, 1, 2}},  // a row taller than the page stands alone
             Case{{100, 100, 400}, 300, {0, 2}},     // ... also when it ends the grid: no empty page after it
             Case{{100, 100, 100}, 300, {0}},        // the last row closes the page: no empty page after it
         }) {
        printer.printable.setHeight(c.printable);
        gp.CalcPages();
        EXPECT_EQ(gp.PrintableHeight(), c.printable);
        // The heights change after the first CalcPages, so the breaks are worked out again before
        // they are read.
        Rows(c.heights);
        gp.CalcPages();
        EXPECT_EQ(RowStarts(), c.starts) << c.printable;
        EXPECT_EQ(gp.PageCount(), int32_t(c.starts.size()));
    }
}

TEST_F(GridPrinterTest, AnOversizedRowIsPrintedWholePastTheBottom) {
    Rows({100, 400, 100});
    printer.printable.setHeight(300);
    std::vector<std::pair<int32_t, QRect>> cells;  // (row page, rect)
    gp.OnDrawCell = [&](int32_t, int32_t, const QRect& r) { cells.emplace_back(gp.RowPage(), r); };
    PrintDocument();
    ASSERT_EQ(cells.size(), 3u);
    // Row 1 opens page 2 at y = 0 and keeps its height of 400 although 300 are printable. It is
    // neither cut nor continued, hence three pages for three rows.
    EXPECT_EQ(cells[1], std::make_pair(2, QRect(0, 0, 100, 400)));
    EXPECT_EQ(printer.pages.size(), 3u);
}

TEST_F(GridPrinterTest, FixedRowsAndColumnsRepeatOnEveryPageOrArePagedLikeTheOthers) {
    grid.SetColCount(3);
    Rows({50, 100, 100, 100, 100, 100, 100});
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    printer.printable = QSize(250, 300);
    gp.SetDrawFixedArea(true);
    gp.CalcPages();
    // The body rows share 300 - 50 = 250 dots: two of 100 fit, a third does not. Paging starts at
    // row 1 because row 0 is repeated.
    EXPECT_EQ(RowStarts(), (std::vector<int32_t>{1, 3, 5}));  // 50 of every page go to the fixed row
    EXPECT_EQ(gp.ColPages(), 2);                            // fixed column 100 + 100 fit, + 100 do not
    PrintDocument();
    ASSERT_EQ(printer.pages.size(), 6u);
    // Frames are recorded row by row, from left to right, on each of the 2 x 3 pages.
    for (const RecordingPrinter::Page& page : printer.pages) {
        // Fixed row then two body rows, each starting with the fixed column; fixed frames are thicker.
        ASSERT_EQ(page.rects.size(), 6u);
        EXPECT_EQ(page.rects[0].rect.topLeft(), QPoint(0, 0));
        EXPECT_EQ(page.rects[0].penWidth, 4);
        EXPECT_EQ(page.rects[1].penWidth, 4);
        EXPECT_EQ(page.rects[2].rect.topLeft(), QPoint(0, 50));
        EXPECT_EQ(page.rects[2].penWidth, 4);
        EXPECT_EQ(page.rects[3].rect.topLeft(), QPoint(100, 50));
        EXPECT_EQ(page.rects[3].penWidth, 1);
    }

    gp.SetDrawFixedArea(false);
    // Row 0 now takes part in paging: 50 + 100 + 100 = 250 fits, another 100 does not, and rows 3
    // to 5 then fill page 2 exactly. The new breaks must show without a CalcPages call in between.
    EXPECT_EQ(RowStarts(), (std::vector<int32_t>{0, 3, 6}));
    PrintDocument();
    const RecordingPrinter::Page& first = printer.pages[0];
    EXPECT_EQ(first.rects[0].penWidth, 4);  // the fixed row, on the first page only
    // This is column page 1 with row page 2, so its first frame is column 0 of row 3, moved up to
    // y = 0.
    EXPECT_EQ(printer.pages[1].rects[0].rect.topLeft(), QPoint(0, 0));
    EXPECT_EQ(printer.pages[1].rects[0].penWidth, 4);  // the fixed column still framed as fixed
    EXPECT_EQ(printer.pages[1].rects[1].penWidth, 1);
}

TEST_F(GridPrinterTest, ScalesAndMarginsFollowTheResolutions) {
    printer.dpiX = 600;
    printer.dpiY = 300;
    printer.printable = QSize(4800, 3000);
    gp.SetLeftMargin(10);
    gp.SetRightMargin(5);
    gp.SetTopMargin(10);
    gp.SetBottomMargin(10);
    // Ratios are in thousandths, so 500 halves the horizontal scale. The margins are millimetres
    // and ignore the ratio: 10 / 25.4 x 600 = 236.22 on the left.
    gp.SetPrtRatioX(500);
    gp.CalcPages();
    EXPECT_DOUBLE_EQ(double(gp.ScaleX()), 600.0 / grid.logicalDpiX() * 0.5);
    EXPECT_DOUBLE_EQ(double(gp.ScaleY()), 300.0 / grid.logicalDpiY());
    // The order is left, top, right, bottom. The right 118 is 5 mm at 600 dpi, the vertical ones
    // are 10 mm at 300 dpi.
    EXPECT_EQ(gp.MarginsPx(), QMargins(236, 118, 118, 118));  // Trunc(236.22), Trunc(118.11)
    EXPECT_EQ(gp.PrintableWidth(), 4800 - 236 - 118);
    EXPECT_EQ(gp.PrintableHeight(), 3000 - 236);
}

TEST_F(GridPrinterTest, CellRectanglesTruncateTheEdgesAsTheyGoAndFramesReachOnePixelFurther) {
    grid.SetColCount(3);
    grid.SetDefaultColWidth(33);
    Rows({33, 33});
    // A 33 pixel cell becomes 49.5 dots, so the half dots add up from cell to cell and show where
    // truncation happens.
    gp.SetPrtRatioX(1500);
    gp.SetPrtRatioY(1500);
    grid.SetCells(1, 0, QStringLiteral("A"));
    PrintDocument();
    ASSERT_EQ(printer.pages.at(0).texts.size(), 1u);
    EXPECT_EQ(printer.pages[0].texts[0].text, QStringLiteral("A"));
    EXPECT_EQ(printer.pages[0].texts[0].origin.x(), 49 + 3);  // MojiLeft 2 x 1.5
    const std::vector<RecordingPrinter::DrawnRect>& frames = printer.pages.at(0).rects;
    ASSERT_EQ(frames.size(), 6u);
    // Cell width 49.5: the cells start at 0, 49.5, 99; right edges Trunc(X) + Trunc(W), frames to Trunc(X + W + 1).
    EXPECT_EQ(frames[0].rect, QRect(0, 0, 49, 49));   // frame to (50, 50) exclusive
    // The recorded width leaves out the closing line: 100 - 49 - 1 = 50. The third frame reaches
    // Trunc(149.5) = 149, which gives 149 - 99 - 1 = 49.
    EXPECT_EQ(frames[1].rect, QRect(49, 0, 50, 49));  // from 49 to Trunc(100)
    EXPECT_EQ(frames[2].rect, QRect(99, 0, 49, 49));
    EXPECT_EQ(frames[4].rect, QRect(49, 49, 50, 50));  // second row from Trunc(49.5) to Trunc(100)

    std::vector<QRect> cells;
    gp.OnDrawCell = [&](int32_t, int32_t, const QRect& r) { cells.push_back(r); };
    PrintDocument();
    ASSERT_EQ(cells.size(), 6u);
    // QRect includes both corner points, so an edge at 49 + 49 = 98 appears as 97.
    EXPECT_EQ(cells[1], QRect(QPoint(49, 0), QPoint(97, 48)));  // right edge 49 + 49, bottom Trunc(49.5)
    EXPECT_EQ(cells[4], QRect(QPoint(49, 49), QPoint(97, 98)));  // bottom Trunc(99): one taller than across
}

TEST_F(GridPrinterTest, PagesPrintColumnPagesOuterWithANewPageBetween) {
    grid.SetColCount(2);
    grid.SetDefaultColWidth(200);
    Rows({200, 200, 200});
    // Two columns or two rows of 200 exceed 300, so each page holds one cell.
    printer.printable = QSize(300, 300);
    std::vector<std::pair<int32_t, int32_t>> order;
    gp.OnBeginPage = [&](ZVStrGridPrt1* sender) { order.emplace_back(sender->ColPage(), sender->RowPage()); };
    PrintDocument();
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ(order, (std::vector<P>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
    // BeginDoc already supplies the first page, so six pages take five NewPage calls.
    EXPECT_EQ(printer.calls, QStringList({"BeginDoc", "NewPage", "NewPage", "NewPage", "NewPage", "NewPage", "EndDoc"}));
    EXPECT_EQ(printer.pages.size(), 6u);
    EXPECT_FALSE(gp.HasNextPage());
    EXPECT_EQ(gp.PageCanvas(), nullptr);

    QImage page;
    // Pages 1 to 3 belong to column page 1, so page 4 is the top of column page 2.
    gp.DrawPage(page, 4);
    EXPECT_EQ(std::make_pair(gp.ColPage(), gp.RowPage()), P(2, 1));
    EXPECT_TRUE(gp.HasNextPage());
    EXPECT_TRUE(gp.HasPrevPage());
    gp.DrawPage(page, 1);
    EXPECT_FALSE(gp.HasPrevPage());
    // QImage shares its pixels until one copy is written to, so this copy keeps the old picture
    // even if page is drawn on again.
    const QImage before = page;
    gp.DrawPage(page, 7);  // out of range: nothing changes
    gp.DrawPage(page, 0);
    EXPECT_EQ(page, before);
    EXPECT_EQ(std::make_pair(gp.ColPage(), gp.RowPage()), P(1, 1));
}

TEST_F(GridPrinterTest, PagesWhoseCellsHoldNothingAreLeftOut) {
    grid.SetColCount(2);
    grid.SetDefaultColWidth(200);
    Rows({200, 200, 200});
    printer.printable = QSize(300, 300);  // one cell a page
    using P = std::pair<int32_t, int32_t>;
    std::vector<P> order;
    gp.OnBeginPage = [&](ZVStrGridPrt1* sender) { order.emplace_back(sender->ColPage(), sender->RowPage()); };
    // Cells (1, 1) and (1, 2) hold nothing, and each is alone on its page. Those two pages drop
    // out, leaving 3 + 1 = 4.
    gp.OnCellHolds = [](int32_t c, int32_t r) { return c == 0 || r == 0; };
    PrintDocument();
    EXPECT_EQ(order, (std::vector<P>{{1, 1}, {1, 2}, {1, 3}, {2, 1}}));
    EXPECT_EQ(printer.pages.size(), 4u);
    QImage page;
    // Page numbers count the kept pages only. OnBeginPage fires here too and adds another entry to
    // order, which is why order is cleared before the next print.
    gp.DrawPage(page, 4);
    EXPECT_EQ(order.back(), P(2, 1));
    EXPECT_FALSE(gp.HasNextPage());
    EXPECT_TRUE(gp.HasPrevPage());
    // A grid where nothing holds anything still has its first page.
    gp.OnCellHolds = [](int32_t, int32_t) { return false; };
    order.clear();
    PrintDocument();
    EXPECT_EQ(order, (std::vector<P>{{1, 1}}));
    EXPECT_EQ(gp.PageCount(), 1);
}

TEST_F(GridPrinterTest, FailuresAreReportedInsteadOfSwallowed) {
    Rows({200, 200, 200});
    printer.printable = QSize(300, 300);
    // No document open.
    EXPECT_THROW(gp.Print(), EPrinter);
    // A page that cannot be started.
    printer.failAtNewPage = 2;
    printer.BeginDoc();
    EXPECT_THROW(gp.Print(), EPrinter);
    printer.Abort();
    // Page 1 came from BeginDoc and page 2 from the first NewPage; the second NewPage, needed for
    // row 2, failed.
    EXPECT_EQ(printer.pages.size(), 2u);
    // A cell that cannot be drawn.
    printer.failAtNewPage = 0;
    // Row 1 stands on page 2, so the exception strikes in mid-document, with page 1 already drawn.
    gp.OnDrawCell = [](int32_t, int32_t row, const QRect&) {
        if (row == 1) throw Exception(QStringLiteral("画像が読込まれていません"));
    };
    printer.BeginDoc();
    EXPECT_THROW(gp.Print(), Exception);
    printer.Abort();
    // The canvas is given up on the failure path as well as after a normal print.
    EXPECT_EQ(gp.PageCanvas(), nullptr);
    // No printer: 0 dots per inch.
    printer.dpiY = 0;
    QImage page;
    // The preview depends on the printer's resolution too, so it fails even with no document open.
    EXPECT_THROW(gp.DrawPage(page, 1), EPrinter);
    printer.BeginDoc();
    EXPECT_THROW(gp.Print(), EPrinter);
}

TEST_F(GridPrinterTest, ALargeGridGetsAllThePagesItNeeds) {
    grid.SetColCount(150);
    grid.SetDefaultColWidth(100);
    grid.SetRowCount(2500);
    grid.SetDefaultRowHeight(100);
    // 150 dots hold one cell of 100 but not two, which makes 150 x 2500 = 375000 pages, more than
    // 16 bits can count. Only the last one is drawn.
    printer.printable = QSize(150, 150);
    gp.CalcPages();
    EXPECT_EQ(gp.ColPages(), 150);
    EXPECT_EQ(gp.RowPages(), 2500);
    EXPECT_EQ(gp.RowStart(2500), 2499);
    std::vector<std::pair<int32_t, int32_t>> cells;
    gp.OnDrawCell = [&](int32_t c, int32_t r, const QRect&) { cells.emplace_back(c, r); };
    QImage page;
    gp.DrawPage(page, gp.PageCount());
    EXPECT_EQ(cells, (std::vector<std::pair<int32_t, int32_t>>{{149, 2499}}));
}

TEST_F(GridPrinterTest, DrawPageDrawsThePrinterPageAtScreenResolution) {
    grid.SetColCount(2);
    Rows({100, 100});
    printer.dpiX = 2 * grid.logicalDpiX();
    printer.dpiY = 2 * grid.logicalDpiY();
    printer.printable = QSize(1000, 1400);
    gp.SetLeftMargin(10);
    gp.SetTopMargin(10);
    gp.OnDrawCell = [&](int32_t c, int32_t r, const QRect& rect) {
        if (c == r) gp.PageCanvas()->fillRect(rect, Qt::black);
    };
    QImage page;
    gp.DrawPage(page, 1);
    ASSERT_EQ(page.size(), QSize(500, 700));
    EXPECT_EQ(gp.PageRect(), QRect(0, 0, 500, 700));
    // The margin is truncated in printer dots and then halved: on a 96 dpi screen 75.59 becomes
    // 75, then 37. The probes outside the grid keep off its edges, because a frame may reach one
    // pixel past the 200 of the cells.
    const int left = int(10 / 25.4 * printer.dpiX) / 2, top = int(10 / 25.4 * printer.dpiY) / 2;
    EXPECT_EQ(page.pixelColor(left + 50, top + 50), QColor(Qt::black));    // cell (0, 0)
    EXPECT_EQ(page.pixelColor(left + 150, top + 150), QColor(Qt::black));  // cell (1, 1)
    EXPECT_EQ(page.pixelColor(left + 150, top + 50), QColor(Qt::white));   // cell (1, 0): not drawn
    EXPECT_EQ(page.pixelColor(left - 2, top - 2), QColor(Qt::white));      // margin
    EXPECT_EQ(page.pixelColor(left + 201, top + 201), QColor(Qt::white));  // past the grid

    gp.SetScreenRatioX(2000);
    gp.DrawPage(page, 1);
    EXPECT_EQ(page.size(), QSize(1000, 700));
    // Margin and cells both widen: cell (0, 0) now spans 200 pixels from 2 * left. Had only the
    // margin widened, this point would fall into the white cell (1, 0).
    EXPECT_EQ(page.pixelColor(2 * left + 150, top + 50), QColor(Qt::black));
}

TEST_F(GridPrinterTest, AFontSizedInScreenPixelsKeepsItsPointSizeOnThePage) {
    Rows({100});
    QFont font = grid.font();
    font.setPixelSize(24);
    grid.setFont(font);
    // On a 96 dpi screen, for example, 24 x 72 / 96 = 18 points.
    const int points = qRound(24 * 72.0 / grid.logicalDpiY());
    std::vector<int> sizes;
    gp.OnDrawCell = [&](int32_t, int32_t, const QRect&) { sizes.push_back(gp.PageCanvas()->font().pointSize()); };
    printer.dpiY = 4 * grid.logicalDpiY();
    PrintDocument();
    QImage page;
    gp.SetScreenRatioY(2000);
    gp.DrawPage(page, 1);
    // The print at four times the resolution keeps the point size, while the preview at ratio 2000
    // doubles it: 18 and 36 in the example.
    EXPECT_EQ(sizes, (std::vector<int>{points, 2 * points}));
}

// A real print through the system printer into a PDF file, read back as pictures.
TEST(GridPrinterPdf, PrintedPagesShowTheCells) {
    // Declared first, so it is destroyed after the printer that writes into it.
    TestFolder folder;
    QtPrinter printer;
    printer.SetOutputFileName(folder.FilePath("grid.pdf"));
    SetPrinter(&printer);
    StringGrid grid;
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetColCount(3);
    grid.SetRowCount(40);
    grid.SetDefaultColWidth(100);
    grid.SetDefaultRowHeight(100);
    ZVStrGridPrt1 gp;
    gp.SetTargetGrid(&grid);
    // page holds the row page, which equals the PDF page number only while there is a single
    // column page.
    struct Cell {
        int32_t page, col, row;
        QRect rect;
    };
    std::vector<Cell> cells;
    gp.OnDrawCell = [&](int32_t c, int32_t r, const QRect& rect) {
        // Cells whose column and row add up to an even number are dark.
        if ((c + r) % 2 == 0) gp.PageCanvas()->fillRect(rect.adjusted(10, 10, -10, -10), Qt::black);
        cells.push_back({gp.RowPage(), c, r, rect});
    };
    printer.BeginDoc();
    gp.Print();
    printer.EndDoc();
    // Unset before the first ASSERT, which may return early, so that no pointer to the local
    // printer stays behind.
    SetPrinter(nullptr);
    ASSERT_GT(gp.RowPages(), 1);
    EXPECT_EQ(gp.ColPages(), 1);
    EXPECT_EQ(cells.size(), 120u);

    constexpr int Dpi = 40;
    const std::vector<QImage> pages = RenderPdfPages(folder.FilePath("grid.pdf"), Dpi);
    ASSERT_EQ(int(pages.size()), gp.PageCount());
    const QPoint offset = printer.PrintingOffset();
    for (const Cell& cell : cells) {
        // Cell rectangles are relative to the printing area but the PDF picture starts at the
        // paper's corner, so the offset is added. Multiplying before dividing leaves the rounding
        // to the end. DpiX serves both axes, which presumes equal resolutions.
        const QPoint centre = (offset + cell.rect.center()) * Dpi / printer.DpiX();
        const QImage& page = pages.at(cell.page - 1);
        ASSERT_TRUE(page.rect().contains(centre));
        // The wide gap between the two limits leaves room for smoothing in the rendered picture.
        const int grey = qGray(page.pixel(centre));
        if ((cell.col + cell.row) % 2 == 0)
            EXPECT_LT(grey, 64) << cell.col << "," << cell.row;
        else
            EXPECT_GT(grey, 192) << cell.col << "," << cell.row;
    }
}

}  // namespace
