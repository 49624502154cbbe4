#pragma once
// A window that keeps other windows (its panes) in a grid of rows and columns: it
// lays them out, moves the active cell, and keeps the active pane first when the
// layout changes. The series window fills it with image views; the Scout bar holds
// its scout views in one. Which image a cell shows is not the grid's business.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class CGridSplitter final : public QWidget {
    Q_OBJECT
public:
    // Style flag: bars between the cells are drawn and take space.
    static constexpr int kBars = 1;
    enum Direction { Up = 0, Down = 1, Left = 2, Right = 3 };
    // Orders of SetLayout and the rotations.
    static constexpr int kRowMajor = 0;
    static constexpr int kColumnMajor = 1;

    CGridSplitter(QWidget* parent, int rows, int columns, int styleFlags, int barWidth);
    ~CGridSplitter() override;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    int GetBarWidth() const { return m_barWidth; }
    int styleFlags() const { return m_styleFlags; }

    // The pane of a cell, or none.
    QWidget* GetView(int row, int column) const;
    // The cell of a pane; false when it is not one of the grid's panes.
    bool CellOf(const QWidget* pane, int& row, int& column) const;
    // Makes a pane with `make` (given the grid as parent) in an empty cell; the first
    // pane becomes the active one. False when the cell is taken or nothing was made.
    bool CreateView(int row, int column, const std::function<QWidget*(QWidget* parent)>& make);
    // Puts an existing window into an empty cell.
    bool AttachWindow(int row, int column, QWidget* window, bool redraw);
    // Takes a pane out of the grid, to `newParent`.
    QWidget* DetachWindow(QWidget* window, QWidget* newParent, bool redraw);
    QWidget* DetachPane(int row, int column, QWidget* newParent, bool redraw);
    // Destroys a pane (deleted later, so that the pane may be the one handling the
    // event that deletes it). When it was the active pane and `redraw` is set, the
    // first other pane in row-major order becomes active first.
    void DeleteView(int row, int column, bool redraw);
    void DeleteView(QWidget* pane, bool redraw);

    // The active pane and its cell, or none.
    QWidget* GetActivePane(int* row = nullptr, int* column = nullptr) const;
    // A pane (or none) becomes the active one and takes the keyboard focus, unless
    // `takeFocus` is false (a window that follows another must not take it away).
    void SetActiveView(QWidget* pane, bool takeFocus = true);
    void SetActivePane(int row, int column, bool takeFocus = true);
    // One step of the active cell; nothing when there is none or the step leaves the grid.
    void MoveActivePane(int direction);
    bool MovePane(int fromRow, int fromColumn, int toRow, int toColumn, bool redraw);

    // Changes the layout; true. With `keepActiveFirst`, the active pane goes to the
    // first cell and the panes before it are dropped. Panes without a new cell are
    // destroyed.
    bool SetLayout(int rows, int columns, int order = kRowMajor, bool redraw = true,
                   bool keepActiveFirst = false);
    void RotateForward(int order, bool redraw);
    void RotateBackward(int order, bool redraw);

    // Computes the cell rectangles and moves every pane into its cell.
    void RecalcLayout();
    void RecalcLayoutAndRepaint();
    const std::vector<QRect>& cellRects() const { return m_cellRects; }
    const std::vector<QRect>& rowBars() const { return m_rowBars; }
    const std::vector<QRect>& columnBars() const { return m_columnBars; }
    // The cell rectangle of the grid's arithmetic for a client size (exclusive right
    // and bottom edges, as left, top, right, bottom).
    struct CellEdges {
        int left, top, right, bottom;
        bool operator==(const CellEdges&) const = default;
    };
    static std::vector<CellEdges> ComputeCells(int width, int height, int rows, int columns, bool bars,
                                               int barWidth);

signals:
    void activePaneChanged(QWidget* pane);
    // A pane leaves the grid for good (it is deleted later).
    void paneDeleted(QWidget* pane);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Index(int row, int column) const { return row * m_columnCount + column; }
    bool Valid(int row, int column) const {
        return row >= 0 && column >= 0 && row < m_rowCount && column < m_columnCount;
    }
    void Place(QWidget* pane, int index);
    void DrawBar(class QPainter& painter, const QRect& rect) const;
    // The cell a step from (row, column) leads to; false at the first or last cell.
    bool Step(int direction, int& row, int& column) const;
    std::vector<QWidget*> Listed(int order) const;

    int m_rowCount;
    int m_columnCount;
    int m_styleFlags;
    int m_barWidth;
    std::vector<QPointer<QWidget>> m_panes; // row-major, one per cell
    std::vector<QRect> m_cellRects;
    std::vector<QRect> m_rowBars;
    std::vector<QRect> m_columnBars;
    QPointer<QWidget> m_active;
};
