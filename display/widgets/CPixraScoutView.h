#pragma once
// One scout slot of a series window: shows the document's referenced (localiser) image
// of its slot, fitted to the view, with a line segment wherever an image of the series
// cuts the localiser's plane, dark red, and the segment of the image in the active cell
// yellow, and the letter of the localiser's plane (T, S, C or D) at its top-left
// corner. A slot without a referenced image stays black. The view listens to the
// document: activating a cell, browsing, loading and reordering recompute the lines.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <vector>

#include "display/CDocumentView.h"
#include "pixels/Rect.h"

class CImageState;
class CPixraDoc;
class CSeriesImage;

class CPixraScoutView final : public QWidget, public CDocumentView {
    Q_OBJECT
public:
    static inline const QColor backColour{0, 0, 0};
    static inline const QColor lineColour{255, 255, 0};
    static inline const QColor segmentColour{128, 0, 0};

    CPixraScoutView(CPixraDoc& document, int slot, QWidget* parent = nullptr);
    ~CPixraScoutView() override;

    int slot() const { return m_slot; }
    CPixraDoc& GetDocument() const { return m_document; }
    // The localiser shown, or none.
    CSeriesImage* GetScoutEntry() const;
    // The state of the image in the active cell of the document's views, or none.
    const CImageState* ActiveImageState() const;

    // Cell points of the segments, two per segment, and the indices of the first points
    // of the highlighted ones (device pixels of the view, before the centring offset).
    const std::vector<CPoint>& linePoints() const { return m_linePoints; }
    const std::vector<int>& highlighted() const { return m_highlighted; }
    // The plane letter drawn, or none when there is no localiser or it has no plane.
    QString PlaneLabel() const;

    // Fits the localiser to the view's size and computes the segments again.
    void ComputeLines();
    // What the view paints, at the view's size and `dpr`.
    QImage Render(qreal dpr = 1.0);

    void OnUpdate(CDocumentView* sender, UpdateHint hint) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw(QPainter& painter, qreal dpr);
    QSize DeviceSize(qreal dpr) const;

    CPixraDoc& m_document;
    const int m_slot;
    QFont m_font;
    std::vector<CPoint> m_linePoints;
    std::vector<int> m_highlighted;
};
