/*
 * Lays child widgets (panes) out in a grid of rows and columns and tracks which pane is active.
 * m_panes holds one guarded pointer per cell in row-major order, null for an empty cell.
 * m_cellRects, filled by RecalcLayout from ComputeCells, holds the matching rectangles, and Place
 * and RecalcLayout move panes into them. Attach, detach, move and delete change m_panes and then
 * may relayout and repaint. SetLayout and the rotations take the pane list in row- or column-major
 * order and write it back, and the arrow keys move the active cell through Step.
 */
#include "display/widgets/CGridSplitter.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// The counts are raised to at least one, so Index and the divisions by the counts never see zero.
// m_panes is sized from the raised counts, which works because they are declared before it.
// StrongFocus lets the grid receive the arrow keys.
CGridSplitter::CGridSplitter(QWidget* parent, int rows, int columns, int styleFlags, int barWidth)
    : QWidget(parent), m_rowCount(std::max(rows, 1)), m_columnCount(std::max(columns, 1)),
      m_styleFlags(styleFlags), m_barWidth(barWidth),
      m_panes(static_cast<std::size_t>(m_rowCount * m_columnCount)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    RecalcLayout();
}

CGridSplitter::~CGridSplitter() = default;

QWidget* CGridSplitter::GetView(int row, int column) const {
    if (!Valid(row, column))
        return nullptr;
    return m_panes[static_cast<std::size_t>(Index(row, column))];
}

// A linear search; the row-major index converts back as i / columns and i % columns, so index 5 in
// a 3-column grid is row 1, column 2. Null is rejected first, since it would otherwise match an
// empty cell.
bool CGridSplitter::CellOf(const QWidget* pane, int& row, int& column) const {
    if (!pane)
        return false;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i] == pane) {
            row = static_cast<int>(i) / m_columnCount;
            column = static_cast<int>(i) % m_columnCount;
            return true;
        }
    }
    return false;
}

// Callers pass the index of a cell they have already checked with Valid. The geometry is set only
// when m_cellRects already covers the index; otherwise the next RecalcLayout sets it.
void CGridSplitter::Place(QWidget* pane, int index) {
    m_panes[static_cast<std::size_t>(index)] = pane;
    if (pane && index < static_cast<int>(m_cellRects.size()))
        pane->setGeometry(m_cellRects[static_cast<std::size_t>(index)]);
}

bool CGridSplitter::CreateView(int row, int column, const std::function<QWidget*(QWidget* parent)>& make) {
    // The cell is checked before make runs, so nothing is built for a cell that is taken.
    if (!Valid(row, column) || GetView(row, column))
        return false;
    QWidget* pane = make(this);
    if (!pane)
        return false;
    // The pane is attached without redraw, so only Place sets its geometry.
    return AttachWindow(row, column, pane, false);
}

bool CGridSplitter::AttachWindow(int row, int column, QWidget* window, bool redraw) {
    if (!window || !Valid(row, column) || GetView(row, column))
        return false;
    // The window is reparented only when it belongs to another parent. A grid with no active pane
    // makes the attached window active, which also gives it focus.
    if (window->parentWidget() != this)
        window->setParent(this);
    Place(window, Index(row, column));
    window->show();
    if (!m_active)
        SetActiveView(window);
    if (redraw)
        RecalcLayoutAndRepaint();
    return true;
}

QWidget* CGridSplitter::DetachWindow(QWidget* window, QWidget* newParent, bool redraw) {
    int row = 0;
    int column = 0;
    if (!CellOf(window, row, column))
        return nullptr;
    return DetachPane(row, column, newParent, redraw);
}

// The cell is emptied and the active pointer cleared before reparenting, so the grid keeps no
// reference to the pane. Unlike DeleteView, no other pane is made active and paneDeleted is not
// emitted.
QWidget* CGridSplitter::DetachPane(int row, int column, QWidget* newParent, bool redraw) {
    QWidget* pane = GetView(row, column);
    if (!pane)
        return nullptr;
    m_panes[static_cast<std::size_t>(Index(row, column))] = nullptr;
    if (m_active == pane)
        m_active = nullptr;
    pane->hide();
    pane->setParent(newParent);
    if (redraw)
        RecalcLayoutAndRepaint();
    return pane;
}

