/*
 * Exercises the grid control: which cells count as visible, how points map to cells, scrolling,
 * selection, and when cells are drawn. Cells are drawn into a backing image by Render() or later
 * from the event loop, and a paint shows that image without calling the cell handler. Many tests
 * therefore change the grid, let the event loop run, and then compare what the handler noted.
 * Selection, the top row and the scroll bar are followed through mouse, key and direct calls.
 */
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <set>

namespace {

// A grid that tells whether a paint is running.
class WatchedGrid : public StringGrid {
public:
    // True only inside the paint below, so a cell handler can tell whether it was called from
    // there.
    bool painting = false;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        painting = true;
        StringGrid::paintEvent(event);
        painting = false;
        ++paints;
    }
};

// 3 columns and 10 rows of 100-pixel cells with 3-pixel grid lines, no fixed cells, in a 330 x 250 client.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a frame and scroll bars the client area equals the widget's size, so the numbers
        // in the tests are client pixels.
        grid.setFrameShape(QFrame::NoFrame);
        grid.SetScrollBars(ScrollStyle::None);
        grid.SetFixedCols(0);
        grid.SetFixedRows(0);
        grid.SetColCount(3);
        grid.SetRowCount(10);
        grid.SetDefaultColWidth(100);
        grid.SetDefaultRowHeight(100);
        grid.SetGridLineWidth(3);
        Resize(330, 250);
        grid.show();
        // Lets the first render and paint finish, so they aren't counted as results of what a test
        // does.
        QApplication::processEvents();
    }
    void Resize(int w, int h) {
        grid.resize(w, h);
        QApplication::processEvents();
    }
    std::pair<int32_t, int32_t> CellAt(int x, int y) const {
        int32_t c, r;
        grid.MouseToCell(x, y, c, r);
        return {c, r};
    }
    // Mouse events go to the viewport, where the scroll area expects them, with coordinates
    // counted from its corner. sendEvent() returns after the handlers have run.
    void Press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), grid.viewport()->mapToGlobal(QPointF(x, y)),
                      Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(grid.viewport(), &e);
    }
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&grid, &e);
    }

    WatchedGrid grid;
};

TEST_F(GridTest, VisibleCountsCountCellsWhoseTrailingLineMayBeCut) {
    struct Case {
        int width, height;
        int32_t cols, rows;
    };
    // Cells start every 103 pixels, so the third ends at 2 * 103 + 100 = 306. At 306 it counts,
    // though its own line is cut off; at 305 one pixel is missing and two remain.
    for (const Case& c : {Case{330, 250, 3, 2}, Case{306, 306, 3, 3}, Case{305, 305, 2, 2}, Case{100, 100, 1, 1},
                          Case{99, 99, 0, 0}}) {
        Resize(c.width, c.height);
        ASSERT_EQ(grid.ClientWidth(), c.width);
        EXPECT_EQ(grid.VisibleColCount(), c.cols) << c.width;
        EXPECT_EQ(grid.VisibleRowCount(), c.rows) << c.height;
    }
}

// A grid larger than the desktop renders only what the desktop can show.
TEST_F(GridTest, TheBackingImageIsBoundedByTheDesktop) {
    const QSize desktop = grid.screen()->virtualSize();
    int drawn = 0;
    grid.OnDrawCell = [&](StringGrid*, int32_t, int32_t, const QRect&, GridDrawStates) { ++drawn; };
    grid.SetColCount(100);
    grid.SetRowCount(100);
    Resize(desktop.width() * 3, desktop.height() * 3);
    // The resize may already have drawn cells; just the render below is to be counted.
    drawn = 0;
    grid.Render();
    const QSize backing = grid.BackingImage().deviceIndependentSize().toSize();
    EXPECT_EQ(backing, desktop);
    // Per direction, the whole steps of 103 pixels plus one cell that is cut off: a desktop 800
    // wide allows 800 / 103 + 1 = 8 columns.
    EXPECT_LE(drawn, (desktop.width() / 103 + 1) * (desktop.height() / 103 + 1));
}

