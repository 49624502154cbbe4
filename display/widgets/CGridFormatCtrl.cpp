/*
 * A popup picker in which the user sweeps out a block of rows by columns of cells. Show clamps the
 * starting size. BuildCells lays out one rectangle per cell and then a label strip. The mouse
 * handlers feed Highlight, which marks every cell up to and left of the hovered one and keeps its
 * row-major index in m_lastHighlighted. A drag with the left button held calls Grow first, the
 * release turns m_lastHighlighted into the emitted size, and paintEvent draws from m_cells alone.
 */
#include "display/widgets/CGridFormatCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "display/overlay/OverlayFonts.h"

// As a Qt::Popup the widget gets the clicks made outside it. Mouse tracking makes mouseMoveEvent
// fire with no button held, so hovering alone moves the highlight. WA_OpaquePaintEvent matches
// paintEvent, which fills every pixel.
CGridFormatCtrl::CGridFormatCtrl(int maxRows, int maxColumns, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_maxRows(maxRows), m_maxColumns(maxColumns) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

// Each cell takes one pitch, plus fixed borders; the extra 31 in height holds the 24-pixel label
// strip and a margin. Example: 4 rows by 5 columns gives 5*32+5 = 165 wide and 4*32+31 = 159 high.
QSize CGridFormatCtrl::SizeFor(int rows, int columns) {
    return {columns * kCellPitch + 5, rows * kCellPitch + 31};
}

// The clamp keeps at least one cell and at most the maxima, so the divisions by m_columns in the
// other methods see zero only if a maximum is below one.
void CGridFormatCtrl::Show(int rows, int columns, int identifier, QPoint globalTopLeft) {
    m_rows = std::clamp(rows, 1, m_maxRows);
    m_columns = std::clamp(columns, 1, m_maxColumns);
    m_identifier = identifier;
    m_lastHighlighted = -1;
    BuildCells();
    setFixedSize(SizeFor(m_rows, m_columns));
    move(globalTopLeft);
    show();
}

// Cells are 30 pixels square on a 32-pixel pitch, which leaves a 2-pixel gap, and cell (i, j)
// starts at (32j, 32i). The strip is pushed last, so m_cells.back() is the strip and the first
// rows*columns entries are the cells in row-major order.
void CGridFormatCtrl::BuildCells() {
    std::vector<CCellInfo> cells;
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < m_columns; ++j)
            cells.push_back({QRect(j * kCellPitch, i * kCellPitch, kCellSide, kCellSide), false});
    // The label strip below the cells.
    cells.push_back({QRect(QPoint(0, m_rows * kCellPitch),
                           QPoint(m_columns * kCellPitch - 2 - 1, m_rows * kCellPitch + kLabelHeight - 1)),
                     false});
    // A new vector makes any old highlight index meaningless, so it is reset with it.
    m_cells = std::move(cells);
    m_lastHighlighted = -1;
}

// Row and column come from the row-major index: with 5 columns, index 7 gives row 2 and column 3,
// shown as " 2 X 3".
QString CGridFormatCtrl::LabelText() const {
    if (m_lastHighlighted < 0)
        return {};
    // "%s %d X %d" with an empty string resource in front.
    return QStringLiteral(" %1 X %2")
        .arg(m_lastHighlighted / m_columns + 1)
        .arg(m_lastHighlighted % m_columns + 1);
}

void CGridFormatCtrl::Highlight(QPoint point) {
    int hit = -1;
    for (int i = 0; i < m_rows * m_columns; ++i) {
        // Each hit area reaches 2 pixels past its cell, which covers the 2-pixel gaps. Where two
        // areas overlap, the first cell in row-major order wins: pixels 30 and 31 go to cell 0,
        // not to cell 1.
        if (m_cells[static_cast<std::size_t>(i)].rect.adjusted(-2, -2, 2, 2).contains(point)) {
            hit = i;
            break;
        }
    }
    // With no hit, row and column are -1, so the test below is false for every cell and all
    // highlights clear. Example: hit 7 with 5 columns is row 1, column 2 (from zero), which marks
    // a block 2 rows by 3 columns.
    const int hitRow = hit < 0 ? -1 : hit / m_columns;
    const int hitColumn = hit < 0 ? -1 : hit % m_columns;
    for (int i = 0; i < m_rows * m_columns; ++i)
        m_cells[static_cast<std::size_t>(i)].highlighted =
            i / m_columns <= hitRow && i % m_columns <= hitColumn;
    // The repaint happens only when the index changes, not on every move within one cell.
    if (hit != m_lastHighlighted) {
        m_lastHighlighted = hit;
        update();
    }
}