void CGridSplitter::DeleteView(int row, int column, bool redraw) {
    QWidget* pane = GetView(row, column);
    if (!pane)
        return;
    // A new active pane is chosen only when redraw is set; otherwise the grid is left with none.
    if (m_active == pane) {
        m_active = nullptr;
        if (redraw) {
            for (const auto& other : m_panes) {
                if (other && other != pane) {
                    SetActiveView(other);
                    break;
                }
            }
        }
    }
    m_panes[static_cast<std::size_t>(Index(row, column))] = nullptr;
    // paneDeleted is emitted while the pane still exists and before it is hidden.
    emit paneDeleted(pane);
    pane->hide();
    // Later: the pane may be handling the key or command that deletes it.
    pane->deleteLater();
    if (redraw)
        RecalcLayoutAndRepaint();
}

void CGridSplitter::DeleteView(QWidget* pane, bool redraw) {
    int row = 0;
    int column = 0;
    if (CellOf(pane, row, column))
        DeleteView(row, column, redraw);
}

// m_active is a QPointer, so a deleted pane reads as null. The stored pane is used only while it
// is still in a cell.
QWidget* CGridSplitter::GetActivePane(int* row, int* column) const {
    int r = 0;
    int c = 0;
    QWidget* pane = m_active;
    if (!pane || !CellOf(pane, r, c)) {
        // Else the window with the keyboard focus, when it is a pane.
        pane = focusWidget();
        // Walking up to the grid's direct child means focus inside a widget nested in a pane still
        // finds that pane.
        while (pane && pane->parentWidget() != this)
            pane = pane->parentWidget();
        if (!pane || !CellOf(pane, r, c))
            return nullptr;
    }
    if (row)
        *row = r;
    if (column)
        *column = c;
    return pane;
}

// A non-null widget that is not a pane is ignored; null is accepted and clears the active pane.
// Focus is set even when the pane was already active, but the signal fires only on a change.
void CGridSplitter::SetActiveView(QWidget* pane, bool takeFocus) {
    if (pane) {
        int row = 0;
        int column = 0;
        if (!CellOf(pane, row, column))
            return;
    }
    const bool changed = m_active != pane;
    m_active = pane;
    if (pane && takeFocus)
        pane->setFocus(Qt::OtherFocusReason);
    if (changed)
        emit activePaneChanged(pane);
}

void CGridSplitter::SetActivePane(int row, int column, bool takeFocus) {
    SetActiveView(GetView(row, column), takeFocus);
}

// Left and Right walk row-major order and wrap across rows: in a 2 by 3 grid, Right from (0, 2) is
// (1, 0). Up and Down walk column-major order: with 2 rows, Up from (0, 1) is index 1*2+0 = 2, and
// index 1 is row 1, column 0. Only the first and the last cell stop a step.
bool CGridSplitter::Step(int direction, int& row, int& column) const {
    const int last = m_rowCount * m_columnCount - 1;
    switch (direction) {
    case Left: {
        const int i = Index(row, column);
        if (i == 0)
            return false;
        row = (i - 1) / m_columnCount;
        column = (i - 1) % m_columnCount;
        return true;
    }
    case Right: {
        const int i = Index(row, column);
        if (i == last)
            return false;
        row = (i + 1) / m_columnCount;
        column = (i + 1) % m_columnCount;
        return true;
    }
    case Up: {
        // Column-major: the last row's cell of the previous column after the top.
        const int i = column * m_rowCount + row;
        if (i == 0)
            return false;
        row = (i - 1) % m_rowCount;
        column = (i - 1) / m_rowCount;
        return true;
    }
    case Down: {
        const int i = column * m_rowCount + row;
        if (i == last)
            return false;
        row = (i + 1) % m_rowCount;
        column = (i + 1) / m_rowCount;
        return true;
    }
    default:
        return false;
    }
}

void CGridSplitter::MoveActivePane(int direction) {
    int row = 0;
    int column = 0;
    if (!GetActivePane(&row, &column))
        return;
    // A step onto an empty cell does nothing; the step does not go on to the next filled cell.
    if (Step(direction, row, column) && GetView(row, column))
        SetActivePane(row, column);
}

// The move goes only into a valid, empty cell. The source is cleared before Place, so the pane
// never fills two cells, and the active pane stays as it was.
bool CGridSplitter::MovePane(int fromRow, int fromColumn, int toRow, int toColumn, bool redraw) {
    QWidget* pane = GetView(fromRow, fromColumn);
    if (!pane || !Valid(toRow, toColumn) || GetView(toRow, toColumn))
        return false;
    m_panes[static_cast<std::size_t>(Index(fromRow, fromColumn))] = nullptr;
    Place(pane, Index(toRow, toColumn));
    if (redraw)
        RecalcLayoutAndRepaint();
    return true;
}

