/*
 * Base behaviour for annotation objects: tracking that ends at once, the event filters the derived
 * TrackEvent methods start with, and handle, segment and text helpers in screen pixels.
 */
#include "annotate/CTrackObject.h"

#include "annotate/HaloText.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

void CTrackObject::BeginTrack(CPoint, bool isNew, const CTrackContext&) {
    m_isNew = isNew;
    m_tracking = true;
}

TrackStatus CTrackObject::TrackEvent(const CTrackEvent& event, const CTrackContext&) {
    // A base object never keeps tracking: capture loss during an edit finishes it, and every other
    // event cancels.
    return CommonTrackEvent(event).value_or(TrackStatus::Cancelled);
}

bool CTrackObject::EndTrack(bool, const CTrackContext&) {
    m_tracking = false;
    return false;
}

void CTrackObject::UpdateScreen(const CCoordinateMapper&) {}

void CTrackObject::Draw(const CDrawContext&) {}

bool CTrackObject::HitTest(CPoint) const {
    return false;
}

void CTrackObject::Offset(CDoublePoint) {}

void CTrackObject::Store(CArchive&) const {}

void CTrackObject::Load(CArchive&) {}

std::optional<TrackStatus> CTrackObject::CommonTrackEvent(const CTrackEvent& event) const {
    if (IsCancelEvent(event))
        return TrackStatus::Cancelled;
    if (event.kind == TrackEventKind::CaptureLost)
        return m_isNew ? TrackStatus::Cancelled : TrackStatus::Finished;
    return std::nullopt;
}

std::optional<TrackStatus> CTrackObject::DragTrackEvent(const CTrackEvent& event) const {
    if (const auto status = CommonTrackEvent(event))
        return status;
    if (event.kind == TrackEventKind::Release && event.button == TrackButton::Left)
        return TrackStatus::Finished;
    if (event.kind != TrackEventKind::Move)
        return TrackStatus::Tracking;
    // Only a move reaches the caller. A left release finishes, and any other event is ignored
    // while tracking goes on.
    return std::nullopt;
}

bool CTrackObject::HitsHandle(CPoint centre, CPoint point) {
    // The hit area is the handle grown by 3 pixels each way, half-open on the right and bottom.
    const CRect r = HandleRect(centre).Inflated(3);
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

void CTrackObject::DrawHandle(QPainter& painter, CPoint centre) {
    const CRect r = HandleRect(centre);
    painter.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

bool CTrackObject::NearSegment(CPoint a, CPoint b, CPoint p) {
    // Widened to long long so the interpolation products cannot overflow int.
    const long long x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y, x = p.x, y = p.y;
    const bool inX = x >= std::min(x1, x2) && x <= std::max(x1, x2);
    const bool inY = y >= std::min(y1, y2) && y <= std::max(y1, y2);
    if (x1 == x2)
        return inY && std::llabs(x - x1) <= 4;
    if (y1 == y2)
        return inX && std::llabs(y - y1) <= 4;
    // Reads the segment's y at the point's x with integer division: from (0,0) to (10,20), at
    // (5,12) it gives 10, which is 2 away, so near. The second test does the same along y for
    // steep segments.
    if (inX && std::llabs(y1 + (x - x1) * (y2 - y1) / (x2 - x1) - y) < 5)
        return true;
    return inY && std::llabs(x1 + (y - y1) * (x2 - x1) / (y2 - y1) - x) < 5;
}

void CTrackObject::DrawTextAt(QPainter& painter, CPoint topLeft, const QString& text) {
    // Adding the ascent moves the baseline down, so `topLeft` is the top of the text rather than
    // its baseline.
    DrawHaloText(painter, QPoint(topLeft.x, topLeft.y + painter.fontMetrics().ascent()), text);
}
