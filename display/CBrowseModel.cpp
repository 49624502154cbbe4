#include "display/CBrowseModel.h"

#include <algorithm>
#include <utility>

CBrowseModel::CBrowseModel(int rows, int columns, int imageCount, std::vector<int> cells,
                           std::optional<CGridCell> active)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, 1)), m_imageCount(imageCount),
      m_cells(std::move(cells)), m_active(active) {
    m_cells.resize(static_cast<std::size_t>(m_rows * m_columns), kEmpty);
}

int CBrowseModel::ImageAt(int row, int column) const {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return kEmpty;
    return m_cells[static_cast<std::size_t>(Index({row, column}))];
}

CBrowseResult CBrowseModel::Unchanged(bool moved) const {
    CBrowseResult result;
    result.moved = moved;
    result.cells = m_cells;
    result.active = m_active;
    return result;
}

CBrowseResult CBrowseModel::Activate(CGridCell cell) const {
    CBrowseResult result = Unchanged(true);
    result.activate = cell;
    Settle(result);
    return result;
}

CBrowseResult CBrowseModel::Step(CGridCell from, int step) const {
    const CGridCell to = CellOf(Index(from) + step);
    // A step onto an empty cell leaves the active cell where it is; the key still counts.
    return HasView(to.row, to.column) ? Activate(to) : Unchanged(true);
}

void CBrowseModel::Settle(CBrowseResult& result) const {
    const auto holdsView = [&](CGridCell cell) {
        return result.cells[static_cast<std::size_t>(Index(cell))] != kEmpty;
    };
    if (result.active && !holdsView(*result.active))
        result.active.reset();
    if (result.activate && !(result.activateIfNoneActive && result.active))
        result.active = holdsView(*result.activate) ? result.activate : std::nullopt;
}

CBrowseResult CBrowseModel::Browse(BrowseOp op) const {
    const int n = m_imageCount;
    if (!m_active) {
        // Nothing active yet: the first key activates the top-left cell.
        if (n == 0 || !HasView(0, 0))
            return Unchanged(false);
        return Activate({0, 0});
    }
    const auto [ar, ac] = *m_active;
    const int a = ImageAt(ar, ac);
    const int last = ImageAt(m_rows - 1, m_columns - 1);
    const bool lastBeforeEnd = last >= 0 && last < n - 1;
    switch (op) {
    case BrowseOp::Right:
        if (a < 0 || a >= n - 1)
            return Unchanged(false);
        if (ar != m_rows - 1 || ac != m_columns - 1)
            return Step(*m_active, +1);
        return RefillForward(ImageAt(0, 0) + 1, op);
    case BrowseOp::Down:
        if (ar < m_rows - 1) {
            if (!HasView(ar + 1, ac))
                return Unchanged(false);
            return Activate({ar + 1, ac});
        }
        if (!lastBeforeEnd)
            return Unchanged(false);
        return RefillForward(m_rows == 1 ? ImageAt(0, m_columns - 1) + 1 : ImageAt(1, 0), op);
    case BrowseOp::PageDown:
        if (!lastBeforeEnd)
            return Unchanged(false);
        return RefillForward(last + 1, op);
    case BrowseOp::End: {
        if (lastBeforeEnd)
            return RefillForward(std::max(n - m_rows * m_columns, 0), op);
        if (a >= n - 1)
            return Unchanged(false);
        // The last image is on this page: its cell becomes the active one.
        const int position = n - 1 - ImageAt(0, 0);
        if (ImageAt(0, 0) < 0 || position < 0 || position >= m_rows * m_columns ||
            !HasView(position / m_columns, position % m_columns))
            return Unchanged(false);
        return Activate(CellOf(position));
    }
    case BrowseOp::Left:
        if (a <= 0)
            return Unchanged(false);
        if (ar != 0 || ac != 0)
            return Step(*m_active, -1);
        return RefillBackward(a - 1, op);
    case BrowseOp::Up: {
        if (ar > 0)
            return Activate({ar - 1, ac});
        const int f = ImageAt(0, 0);
        if (f <= 0)
            return Unchanged(false);
        return RefillBackward(std::max(f - m_columns, 0), op);
    }
    case BrowseOp::PageUp: {
        const int f = ImageAt(0, 0);
        if (f <= 0)
            return Unchanged(false);
        return RefillBackward(std::max(f - m_rows * m_columns, 0), op);
    }
    case BrowseOp::Home:
        if (ImageAt(0, 0) > 0)
            return RefillBackward(0, op);
        if (!HasView(0, 0) || *m_active == CGridCell{0, 0})
            return Unchanged(false);
        return Activate({0, 0});
    }
    return Unchanged(false);
}

// The cells show `first`, `first` + 1, ... in reading order; an empty cell stays empty but
// counts. Past the last image the cells lose their views, except under Right, which leaves
// the rest as it is.
CBrowseResult CBrowseModel::RefillForward(int first, BrowseOp op) const {
    CBrowseResult result = Unchanged(true);
    result.refilled = true;
    int image = first;
    for (int& cell : result.cells) {
        if (image <= m_imageCount - 1) {
            if (cell != kEmpty)
                cell = image;
            ++image;
        } else if (op == BrowseOp::Right) {
            break;
        } else {
            cell = kEmpty;
        }
    }
    if (op == BrowseOp::Down || op == BrowseOp::PageDown) {
        // When the active view went, the row the images came into, or the first cell.
        result.activate = op == BrowseOp::Down ? CGridCell{m_rows - 1, 0} : CGridCell{0, 0};
        result.activateIfNoneActive = true;
    } else if (op == BrowseOp::End) {
        result.activate = CGridCell{m_rows - 1, m_columns - 1};
    }
    Settle(result);
    return result;
}

// The cells show `first`, `first` + 1, ... in reading order; an empty cell gets a view. The
// fill stops after the first new view under Left, else after a new view of the last image.
CBrowseResult CBrowseModel::RefillBackward(int first, BrowseOp op) const {
    CBrowseResult result = Unchanged(true);
    result.refilled = true;
    int image = first;
    for (int& cell : result.cells) {
        const bool created = cell == kEmpty;
        cell = image;
        if (created && (op == BrowseOp::Left || image >= m_imageCount - 1))
            break;
        ++image;
    }
    if (op == BrowseOp::Home)
        result.activate = CGridCell{0, 0};
    Settle(result);
    return result;
}