// Empty cells add nulls, so the list has one entry per cell and the gaps keep their places when
// the list is written back.
std::vector<QWidget*> CGridSplitter::Listed(int order) const {
    std::vector<QWidget*> list;
    if (order == kColumnMajor) {
        for (int c = 0; c < m_columnCount; ++c)
            for (int r = 0; r < m_rowCount; ++r)
                list.push_back(GetView(r, c));
    } else {
        for (const auto& pane : m_panes)
            list.push_back(pane);
    }
    return list;
}

bool CGridSplitter::SetLayout(int rows, int columns, int order, bool redraw, bool keepActiveFirst) {
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    // An unchanged size returns at once, even with keepActiveFirst, so the active pane is not
    // moved then.
    if (rows == m_rowCount && columns == m_columnCount)
        return true;
    std::vector<QWidget*> listed = Listed(order);
    std::vector<QWidget*> dropped;
    int activeRow = 0;
    int activeColumn = 0;
    // The entries before the active pane's row-major index are cut from the front and dropped.
    // Example: in a row-major 2 by 2 grid with the active pane at (1, 0), p is 2, so two entries
    // go and the active pane lands in cell 0.
    if (keepActiveFirst && GetActivePane(&activeRow, &activeColumn)) {
        const auto p = static_cast<std::size_t>(activeRow * m_columnCount + activeColumn);
        if (p != 0 && p < listed.size()) {
            dropped.assign(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(p));
            listed.erase(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(p));
        }
    }
    m_rowCount = rows;
    m_columnCount = columns;
    m_panes.assign(static_cast<std::size_t>(rows * columns), nullptr);
    // The rest fill the new cells in row-major order, whatever `order` is; entries beyond the new
    // cell count are dropped. Shrinking 3 by 3 to 2 by 2 keeps four entries and drops five, and
    // the nulls among them are skipped below.
    const std::size_t placed = std::min(listed.size(), m_panes.size());
    for (std::size_t i = 0; i < placed; ++i)
        m_panes[i] = listed[i];
    dropped.insert(dropped.end(), listed.begin() + static_cast<std::ptrdiff_t>(placed), listed.end());
    // The kept panes get their new cells before the dropped ones are hidden, signalled through
    // paneDeleted and deleted later.
    RecalcLayout();
    for (QWidget* pane : dropped) {
        if (!pane)
            continue;
        if (m_active == pane)
            m_active = nullptr;
        emit paneDeleted(pane);
        pane->hide();
        pane->deleteLater();
    }
    if (redraw)
        RecalcLayoutAndRepaint();
    return true;
}

void CGridSplitter::RotateForward(int order, bool redraw) {
    // The list includes nulls, so empty cells rotate along with the panes.
    std::vector<QWidget*> list = Listed(order);
    if (list.empty())
        return;
    // Every pane one cell back; the first goes to the last cell.
    std::rotate(list.begin(), list.begin() + 1, list.end());
    std::size_t i = 0;
    // Writing back in the same order the list was read makes the rotation follow that order:
    // column-major in a 2 by 2 grid moves the pane at (1, 0) to (0, 0).
    if (order == kColumnMajor) {
        for (int c = 0; c < m_columnCount; ++c)
            for (int r = 0; r < m_rowCount; ++r)
                m_panes[static_cast<std::size_t>(Index(r, c))] = list[i++];
    } else {
        for (auto& pane : m_panes)
            pane = list[i++];
    }
    if (redraw)
        RecalcLayoutAndRepaint();
    else
        RecalcLayout();
}

void CGridSplitter::RotateBackward(int order, bool redraw) {
    // Backward is forward taken (cells - 1) times.
    const int cells = m_rowCount * m_columnCount;
    // Each pass runs with redraw false, so at most one repaint follows. A one-cell grid makes no
    // pass.
    for (int i = 0; i + 1 < cells; ++i)
        RotateForward(order, false);
    if (redraw)
        RecalcLayoutAndRepaint();
}

