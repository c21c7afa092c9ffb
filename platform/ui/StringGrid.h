#pragma once
// An owner-drawn grid of text cells that scrolls by whole cells.
// Cells are rendered into a backing image outside painting; a paint only copies that image,
// so a cell handler may wait for data without blocking a paint.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFlags>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

enum class GridDrawState : unsigned { Selected = 1, Focused = 2, Fixed = 4 };
Q_DECLARE_FLAGS(GridDrawStates, GridDrawState)
Q_DECLARE_OPERATORS_FOR_FLAGS(GridDrawStates)

enum class ScrollStyle { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

// A block of cells, edges included.
struct GridRect {
    int32_t Left, Top, Right, Bottom;
};

class StringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    using DrawCellEvent = std::function<void(StringGrid* sender, int32_t col, int32_t row, const QRect& rect, GridDrawStates state)>;
    using SelectCellEvent = std::function<void(StringGrid* sender, int32_t col, int32_t row, bool& canSelect)>;
    using MouseEvent = std::function<void(StringGrid* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    // The handler may set key to 0 to keep the grid from acting on it (key: a Qt::Key code).
    using KeyEvent = std::function<void(StringGrid* sender, int& key, Qt::KeyboardModifiers shift)>;

    explicit StringGrid(QWidget* parent = nullptr);

    int32_t ColCount() const { return colCount_; }
    void SetColCount(int32_t count);
    int32_t RowCount() const { return rowCount_; }
    void SetRowCount(int32_t count);
    // Changing a fixed count moves the current cell and the scrolling back to the first scrollable cell.
    int32_t FixedCols() const { return fixedCols_; }
    void SetFixedCols(int32_t count);
    int32_t FixedRows() const { return fixedRows_; }
    void SetFixedRows(int32_t count);

    // Setting a default size gives it to every column (row).
    int32_t DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int32_t width);
    int32_t DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int32_t height);
    int32_t ColWidths(int32_t col) const;
    void SetColWidths(int32_t col, int32_t width);
    int32_t RowHeights(int32_t row) const;
    void SetRowHeights(int32_t row, int32_t height);

    // The gap after every cell, shown in the grid's colour like the area past the last cell.
    int32_t GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int32_t width);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    // When on, the grid fills each cell, writes its text and marks the selected and focused cell
    // before OnDrawCell; when off, OnDrawCell alone draws and a cell it skips keeps what it showed.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool on);
    ScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(ScrollStyle style);

    // First scrollable column and row shown.
    int32_t LeftCol() const { return leftCol_; }
    void SetLeftCol(int32_t col);
    int32_t TopRow() const { return topRow_; }
    void SetTopRow(int32_t row);
    // Scrollable columns (rows) shown whole from LeftCol (TopRow); a cut-off trailing grid line counts as whole.
    int32_t VisibleColCount() const;
    int32_t VisibleRowCount() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // The current cell.
    int32_t Col() const { return col_; }
    int32_t Row() const { return row_; }
    GridRect Selection() const { return {col_, row_, col_, row_}; }

    QString Cells(int32_t col, int32_t row) const;
    void SetCells(int32_t col, int32_t row, const QString& text);

    // The cell under a client point; -1 for a coordinate past the cells. A grid line belongs to the cell before it.
    void MouseToCell(int x, int y, int32_t& col, int32_t& row) const;
    // The cell's rectangle in client coordinates, empty when the cell is not shown.
    QRect CellRect(int32_t col, int32_t row) const;

    // The backing image's painter; valid only inside OnDrawCell.
    QPainter* Canvas() const { return canvas_; }
    const QImage& BackingImage() const { return backing_; }

    // Renders every shown cell into the backing image now and schedules a paint.
    void Render();
    // Asks for a render of every shown cell (of one cell) from the event loop.
    void Invalidate();
    void InvalidateCell(int32_t col, int32_t row);

    DrawCellEvent OnDrawCell;
    SelectCellEvent OnSelectCell;
    MouseEvent OnMouseDown;
    KeyEvent OnKeyDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // One cell shown along an axis: its index, start and size in client pixels.
    struct Span {
        int32_t index;
        int start;
        int size;
    };
    static quint64 Key(int32_t col, int32_t row);
    int32_t Size(bool across, int32_t index) const;
    int FixedExtent(bool across) const;
    // The cells shown along one axis, fixed ones first.
    std::vector<Span> Shown(bool across) const;
    int32_t FullyVisible(bool across) const;
    // The first scrollable cell that shows `last` whole at the far edge.
    int32_t FirstToShow(bool across, int32_t last) const;
    int32_t MaxFirst(bool across) const;
    void SetFirst(bool across, int32_t first);
    void Relayout();
    void UpdateScrollBars();
    QSize BackingLimit() const;
    void ScheduleRender();
    // Draws what was asked for since the last render.
    void RenderPending();
    void DrawCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect);
    void MoveCurrent(int32_t col, int32_t row);
    void ScrollIntoView(int32_t col, int32_t row);

    int32_t colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int32_t defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
    std::vector<int32_t> colWidths_, rowHeights_;
    QHash<quint64, QString> cells_;
    QColor color_{Qt::white};
    bool defaultDrawing_ = true;
    ScrollStyle scrollBars_ = ScrollStyle::Both;
    int32_t leftCol_ = 1, topRow_ = 1, col_ = 1, row_ = 1;

    QImage backing_;
    QPainter* canvas_ = nullptr;
    bool layoutDirty_ = true;          // the next render starts from an empty image
    bool renderAll_ = true;
    std::vector<std::pair<int32_t, int32_t>> dirtyCells_;
    bool renderScheduled_ = false;
    bool rendering_ = false;
    bool syncingBars_ = false;
};
