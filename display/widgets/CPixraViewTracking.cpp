// The image view's measurement, statistics and clip tools: event-driven trackers of
// the annotation managers, fed with every mouse and key event until they end.
#include "annotate/CClipObject.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackText.h"
#include "annotate/overlay/OverlayFonts.h"
#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"

namespace {

std::unique_ptr<CTrackObject> NewObject(MouseMode mode) {
    switch (mode) {
    case MouseMode::Distance:
        return std::make_unique<CTrackLine>();
    case MouseMode::Angle:
        return std::make_unique<CTrackAngle>();
    case MouseMode::Text:
        return std::make_unique<CTrackText>();
    case MouseMode::Arrow:
        return std::make_unique<CTrackArrow>();
    case MouseMode::StatisticRectangle:
        return std::make_unique<CStatisticalRect>();
    case MouseMode::StatisticOval:
        return std::make_unique<CStatisticalOval>();
    case MouseMode::StatisticManual:
        return std::make_unique<CStatisticalManual>();
    default:
        return nullptr; // mode 0: only existing objects are tracked
    }
}

std::unique_ptr<CClipObject> NewClip(MouseMode mode) {
    switch (mode) {
    case MouseMode::ClipRectangle:
        return std::make_unique<CClipRect>();
    case MouseMode::ClipCircle:
        return std::make_unique<CClipOval>(); // the rectangle kind, marked as oval
    case MouseMode::ClipManual:
        return std::make_unique<CClipManual>();
    default:
        return nullptr;
    }
}

} // namespace

QFont CPixraView::AnnotationFont() {
    return OverlayFont("Small Fonts", 12);
}

bool CPixraView::BeginTracking(QPoint point) {
    CImageState* state = GetCurrentImageState();
    if (!state || m_tracker)
        return false;
    const CTrackContext context{*this, AnnotationFont(), size()};
    const CPoint press{point.x(), point.y()};
    const MouseMode mode = GetMouseMode();
    if (auto clip = NewClip(mode)) {
        m_tracker = state->clips().TrackNewClip(press, std::move(clip), context);
        m_trackingClip = true;
    } else {
        m_tracker = state->tracks().TrackNew(press, NewObject(mode), context);
        m_trackingClip = false;
    }
    if (!m_tracker)
        return false;
    update();
    if (m_tracker->Status() != TrackStatus::Tracking)
        EndTracking();
    return true;
}

void CPixraView::FeedTracker(const CTrackEvent& event) {
    if (!m_tracker)
        return;
    (void)m_tracker->Feed(event);
    update();
    if (m_tracker && m_tracker->Status() != TrackStatus::Tracking)
        EndTracking();
}

void CPixraView::EndTracking() {
    std::unique_ptr<CTracker> tracker = std::move(m_tracker);
    if (!tracker)
        return;
    CImageState* state = GetCurrentImageState();
    // A new or changed clip goes to every image; measurements stay with their image.
    if (tracker->Succeeded() && m_trackingClip && state)
        m_document.PropagateState(this, *state, StateMask::kClip, false);
    m_trackingClip = false;
    update();
    StateChanged();
}

void CPixraView::CancelTracking() {
    if (!m_tracker)
        return;
    m_tracker->Cancel();
    EndTracking();
}