TEST_F(GridTest, MouseToCellGivesGridLinesToTheCellBefore) {
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ(CellAt(0, 0), P(0, 0));
    EXPECT_EQ(CellAt(99, 99), P(0, 0));
    EXPECT_EQ(CellAt(102, 102), P(0, 0));  // on the grid line
    EXPECT_EQ(CellAt(103, 103), P(1, 1));
    EXPECT_EQ(CellAt(240, 240), P(2, 2));  // a row cut off at the bottom
    // The last column with its line ends at 309. The row is still reported, so callers must check
    // both values.
    EXPECT_EQ(CellAt(320, 10), P(-1, 0));  // past the last column
    grid.SetTopRow(5);
    // With row 5 at the top, y = 110 falls in the second row shown.
    EXPECT_EQ(CellAt(10, 110), P(0, 6));
}

TEST_F(GridTest, TopRowScrollsByWholeRowsAndStopsWhenTheLastRowIsShown) {
    grid.SetTopRow(3);
    EXPECT_EQ(grid.TopRow(), 3);
    EXPECT_EQ(grid.CellRect(1, 3), QRect(103, 0, 100, 100));
    // A row scrolled out of view has an empty rectangle, not one with negative coordinates.
    EXPECT_EQ(grid.CellRect(1, 2), QRect());
    EXPECT_EQ(grid.verticalScrollBar()->value(), 3);
    grid.SetTopRow(20);
    // Two whole rows fit, so the highest top row is 10 - 2 = 8.
    EXPECT_EQ(grid.TopRow(), 8);  // rows 8 and 9 fill the client
    EXPECT_EQ(grid.VisibleRowCount(), 2);
    // The scroll bar works both ways: it follows the top row, and moving it moves the grid even
    // while it's hidden.
    grid.verticalScrollBar()->setValue(1);
    EXPECT_EQ(grid.TopRow(), 1);
    grid.SetTopRow(-4);
    EXPECT_EQ(grid.TopRow(), 0);
}

TEST_F(GridTest, FixedCellsStayWhileTheOthersScroll) {
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetTopRow(4);
    EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 100, 100));
    EXPECT_EQ(grid.CellRect(1, 4), QRect(103, 103, 100, 100));
    EXPECT_EQ(CellAt(150, 150), std::make_pair(1, 4));
    // Fixed rows aren't counted. Below the fixed row, row 4 ends at 203, and row 5 would need 306
    // of the 250 pixels.
    EXPECT_EQ(grid.VisibleRowCount(), 1);
}

TEST_F(GridTest, CellsAreDrawnIntoTheBackingImageAndNeverWhilePainting) {
    std::vector<std::tuple<int32_t, int32_t, QRect, GridDrawStates>> drawn;
    bool drawnWhilePainting = false;
    grid.OnDrawCell = [&](StringGrid* sender, int32_t c, int32_t r, const QRect& rect, GridDrawStates state) {
        drawnWhilePainting |= grid.painting;
        drawn.emplace_back(c, r, rect, state);
        sender->Canvas()->fillRect(rect, (c + r) % 2 ? Qt::black : Qt::red);
    };
    grid.Render();
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const auto& [c, r, rect, state] : drawn) {
        cells.insert({c, r});
        EXPECT_EQ(rect, grid.CellRect(c, r));
        // A new grid has cell (0, 0) selected.
        EXPECT_EQ(bool(state & GridDrawState::Selected), c == 0 && r == 0);
        EXPECT_FALSE(state & GridDrawState::Fixed);
    }
    EXPECT_EQ(cells.size(), 9u);  // 3 x 3, the third row cut off
    // Equal counts mean that no cell was drawn twice in one render.
    EXPECT_EQ(cells.size(), drawn.size());

    drawn.clear();
    // grab() forces a paint; the colours below come from the backing image, since the handler
    // isn't called.
    const QImage shown = grid.grab().toImage();
    EXPECT_GT(grid.paints, 0);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(150, 50), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(101, 50), QColor(Qt::white));  // the grid line in the grid's colour

    // A changed cell is drawn again from the event loop, alone.
    grid.SetCells(1, 1, QStringLiteral("1"));
    // The change only asks for a render, so several changes in a row can be served by one.
    EXPECT_TRUE(drawn.empty());
    QApplication::processEvents();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(std::get<0>(drawn[0]), 1);
    EXPECT_EQ(std::get<1>(drawn[0]), 1);

    // Scrolling renders the newly shown rows.
    drawn.clear();
    grid.SetTopRow(7);
    QApplication::processEvents();
    // Rows 7, 8 and 9, three cells each: scrolling draws the whole view again.
    EXPECT_EQ(drawn.size(), 9u);
    EXPECT_EQ(std::get<1>(drawn.front()), 7);
    EXPECT_FALSE(drawnWhilePainting);

    // A cell out of view asked for again draws and paints nothing.
    QApplication::processEvents();  // the scroll's paint
    drawn.clear();
    const int paints = grid.paints;
    grid.InvalidateCell(0, 0);  // scrolled away
    QApplication::processEvents();  // the render
    QApplication::processEvents();  // a paint it would ask for
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(grid.paints, paints);

    // Rows added below the shown ones draw nothing; one that shows is drawn with the rest.
    grid.SetTopRow(0);
    QApplication::processEvents();
    // Going from 10 to 12 rows changes nothing in view. Cutting down to 2 draws 2 x 3 cells, and
    // the third row coming back draws all 9.
    for (const auto& [rows, cellsDrawn] : {std::pair{12, 0u}, std::pair{2, 6u}, std::pair{3, 9u}}) {
        drawn.clear();
        grid.SetRowCount(rows);
        QApplication::processEvents();
        EXPECT_EQ(drawn.size(), cellsDrawn) << rows;
        EXPECT_EQ(grid.RowCount(), rows);
    }
}