// Edges are truncated multiples of a fractional cell size, so neighbours share an edge, and the
// last row and column are forced out to the full size. With bars, each inner edge is pulled in to
// leave barWidth between cells. Example: width 100, 3 columns, bar 4: raw edges are 0, 33, 66, 100
// and m is 2, so the columns become 0–31, 35–64 and 68–100, with bars 31–35 and 64–68.
std::vector<CGridSplitter::CellEdges> CGridSplitter::ComputeCells(int width, int height, int rows,
                                                                  int columns, bool bars, int barWidth) {
    std::vector<CellEdges> cells;
    const double cw = static_cast<double>(width) / columns;
    const double ch = static_cast<double>(height) / rows;
    const int m = barWidth / 2;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            CellEdges e{static_cast<int>(j * cw), static_cast<int>(i * ch), static_cast<int>((j + 1) * cw),
                        static_cast<int>((i + 1) * ch)};
            if (j == columns - 1)
                e.right = width;
            if (i == rows - 1)
                e.bottom = height;
            if (bars) {
                if (e.left != 0)
                    e.left += m;
                if (e.top != 0)
                    e.top += m;
                if (e.right != width)
                    e.right = e.right + m - barWidth;
                if (e.bottom != height)
                    e.bottom = e.bottom + m - barWidth;
            }
            cells.push_back(e);
        }
    }
    return cells;
}

void CGridSplitter::RecalcLayout() {
    const bool bars = (m_styleFlags & kBars) != 0;
    const auto cells = ComputeCells(width(), height(), m_rowCount, m_columnCount, bars, m_barWidth);
    m_cellRects.clear();
    for (const CellEdges& e : cells)
        m_cellRects.emplace_back(QPoint(e.left, e.top), QPoint(e.right - 1, e.bottom - 1));
    m_rowBars.clear();
    m_columnBars.clear();
    // Row bars are measured on the first column's cells, and column bars on the first row's cells.
    // Each bar spans the whole widget, from one cell's exclusive edge to the top or left of the
    // next cell.
    if (bars) {
        for (int i = 0; i + 1 < m_rowCount; ++i) {
            const CellEdges& above = cells[static_cast<std::size_t>(i * m_columnCount)];
            const CellEdges& below = cells[static_cast<std::size_t>((i + 1) * m_columnCount)];
            m_rowBars.emplace_back(QPoint(0, above.bottom), QPoint(width() - 1, below.top - 1));
        }
        for (int j = 0; j + 1 < m_columnCount; ++j) {
            const CellEdges& left = cells[static_cast<std::size_t>(j)];
            const CellEdges& right = cells[static_cast<std::size_t>(j + 1)];
            m_columnBars.emplace_back(QPoint(left.right, 0), QPoint(right.left - 1, height() - 1));
        }
    }
    // Every pane in a cell gets that cell's rectangle, so panes follow any change of size or
    // layout.
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i])
            m_panes[i]->setGeometry(m_cellRects[i]);
}

void CGridSplitter::RecalcLayoutAndRepaint() {
    RecalcLayout();
    update();
}

void CGridSplitter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The resize changes only the geometry, so a relayout is all that is needed here.
    RecalcLayout();
}

void CGridSplitter::DrawBar(QPainter& painter, const QRect& rect) const {
    if (rect.isEmpty())
        return;
    // A 1-pixel bar is plain black. A wider bar is a button-coloured fill with light top and left
    // edges and dark bottom and right edges, which gives a raised look.
    if (m_barWidth == 1) {
        painter.fillRect(rect, Qt::black);
        return;
    }
    const QPalette& p = palette();
    painter.fillRect(rect, p.color(QPalette::Button));
    painter.setPen(p.color(QPalette::Light));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(p.color(QPalette::Dark));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

void CGridSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Empty cells are black; cells with panes are the panes' own.
    for (std::size_t i = 0; i < m_panes.size() && i < m_cellRects.size(); ++i)
        if (!m_panes[i])
            painter.fillRect(m_cellRects[i], Qt::black);
    for (const QRect& bar : m_rowBars)
        DrawBar(painter, bar);
    for (const QRect& bar : m_columnBars)
        DrawBar(painter, bar);
}

// The arrow keys move the active cell. Every other key goes on to QWidget's handling.
void CGridSplitter::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        MoveActivePane(Left);
        break;
    case Qt::Key_Right:
        MoveActivePane(Right);
        break;
    case Qt::Key_Up:
        MoveActivePane(Up);
        break;
    case Qt::Key_Down:
        MoveActivePane(Down);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
