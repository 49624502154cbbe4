// Browsing across the cells of a series window, without a window: the images the cells show
// afterwards, the active cell and the beep, for every browsing operation.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "display/CBrowseModel.h"

void PrintTo(const CGridCell& cell, std::ostream* os) {
    *os << "(" << cell.row << ", " << cell.column << ")";
}

namespace {

constexpr int E = CBrowseModel::kEmpty;
const std::optional<CGridCell> kNone;

std::optional<CGridCell> At(int row, int column) {
    return CGridCell{row, column};
}

// What an operation does: beeps (nothing changes), moves only the active cell, or fills
// the cells anew.
enum class Outcome { Beeps, Moves, Refills };

struct BrowseCase {
    const char* name;
    int images, rows, columns;
    std::vector<int> cells;
    std::optional<CGridCell> active;
    BrowseOp op;
    Outcome outcome;
    std::vector<int> cellsAfter;
    std::optional<CGridCell> activeAfter;
};

using enum BrowseOp;
using enum Outcome;

// clang-format off
const BrowseCase kBrowseCases[] = {
    // One cell over three images.
    {"OneByOneRightOnLast", 3, 1, 1, {2}, At(0, 0), Right, Beeps, {2}, At(0, 0)},
    {"OneByOneLeftOnFirst", 3, 1, 1, {0}, At(0, 0), Left, Beeps, {0}, At(0, 0)},
    {"OneByOneHomeOnFirst", 3, 1, 1, {0}, At(0, 0), Home, Beeps, {0}, At(0, 0)},
    {"OneByOneEndOnLast", 3, 1, 1, {2}, At(0, 0), End, Beeps, {2}, At(0, 0)},
    {"OneByOneRight", 3, 1, 1, {0}, At(0, 0), Right, Refills, {1}, At(0, 0)},
    {"OneByOneEnd", 3, 1, 1, {0}, At(0, 0), End, Refills, {2}, At(0, 0)},
    {"OneByOneHome", 3, 1, 1, {2}, At(0, 0), Home, Refills, {0}, At(0, 0)},
    // Two by two over six images.
    {"TwoByTwoRightInLastCellShifts", 6, 2, 2, {0, 1, 2, 3}, At(1, 1), Right, Refills,
     {1, 2, 3, 4}, At(1, 1)},
    {"TwoByTwoRightMovesTheActiveCell", 6, 2, 2, {0, 1, 2, 3}, At(0, 1), Right, Moves,
     {0, 1, 2, 3}, At(1, 0)},
    {"TwoByTwoPageDownLeavesEmptyCells", 6, 2, 2, {0, 1, 2, 3}, At(0, 0), PageDown, Refills, {4, 5, E, E},
     At(0, 0)},
    {"TwoByTwoPageUpFromTwoStartsAtZero", 6, 2, 2, {2, 3, 4, 5}, At(0, 0), PageUp, Refills, {0, 1, 2, 3},
     At(0, 0)},
    {"TwoByTwoDownInLastRowShiftsARow", 6, 2, 2, {0, 1, 2, 3}, At(1, 0), Down, Refills,
     {2, 3, 4, 5}, At(1, 0)},
    {"TwoByTwoUpInFirstRowShiftsBack", 6, 2, 2, {2, 3, 4, 5}, At(0, 1), Up, Refills, {0, 1, 2, 3}, At(0, 1)},
    {"TwoByTwoEndFillsTheLastCells", 6, 2, 2, {0, 1, 2, 3}, At(0, 0), End, Refills, {2, 3, 4, 5}, At(1, 1)},
    {"TwoByTwoLeftInFirstCellShiftsBack", 6, 2, 2, {1, 2, 3, 4}, At(0, 0), Left, Refills, {0, 1, 2, 3},
     At(0, 0)},
    {"TwoByTwoHomeActivatesTheFirstCell", 6, 2, 2, {0, 1, 2, 3}, At(1, 1), Home, Moves,
     {0, 1, 2, 3}, At(0, 0)},
    {"TwoByTwoPageUpAtZeroBeeps", 6, 2, 2, {0, 1, 2, 3}, At(1, 1), PageUp, Beeps, {0, 1, 2, 3}, At(1, 1)},
    // Moves within the grid; onto an empty cell nothing moves.
    {"DownWithinTheGrid", 6, 2, 2, {0, 1, 2, 3}, At(0, 1), Down, Moves, {0, 1, 2, 3}, At(1, 1)},
    {"DownOntoAnEmptyCellBeeps", 3, 2, 2, {0, 1, 2, E}, At(0, 1), Down, Beeps, {0, 1, 2, E}, At(0, 1)},
    {"UpWithinTheGrid", 6, 2, 2, {0, 1, 2, 3}, At(1, 1), Up, Moves, {0, 1, 2, 3}, At(0, 1)},
    {"LeftWithinTheGrid", 6, 2, 2, {0, 1, 2, 3}, At(1, 0), Left, Moves, {0, 1, 2, 3}, At(0, 1)},
    // One row: Down shifts by the row, past the image of the last cell.
    {"OneRowDownShiftsPastTheLastCell", 5, 1, 3, {0, 1, 2}, At(0, 1), Down, Refills, {3, 4, E}, At(0, 1)},
    // The active view goes with the refill: the row the images came into, or the first cell.
    {"DownThatTakesTheActiveViewActivatesTheLastRow", 5, 2, 2, {0, 1, 2, 3}, At(1, 1), Down, Refills,
     {2, 3, 4, E}, At(1, 0)},
    {"PageDownThatTakesTheActiveViewActivatesTheFirstCell", 5, 2, 2, {0, 1, 2, 3}, At(1, 1), PageDown,
     Refills, {4, E, E, E}, At(0, 0)},
    {"PageDownKeepsAnActiveViewThatStays", 6, 2, 2, {0, 1, 2, 3}, At(0, 1), PageDown, Refills, {4, 5, E, E},
     At(0, 1)},
    // End with the last image on the page: its cell becomes the active one.
    {"EndOnThePageActivatesTheLastImage", 3, 2, 2, {0, 1, 2, E}, At(0, 0), End, Moves,
     {0, 1, 2, E}, At(1, 0)},
    {"EndOnTheLastPageActivatesTheLastCell", 6, 2, 2, {2, 3, 4, 5}, At(0, 0), End, Moves, {2, 3, 4, 5},
     At(1, 1)},
    // Going back fills empty cells: Left makes one view, the others make views up to the last image.
    {"LeftMakesOneView", 10, 3, 3, {9, E, E, E, E, E, E, E, E}, At(0, 0), Left, Refills,
     {8, 9, E, E, E, E, E, E, E}, At(0, 0)},
    {"LeftMakesOnlyOneView", 10, 2, 2, {5, E, E, E}, At(0, 0), Left, Refills, {4, 5, E, E}, At(0, 0)},
    {"UpMakesViewsUpToTheLastImage", 6, 2, 2, {4, 5, E, E}, At(0, 1), Up, Refills, {2, 3, 4, 5}, At(0, 1)},
    {"PageUpMakesViewsUpToTheLastImage", 5, 2, 3, {4, E, E, E, E, E}, At(0, 0), PageUp, Refills,
     {0, 1, 2, 3, 4, E}, At(0, 0)},
    {"HomeMakesViewsUpToTheLastImage", 3, 2, 2, {2, E, E, E}, At(0, 0), Home, Refills,
     {0, 1, 2, E}, At(0, 0)},
    // No active cell yet: any key activates the top-left cell.
    {"NoActiveCellTheKeyActivatesTheFirst", 6, 2, 2, {2, 3, 4, 5}, kNone, PageDown, Moves, {2, 3, 4, 5},
     At(0, 0)},
    {"NoActiveCellAndNoImageBeeps", 0, 1, 1, {E}, kNone, Home, Beeps, {E}, kNone},
};
// clang-format on

void PrintTo(const BrowseCase& c, std::ostream* os) {
    *os << c.name;
}

class BrowseModel : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseModel, FollowsTheRefillRules) {
    const BrowseCase& c = GetParam();
    const CBrowseResult result = CBrowseModel(c.rows, c.columns, c.images, c.cells, c.active).Browse(c.op);
    EXPECT_EQ(result.moved, c.outcome != Outcome::Beeps);
    EXPECT_EQ(result.refilled, c.outcome == Outcome::Refills);
    EXPECT_EQ(result.cells, c.cellsAfter);
    EXPECT_EQ(result.active, c.activeAfter);
    if (c.outcome == Outcome::Beeps) {
        EXPECT_FALSE(result.activate.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowseModel, ::testing::ValuesIn(kBrowseCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The window may still find an active view (through the keyboard focus) where the model sees
// none: a Down or Page Down names the cell to activate, and only for when none is active.
TEST(BrowseModelActivation, AfterARefillOnlyWhenTheActiveViewWent) {
    const CBrowseResult pageDown =
        CBrowseModel(2, 2, 6, {0, 1, 2, 3}, CGridCell{0, 1}).Browse(BrowseOp::PageDown);
    EXPECT_EQ(pageDown.activate, (CGridCell{0, 0}));
    EXPECT_TRUE(pageDown.activateIfNoneActive);
    const CBrowseResult down = CBrowseModel(2, 2, 5, {0, 1, 2, 3}, CGridCell{1, 1}).Browse(BrowseOp::Down);
    EXPECT_EQ(down.activate, (CGridCell{1, 0}));
    EXPECT_TRUE(down.activateIfNoneActive);
    // End and Home activate their cell whatever was active.
    const CBrowseResult end = CBrowseModel(2, 2, 6, {0, 1, 2, 3}, CGridCell{0, 0}).Browse(BrowseOp::End);
    EXPECT_EQ(end.activate, (CGridCell{1, 1}));
    EXPECT_FALSE(end.activateIfNoneActive);
    const CBrowseResult home = CBrowseModel(2, 2, 6, {1, 2, 3, 4}, CGridCell{1, 1}).Browse(BrowseOp::Home);
    EXPECT_EQ(home.activate, (CGridCell{0, 0}));
    EXPECT_FALSE(home.activateIfNoneActive);
    // A refill that moves no cell names none.
    const CBrowseResult right = CBrowseModel(2, 2, 6, {0, 1, 2, 3}, CGridCell{1, 1}).Browse(BrowseOp::Right);
    EXPECT_FALSE(right.activate.has_value());
}

} // namespace
