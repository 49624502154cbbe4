#pragma once
// Browsing a series across the cells of its window: which image each cell shows after a
// browsing key, which cell becomes the active one, and when nothing can move (the window
// beeps then). The window hands in what its cells show and applies the answer to its views.

#include <optional>
#include <vector>

// The eight browsing operations.
enum class BrowseOp { Right, Down, PageDown, End, Left, Up, PageUp, Home };

// A cell of the window's grid.
struct CGridCell {
    int row = 0;
    int column = 0;

    bool operator==(const CGridCell&) const = default;
};

// What a browsing operation does to the window.
struct CBrowseResult {
    // False when nothing can move: the cells and the active cell stay, the window beeps.
    bool moved = false;
    // The cells were filled anew: what follows the active view updates.
    bool refilled = false;
    // The image of every cell afterwards, row by row; CBrowseModel::kEmpty for a cell without
    // a view. A cell that had a view and is empty now loses it; an empty cell given an image
    // gets a view of it.
    std::vector<int> cells;
    // The cell the window makes the active one (an empty cell leaves none active) ...
    std::optional<CGridCell> activate;
    // ... after a refill only when its active view went with it.
    bool activateIfNoneActive = false;
    // The active cell afterwards; none when no cell is active.
    std::optional<CGridCell> active;
};

class CBrowseModel final {
public:
    static constexpr int kEmpty = -1;

    // A grid of `rows` x `columns` cells over a series of `imageCount` images. `cells` holds
    // the image of every cell, row by row (kEmpty for a cell without a view); `active` is the
    // active cell, none when no cell is active.
    CBrowseModel(int rows, int columns, int imageCount, std::vector<int> cells,
                 std::optional<CGridCell> active);

    [[nodiscard]] CBrowseResult Browse(BrowseOp op) const;

private:
    int Index(CGridCell cell) const { return cell.row * m_columns + cell.column; }
    CGridCell CellOf(int index) const { return {index / m_columns, index % m_columns}; }
    // The image of a cell; kEmpty for an empty one.
    int ImageAt(int row, int column) const;
    bool HasView(int row, int column) const { return ImageAt(row, column) != kEmpty; }
    // Nothing changes; `moved` tells whether the key still counts as done.
    CBrowseResult Unchanged(bool moved) const;
    CBrowseResult Activate(CGridCell cell) const;
    // One step of the active cell in reading order, onto a cell with a view only.
    CBrowseResult Step(CGridCell from, int step) const;
    CBrowseResult RefillForward(int first, BrowseOp op) const;
    CBrowseResult RefillBackward(int first, BrowseOp op) const;
    // The active cell after a refill and its activation.
    void Settle(CBrowseResult& result) const;

    int m_rows;
    int m_columns;
    int m_imageCount;
    std::vector<int> m_cells;
    std::optional<CGridCell> m_active;
};
