/*
 * Shows the scout image a CPixraDoc references for one slot, with scout line segments and a plane
 * letter drawn over it. The view registers with the document when built and removes itself when
 * destroyed. The document's updates reach OnUpdate, which recomputes the stored points through
 * ComputeLines and schedules a repaint. paintEvent has Render make an off-screen picture at the
 * device pixel ratio; Draw lets a CCellRenderer draw the image, then adds the segments and the
 * label.
 */
#include "display/widgets/CPixraScoutView.h"

#include <QPaintEvent>
#include <QPainter>

#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/ScoutLines.h"
#include "display/overlay/OverlayFonts.h"
#include "display/render/CCellRenderer.h"
#include "display/widgets/CPixraView.h"

CPixraScoutView::CPixraScoutView(CPixraDoc& document, int slot, QWidget* parent)
    : QWidget(parent), m_document(document), m_slot(slot), m_font(OverlayFont("Verdana", 13)) {
    // The object name carries the slot number: slot 2 gives "scout2".
    setObjectName(QStringLiteral("scout%1").arg(slot));
    // Every pixel is painted from the off-screen picture; nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    m_document.AddView(this);
}

CPixraScoutView::~CPixraScoutView() {
    m_document.RemoveView(this);
}

CSeriesImage* CPixraScoutView::GetScoutEntry() const {
    return m_document.GetReferencedImage(m_slot);
}

// Takes the current image state of the first CPixraView among the document's views that reports
// itself active, or null when none does; the cast skips every other kind of view.
const CImageState* CPixraScoutView::ActiveImageState() const {
    for (CDocumentView* view : m_document.Views()) {
        const auto* imageView = dynamic_cast<const CPixraView*>(view);
        if (imageView != nullptr && imageView->isActive())
            return imageView->GetCurrentImageState();
    }
    return nullptr;
}

// Empty when there is no entry or its plane has no scout plane class, and then Draw draws no
// label.
QString CPixraScoutView::PlaneLabel() const {
    const CSeriesImage* entry = GetScoutEntry();
    if (entry == nullptr)
        return {};
    const auto planeClass = ScoutPlaneClass(entry->state().plane());
    if (!planeClass)
        return {};
    return QString::fromLatin1(PlaneLetter(*planeClass, entry->state().speciesText()));
}

QSize CPixraScoutView::DeviceSize(qreal dpr) const {
    return CCellRenderer::DeviceCellSize(size(), dpr);
}

// Both lists are cleared first, so a missing entry leaves no old segments behind.
void CPixraScoutView::ComputeLines() {
    m_linePoints.clear();
    m_highlighted.clear();
    CSeriesImage* entry = GetScoutEntry();
    if (entry == nullptr)
        return;
    const QSize device = DeviceSize(devicePixelRatioF());
    // The entry is fitted to the cell's device size before the lines are computed, so the points
    // match the picture as it will be shown. An empty size skips the fit.
    if (device.width() > 0 && device.height() > 0)
        entry->state().FitToCell(device.width(), device.height());
    CScoutLines lines = ComputeScoutViewLines(entry->state(), m_document.images(), ActiveImageState());
    m_linePoints = std::move(lines.linePoints);
    m_highlighted = std::move(lines.highlighted);
}

void CPixraScoutView::OnUpdate(CDocumentView*, UpdateHint hint) {
    // Only the count of files read says nothing about what the lines show.
    if (hint == UpdateHint::LoadProgress)
        return;
    ComputeLines();
    update();
}

void CPixraScoutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The fit and the points depend on the cell size, so they are recomputed for the new size when
    // there is an entry to show.
    if (GetScoutEntry() != nullptr && width() > 0 && height() > 0)
        ComputeLines();
}

void CPixraScoutView::paintEvent(QPaintEvent*) {
    const QImage picture = Render(devicePixelRatioF());
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
}

QImage CPixraScoutView::Render(qreal dpr) {
    QImage picture(DeviceSize(dpr), QImage::Format_RGB32);
    // A zero device size gives a null picture, which is returned unpainted.
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(dpr);
    picture.fill(backColour);
    QPainter painter(&picture);
    Draw(painter, dpr);
    return picture;
}

void CPixraScoutView::Draw(QPainter& painter, qreal dpr) {
    CSeriesImage* entry = GetScoutEntry();
    // A scout shows its bitmap, the segments and the plane letter only: the
    // localiser's own measurements and clip belong to its image, not to the plan.
    CCellRenderer renderer;
    renderer.SetAnnotations(nullptr);
    if (entry == nullptr) {
        renderer.DrawCell(painter, rect(), nullptr);
        return;
    }
    CImageState& state = entry->state();
    renderer.DrawCell(painter, rect(), &state);
    const QPoint origin = CCellRenderer::CentringOffset(state.GetBitmap(), DeviceSize(dpr));

    // The segments in device pixels, offset by the displayed picture's top-left.
    painter.save();
    // Scaling by 1/dpr lets the segments use the device-pixel points of m_linePoints on the scaled
    // picture.
    painter.setWorldTransform(QTransform::fromScale(1.0 / dpr, 1.0 / dpr));
    const auto drawSegment = [&](std::size_t first) {
        const CPoint a = m_linePoints[first];
        const CPoint b = m_linePoints[first + 1];
        painter.drawLine(QPoint(a.x, a.y) + origin, QPoint(b.x, b.y) + origin);
    };
    // m_highlighted names the first point of a pair. An index below zero, or one on the last
    // point, is ignored.
    std::vector<bool> isHighlighted(m_linePoints.size(), false);
    for (const int index : m_highlighted)
        if (index >= 0 && static_cast<std::size_t>(index) + 1 < m_linePoints.size())
            isHighlighted[static_cast<std::size_t>(index)] = true;
    // Pen width 0 gives one-pixel cosmetic lines. Highlighted segments are drawn last, so they lie
    // on top where they cross others.
    painter.setPen(QPen(segmentColour, 0));
    for (std::size_t i = 0; i + 1 < m_linePoints.size(); i += 2)
        if (!isHighlighted[i])
            drawSegment(i);
    painter.setPen(QPen(lineColour, 0));
    for (std::size_t i = 0; i + 1 < m_linePoints.size(); i += 2)
        if (isHighlighted[i])
            drawSegment(i);
    painter.restore();

    const QString label = PlaneLabel();
    if (!label.isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(lineColour);
        painter.setBackgroundMode(Qt::TransparentMode);
        // The label's corner is the picture's origin, turned back from device to logical pixels.
        const QPointF topLeft = QPointF(origin) / dpr;
        painter.drawText(QRectF(topLeft, QSizeF(width(), height())), Qt::AlignLeft | Qt::AlignTop, label);
    }
}