// A column or a row is added only when the pointer is past the last cell, the maximum is not yet
// reached, and the global position is clear of the screen margin. One move event adds at most one
// of each. With no screen the area is 2^20 pixels square, so only the maxima limit growth.
bool CGridFormatCtrl::Grow(QPoint point, QPoint global) {
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    bool grew = false;
    if (point.x() > m_columns * kCellPitch && m_columns < m_maxColumns &&
        global.x() < available.right() + 1 - kScreenMarginX) {
        ++m_columns;
        grew = true;
    }
    if (point.y() > m_rows * kCellPitch && m_rows < m_maxRows &&
        global.y() < available.bottom() + 1 - kScreenMarginY) {
        ++m_rows;
        grew = true;
    }
    if (grew) {
        BuildCells();
        setFixedSize(SizeFor(m_rows, m_columns)); // the top-left corner stays
    }
    return grew;
}

// Grow runs before Highlight so that a cell just added can be hit by the same move.
void CGridFormatCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton)
        Grow(point, event->globalPosition().toPoint());
    Highlight(point);
}

void CGridFormatCtrl::mousePressEvent(QMouseEvent* event) {
    // A press outside the widget's rectangle hides it, which dismisses the popup.
    if (!rect().contains(event->position().toPoint())) {
        hide();
        return;
    }
    Highlight(event->position().toPoint());
}

void CGridFormatCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release over a cell makes a choice; a release on the label strip or in a
    // gap beyond the hit areas leaves the picker open.
    if (event->button() != Qt::LeftButton)
        return;
    Highlight(event->position().toPoint());
    if (m_lastHighlighted < 0)
        return;
    // The size is read before hide, and the signal is emitted after it, so the picker is already
    // hidden when receivers run.
    const int rows = m_lastHighlighted / m_columns + 1;
    const int columns = m_lastHighlighted % m_columns + 1;
    hide();
    emit layoutChosen(rows, columns);
}

void CGridFormatCtrl::paintEvent(QPaintEvent*) {
    // Everything is drawn first into an image sized by the device pixel ratio, then copied in one
    // drawImage call. The painter's scope ends before the copy, so the image is no longer being
    // painted.
    QImage buffer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(devicePixelRatioF());
    {
        QPainter painter(&buffer);
        const QPalette& p = palette();
        painter.fillRect(rect(), p.color(QPalette::Button));
        for (int i = 0; i < m_rows * m_columns; ++i) {
            const CCellInfo& cell = m_cells[static_cast<std::size_t>(i)];
            // A highlighted cell is a solid fill. Any other cell gets a 1-pixel dark frame around
            // a base fill.
            if (cell.highlighted) {
                painter.fillRect(cell.rect, p.color(QPalette::Highlight));
            } else {
                painter.fillRect(cell.rect, p.color(QPalette::Dark));
                painter.fillRect(cell.rect.adjusted(1, 1, -1, -1), p.color(QPalette::Base));
            }
        }
        // The strip's dark top and left edges with light bottom and right edges give it a sunken
        // look.
        const QRect label = m_cells.back().rect;
        painter.setPen(p.color(QPalette::Dark));
        painter.drawLine(label.topLeft(), label.topRight());
        painter.drawLine(label.topLeft(), label.bottomLeft());
        painter.setPen(p.color(QPalette::Light));
        painter.drawLine(label.bottomLeft(), label.bottomRight());
        painter.drawLine(label.topRight(), label.bottomRight());
        painter.setFont(OverlayFont("MS Sans Serif", 12));
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignCenter, LabelText());
    }
    QPainter(this).drawImage(0, 0, buffer);
}
