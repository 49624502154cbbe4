// The image grid's arithmetic and layout changes, and the layout picker.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "display/widgets/CGridFormatCtrl.h"
#include "display/widgets/CGridSplitter.h"

namespace {

using Edges = CGridSplitter::CellEdges;

// Three columns over 301 pixels: boundaries at 100 and 200, a one-pixel bar gives m = 0, so inner
// right edges are boundary - 1 (99, 199) and the last column takes the leftover pixel up to 301.
TEST(GridSplitter, ThreeColumnsOf301WithOnePixelBars) {
    const auto cells = CGridSplitter::ComputeCells(301, 100, 1, 3, true, 1);
    EXPECT_EQ(cells, (std::vector<Edges>{{0, 0, 99, 100}, {100, 0, 199, 100}, {200, 0, 301, 100}}));
}

TEST(GridSplitter, WideBarsMoveInnerEdgesByHalfTheBar) {
    // Bar 3: m = 1; inner left/top edges +1, inner right/bottom edges + 1 - 3.
    const auto cells = CGridSplitter::ComputeCells(100, 100, 2, 2, true, 3);
    // The boundary is 50: 50 + 1 - 3 = 48 ends the first cell, 50 + 1 = 51 starts the last, and
    // the outer edges stay at 0 and 100.
    EXPECT_EQ(cells[0], (Edges{0, 0, 48, 48}));
    EXPECT_EQ(cells[3], (Edges{51, 51, 100, 100}));
    // With the bars flag off the width 3 is ignored and the last cell starts exactly on the
    // boundary.
    const auto plain = CGridSplitter::ComputeCells(100, 100, 2, 2, false, 3);
    EXPECT_EQ(plain[3], (Edges{50, 50, 100, 100}));
}

// Fills every cell with a plain QWidget; the 200 by 200 size gives the cells room before any
// layout change.
struct CGridWithPanes {
    CGridWithPanes(int rows, int columns) : grid(nullptr, rows, columns, CGridSplitter::kBars, 1) {
        grid.resize(200, 200);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                grid.CreateView(r, c, [](QWidget* parent) { return new QWidget(parent); });
    }
    CGridSplitter grid;
};

// The spy starts after SetActivePane, so it counts only the three panes the shrink deletes; the
// active one moves to (0, 0) and stays active.
TEST(GridSplitter, ActivePaneComesFirstWhenTheLayoutShrinks) {
    CGridWithPanes g(2, 2);
    QWidget* active = g.grid.GetView(1, 0);
    g.grid.SetActivePane(1, 0);
    QSignalSpy deleted(&g.grid, &CGridSplitter::paneDeleted);
    g.grid.SetLayout(1, 1, CGridSplitter::kRowMajor, true, true);
    EXPECT_EQ(g.grid.GetView(0, 0), active);
    EXPECT_EQ(g.grid.GetActivePane(), active);
    EXPECT_EQ(deleted.count(), 3);
}

// Nothing calls CreateView for the new cells, so they hold no view.
TEST(GridSplitter, GrowingKeepsThePaneAndLeavesNewCellsEmpty) {
    CGridWithPanes g(1, 1);
    QWidget* pane = g.grid.GetView(0, 0);
    g.grid.SetLayout(2, 2, CGridSplitter::kRowMajor, true, true);
    EXPECT_EQ(g.grid.GetView(0, 0), pane);
    EXPECT_EQ(g.grid.GetView(0, 1), nullptr);
    EXPECT_EQ(g.grid.GetView(1, 1), nullptr);
}

// Left and Right walk the cells in row order across row ends, Up and Down in column order across
// column ends; at the first or last cell nothing moves.
TEST(GridSplitter, ArrowKeysWalkRowsAndColumnsAndStopAtTheEnds) {
    CGridWithPanes g(2, 3);
    struct Step {
        int key;
        int fromRow, fromColumn, toRow, toColumn;
    };
    const Step steps[] = {
        {Qt::Key_Right, 0, 2, 1, 0}, // next row's first cell
        {Qt::Key_Right, 1, 2, 1, 2}, // last cell: nothing
        {Qt::Key_Left, 1, 0, 0, 2},  // previous row's last cell
        {Qt::Key_Left, 0, 0, 0, 0},  // first cell: nothing
        {Qt::Key_Down, 1, 0, 0, 1},  // next column's first row
        {Qt::Key_Up, 0, 1, 1, 0},    // previous column's last row
    };
    // Each step sets its own starting pane, so the steps do not depend on one another.
    for (const Step& step : steps) {
        g.grid.SetActivePane(step.fromRow, step.fromColumn);
        QKeyEvent key(QEvent::KeyPress, step.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&g.grid, &key);
        int row = -1;
        int column = -1;
        g.grid.GetActivePane(&row, &column);
        EXPECT_EQ(row, step.toRow) << step.key << " from " << step.fromRow << "," << step.fromColumn;
        EXPECT_EQ(column, step.toColumn) << step.key << " from " << step.fromRow << "," << step.fromColumn;
    }
}

// Four rows by five columns on a 32-pixel pitch with 30-pixel cells: 5 * 32 + 5 = 165 wide, 4 * 32
// + 31 = 159 tall. Entry 7 is row 1, column 2, at (64, 32); the last entry is a 158 by 24 band
// below the rows.
TEST(GridFormatCtrl, GeometryOfFourByFive) {
    CGridFormatCtrl picker(10, 10);
    picker.Show(4, 5, 212, QPoint(10, 10));
    EXPECT_EQ(picker.size(), QSize(5 * 32 + 5, 4 * 32 + 31));
    EXPECT_EQ(picker.cells()[7].rect, QRect(64, 32, 30, 30));
    EXPECT_EQ(picker.cells().back().rect, QRect(QPoint(0, 128), QPoint(157, 151)));
    EXPECT_EQ(picker.LabelText(), QString());
}

TEST(GridFormatCtrl, PointingHighlightsTheBlockAndReleasingReportsIt) {
    CGridFormatCtrl picker(10, 10);
    picker.Show(4, 5, 212, QPoint(10, 10));
    QSignalSpy chosen(&picker, &CGridFormatCtrl::layoutChosen);
    // Row 1, column 2 (0-based): a 2 x 3 block.
    QTest::mouseMove(&picker, QPoint(2 * 32 + 15, 1 * 32 + 15));
    // Only the first 20 entries are the four by five cells, so the band after them is left out.
    int highlighted = 0;
    for (int i = 0; i < 20; ++i)
        highlighted += picker.cells()[static_cast<std::size_t>(i)].highlighted;
    // (79, 47) lies in row 1, column 2, so rows 0 to 1 and columns 0 to 2 light up: 2 * 3 = 6
    // cells.
    EXPECT_EQ(highlighted, 6);
    EXPECT_EQ(picker.LabelText(), QStringLiteral(" 2 X 3"));
    QTest::mouseRelease(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(2 * 32 + 15, 1 * 32 + 15));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 2);
    EXPECT_EQ(chosen[0][1].toInt(), 3);
    EXPECT_FALSE(picker.isVisible());
}

// Each move points 5 pixels below the last row with the left button held; the first adds one row,
// and twelve would add twelve but rows stop at 10. x = 20 keeps the columns at 5.
TEST(GridFormatCtrl, DraggingBelowGrowsByRowsUpToTheMaximum) {
    CGridFormatCtrl picker(10, 10);
    picker.Show(4, 5, 212, QPoint(10, 10));
    for (int i = 0; i < 12; ++i) {
        const QPoint below(20, picker.rows() * 32 + 5);
        QMouseEvent move(QEvent::MouseMove, QPointF(below), QPointF(picker.mapToGlobal(below)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &move);
        if (i == 0) {
            EXPECT_EQ(picker.rows(), 5);
        }
    }
    EXPECT_EQ(picker.rows(), 10);
    EXPECT_EQ(picker.columns(), 5);
    EXPECT_EQ(picker.size(), CGridFormatCtrl::SizeFor(10, 5));
}

} // namespace
