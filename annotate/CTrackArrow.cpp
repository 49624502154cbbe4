/*
 * Places, drags and draws an arrow glyph aimed in multiples of 45 degrees. While tracking, the
 * screen tip and the direction are live and follow the mouse through DirectionOf. EndTrack turns
 * them into a tip and a tail in millimetres. At each paint outside tracking, UpdateScreen recovers
 * the direction from those two points. The glyph and the hit square are both laid out from the
 * screen tip along the direction.
 */
#include "annotate/CTrackArrow.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "annotate/archive/CArchive.h"

namespace {

constexpr double kPi = 3.141592;
// Outline with the tip at the origin and the shaft running down to y = 13, so direction 0 points
// up on screen.
constexpr CPoint kTemplate[7] = {{0, 0}, {-6, 6}, {-3, 6}, {-3, 13}, {3, 13}, {3, 6}, {6, 6}};

// A point `distance` pixels from the tip into the shaft: direction 0 gives (tip.x, tip.y +
// distance), direction 90 gives (tip.x + distance, tip.y).
CPoint AlongShaft(CPoint tip, int direction, double distance) {
    const double a = direction * kPi / 180.0;
    return {RoundToScreen(tip.x + distance * std::sin(a)), RoundToScreen(tip.y + distance * std::cos(a))};
}

} // namespace

int CTrackArrow::DirectionOf(CPoint from, CPoint to, int current) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return current;
    // Worked cases: a move of (1,-8) is vertical and up, giving 0; (5,1) is horizontal and right,
    // giving -90; (5,-5) is up and right, giving -45.
    const bool vertical = std::abs(dx) <= 1 && dy != 0;
    const bool horizontal = std::abs(dy) <= 1 && dx != 0 && !vertical;
    const bool up = dy <= 0;
    const bool left = dx <= 0;
    if (vertical)
        return up ? 0 : 180;
    if (horizontal)
        return left ? 90 : -90;
    if (up)
        return left ? 45 : -45;
    return left ? 135 : -135;
}

std::array<CPoint, 7> CTrackArrow::Glyph(CPoint tip, int direction) {
    const double a = direction * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    std::array<CPoint, 7> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double tx = kTemplate[i].x, ty = kTemplate[i].y;
        // Rotates each template point by the direction; at 90 the shaft end (0,13) lands at (tip.x
        // + 13, tip.y), so the arrow points left.
        points[i] = {RoundToScreen(tip.x + tx * c + ty * s), RoundToScreen(tip.y + ty * c - tx * s)};
    }
    return points;
}

void CTrackArrow::UpdateScreen(const CCoordinateMapper& mapper) {
    if (m_tracking)
        return;
    CMapEntry entries[2] = {{{}, m_tip}, {{}, m_tail}};
    mapper.MmToPixel(entries);
    m_screenTip = entries[0].screen;
    const CPoint tail = entries[1].screen;
    const double degrees =
        std::atan2(static_cast<double>(m_screenTip.y) - tail.y, static_cast<double>(m_screenTip.x) - tail.x) *
        180.0 / kPi;
    // atan2 gives the screen angle of the tail-to-tip vector, 270 minus it maps it into 0 to 359,
    // and the next step rounds to a multiple of 45. A tip straight above the tail gives about -90,
    // then 359, then 360, drawn like 0; a tip to the right gives 0, then 270, drawn like -90.
    const int turned = (270 - static_cast<int>(std::trunc(degrees + 0.5))) % 360;
    m_direction = 45 * static_cast<int>(turned / 45.0 + 0.5);
}

void CTrackArrow::BeginTrack(CPoint press, bool isNew, const CTrackContext& context) {
    if (!isNew)
        UpdateScreen(context.mapper);
    CTrackObject::BeginTrack(press, isNew, context);
    m_moves = 0;
    if (isNew) {
        // A new arrow starts where it is placed, pointing up until the mouse moves.
        m_screenTip = press;
        m_direction = 0;
        m_grabOffset = {};
        return;
    }
    // An edited arrow keeps the tip's offset from the press, so grabbing it anywhere in the hit
    // square does not snap the tip to the mouse.
    m_grabOffset = {m_screenTip.x - press.x, m_screenTip.y - press.y};
}

TrackStatus CTrackArrow::TrackEvent(const CTrackEvent& event, const CTrackContext&) {
    if (const auto status = DragTrackEvent(event))
        return *status;
    // A new arrow follows the first move and every third one after it, so that its
    // aim comes from a movement of some length.
    if (m_isNew && m_moves++ % 3 != 0)
        return TrackStatus::Tracking;
    const CPoint tip{event.pos.x + m_grabOffset.x, event.pos.y + m_grabOffset.y};
    // The direction comes from the previous tip to the new one, so dragging an existing arrow can
    // also turn it.
    m_direction = DirectionOf(m_screenTip, tip, m_direction);
    m_screenTip = tip;
    return TrackStatus::Tracking;
}

bool CTrackArrow::EndTrack(bool finished, const CTrackContext& context) {
    m_tracking = false;
    if (!finished)
        return false;
    // The tail lies at least one image pixel from the tip, or zooming in would lose
    // the direction to rounding.
    const CPoint tail = AlongShaft(m_screenTip, m_direction, 6.0 * std::max(1.0, context.mapper.Zoom()));
    CMapEntry entries[2] = {{m_screenTip, {}}, {tail, {}}};
    context.mapper.PixelToMm(entries);
    m_tip = entries[0].mm;
    m_tail = entries[1].mm;
    m_selected = true;
    m_isNew = false;
    return true;
}

void CTrackArrow::Draw(const CDrawContext& context) {
    UpdateScreen(context.mapper);
    const auto glyph = Glyph(m_screenTip, m_direction);
    QPolygon polygon;
    for (const CPoint& p : glyph)
        polygon << QPoint(p.x, p.y);
    context.painter.drawPolygon(polygon);
    if (!m_selected)
        return;
    const CPoint c = HitCentre();
    for (const CPoint corner : {CPoint{c.x - 12, c.y - 12}, CPoint{c.x + 12, c.y - 12},
                                CPoint{c.x + 12, c.y + 12}, CPoint{c.x - 12, c.y + 12}})
        DrawHandle(context.painter, corner);
}

CPoint CTrackArrow::HitCentre() const {
    return AlongShaft(m_screenTip, m_direction, 6.0);
}

bool CTrackArrow::HitTest(CPoint point) const {
    const CPoint c = HitCentre();
    return point.x >= c.x - 12 && point.x < c.x + 12 && point.y >= c.y - 12 && point.y < c.y + 12;
}

void CTrackArrow::Offset(CDoublePoint delta) {
    m_tip = {m_tip.x + delta.x, m_tip.y + delta.y};
    m_tail = {m_tail.x + delta.x, m_tail.y + delta.y};
}

void CTrackArrow::Store(CArchive& ar) const {
    ar.WritePoint(m_tip);
    ar.WritePoint(m_tail);
}

void CTrackArrow::Load(CArchive& ar) {
    m_tip = ar.ReadPoint();
    m_tail = ar.ReadPoint();
}
