#pragma once
// The drop-down layout picker: a popup of cells in which the user points at the
// bottom-right cell of the layout wanted. Pointing highlights that cell and every cell
// above and to the left of it; dragging with the button held past the right or bottom
// edge grows the picker by a column or a row (up to the maximum); releasing over a
// cell reports the rows and columns chosen and hides the picker.

#include <QRect>
#include <QWidget>

#include <vector>

class CGridFormatCtrl final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellPitch = 32;
    static constexpr int kCellSide = 30;
    static constexpr int kLabelHeight = 24;
    // No growing within these distances of the screen's right and bottom edges.
    static constexpr int kScreenMarginX = 64;
    static constexpr int kScreenMarginY = 96;

    struct CCellInfo {
        QRect rect;
        bool highlighted = false;
    };

    CGridFormatCtrl(int maxRows, int maxColumns, QWidget* owner = nullptr);

    // Opens the picker with `rows` x `columns` cells at `globalTopLeft`.
    void Show(int rows, int columns, int identifier, QPoint globalTopLeft);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int identifier() const { return m_identifier; }
    // The last highlighted cell's index (row-major), -1 for none.
    int lastHighlighted() const { return m_lastHighlighted; }
    const std::vector<CCellInfo>& cells() const { return m_cells; }
    // The label strip's text: empty with nothing highlighted, else " rows X columns".
    QString LabelText() const;
    // The picker's size for a number of cells.
    static QSize SizeFor(int rows, int columns);

signals:
    // The choice (notification code 1).
    void layoutChosen(int rows, int columns);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildCells();
    void Highlight(QPoint point);
    // Grows by a column or a row when a drag passes the edges; true when it grew.
    bool Grow(QPoint point, QPoint global);

    int m_rows = 4;
    int m_columns = 5;
    const int m_maxRows;
    const int m_maxColumns;
    int m_identifier = 0;
    std::vector<CCellInfo> m_cells; // one per cell, then the label strip
    int m_lastHighlighted = -1;
};