TEST_F(GridTest, ClickSelectsBeforeTheMouseHandlerAndCanBeRefused) {
    QStringList events;
    bool allow = true;
    grid.OnSelectCell = [&](StringGrid*, int32_t c, int32_t r, bool& canSelect) {
        events << QStringLiteral("select %1,%2").arg(c).arg(r);
        canSelect = allow;
    };
    grid.OnMouseDown = [&](StringGrid*, Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y) {
        events << QStringLiteral("down %1,%2%3").arg(x).arg(y).arg(shift & Qt::ControlModifier ? " ctrl" : "");
    };
    Press(150, 120, Qt::ControlModifier);
    // By the time the mouse handler runs, the selection is already the new one, so it may rely on
    // Col() and Row().
    EXPECT_EQ(events, QStringList({"select 1,1", "down 150,120 ctrl"}));
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    allow = false;
    Press(250, 10);
    // A refused selection leaves the old cell selected.
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    events.clear();
    Press(320, 10);  // past the cells: no selection, the handler still hears it
    EXPECT_EQ(events, QStringList({"down 320,10"}));
}

TEST_F(GridTest, KeyHandlerCanSwallowKeysAndPageDownMovesByAPage) {
    grid.OnKeyDown = [](StringGrid*, int& key, Qt::KeyboardModifiers) {
        // The key is passed by reference, and setting it to 0 keeps the grid from acting on it.
        if (key == Qt::Key_Down || key == Qt::Key_Right) key = 0;
    };
    std::vector<int32_t> selected;
    grid.OnSelectCell = [&](StringGrid*, int32_t, int32_t r, bool&) { selected.push_back(r); };
    Key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_TRUE(selected.empty());
    Key(Qt::Key_PageDown);
    // A page is the number of whole rows in view, here 2, and the top row moves along.
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.TopRow(), 2);
    // One call for the one move. The handler leaves its last argument alone, which allows the
    // selection.
    EXPECT_EQ(selected, std::vector<int32_t>{2});
    Key(Qt::Key_End);
    // End goes to the last column and stays in the same row.
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Selection().Left, 2);
    EXPECT_EQ(grid.Selection().Bottom, 2);
}

TEST_F(GridTest, CellTextsOutliveCountChangesInsideTheGrid) {
    grid.SetCells(2, 9, QStringLiteral("1"));
    grid.SetCells(0, 1, QStringLiteral("1"));
    grid.SetColCount(5);
    EXPECT_EQ(grid.Cells(2, 9), QStringLiteral("1"));
    // Narrowing the grid drops the texts of the removed columns for good, so widening it again
    // brings back an empty cell. Texts in the columns that stayed are kept.
    grid.SetColCount(2);
    grid.SetColCount(3);
    EXPECT_EQ(grid.Cells(2, 9), QString());
    EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("1"));
    grid.SetCells(7, 1, QStringLiteral("1"));  // outside: ignored
    EXPECT_EQ(grid.Cells(7, 1), QString());
}

}  // namespace
