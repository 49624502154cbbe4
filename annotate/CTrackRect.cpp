/*
 * Shared tracking for rectangles, ovals and circles. The model is m_corners, two corners in
 * millimetres. On screen, the corners m_fixed and m_moving define m_screen, which UpdateScreen
 * rebuilds except while tracking. TrackEvent either moves one corner, held square for circles, or
 * shifts the whole rectangle. An edit writes back to the model on every move, and subclasses only
 * change DrawShape and IsSquare.
 */
#include "annotate/CTrackRect.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "annotate/archive/CArchive.h"

void CTrackRect::UpdateScreen(const CCoordinateMapper& mapper) {
    if (m_tracking)
        return;
    // Both corners are mapped in one call: the first becomes m_fixed and the second m_moving.
    CMapEntry entries[2] = {{{}, m_corners.first}, {{}, m_corners.second}};
    mapper.MmToPixel(entries);
    m_fixed = entries[0].screen;
    m_moving = entries[1].screen;
    SetFromCorners();
}

void CTrackRect::SetFromCorners() {
    m_screen = CRect{m_fixed.x, m_fixed.y, m_moving.x, m_moving.y}.Normalised();
}

void CTrackRect::ToModel(const CCoordinateMapper& mapper) {
    CMapEntry entries[2] = {{{m_screen.left, m_screen.top}, {}}, {{m_screen.right, m_screen.bottom}, {}}};
    mapper.PixelToMm(entries);
    m_corners = {entries[0].mm, entries[1].mm};
}

// The order is top-left, top-right, bottom-right, bottom-left, so the corner opposite index i is
// (i + 2) % 4.
std::array<CPoint, 4> CTrackRect::Corners() const {
    return {CPoint{m_screen.left, m_screen.top}, CPoint{m_screen.right, m_screen.top},
            CPoint{m_screen.right, m_screen.bottom}, CPoint{m_screen.left, m_screen.bottom}};
}

void CTrackRect::BeginTrack(CPoint press, bool isNew, const CTrackContext& context) {
    if (!isNew)
        UpdateScreen(context.mapper);
    CTrackObject::BeginTrack(press, isNew, context);
    m_last = press;
    m_grab = Grab::Corner;
    if (isNew) {
        m_fixed = m_moving = press;
        SetFromCorners();
        return;
    }
    // Pressing handle 0 (top-left) fixes index 2 (bottom-right) and moves the pressed corner. A
    // press anywhere else moves the whole rectangle.
    const auto corners = Corners();
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (HitsHandle(corners[i], press)) {
            m_moving = corners[i];
            m_fixed = corners[(i + 2) % 4];
            return;
        }
    m_grab = Grab::Whole;
}

TrackStatus CTrackRect::TrackEvent(const CTrackEvent& event, const CTrackContext& context) {
    // DragTrackEvent answers every event but a move, so the rest runs only for moves.
    if (const auto status = DragTrackEvent(event))
        return *status;
    if (m_grab == Grab::Whole) {
        // The delta is taken since the previous event and shifts only m_screen; m_fixed and
        // m_moving are left alone.
        const int dx = event.pos.x - m_last.x, dy = event.pos.y - m_last.y;
        m_screen = m_screen.Offset(dx, dy);
    } else {
        m_moving = event.pos;
        if (IsSquare()) {
            if (m_isNew) {
                // Down and right gives the smaller side; any other way a square
                // above and left of the first corner.
                const int m = std::max(m_fixed.x - event.pos.x, m_fixed.y - event.pos.y);
                // For example, fixed (100,100) and pointer (130,110) give m = max(-30,-10) = -10,
                // so moving becomes (110,110). Pointer (80,90) gives m = 20, so moving becomes
                // (80,80).
                m_moving = {m_fixed.x - m, m_fixed.y - m};
            } else {
                // The side is the larger offset, with each axis keeping its sign. For example,
                // fixed (100,100) and pointer (90,130) give side 30, so moving becomes (70,130).
                const int dx = event.pos.x - m_fixed.x, dy = event.pos.y - m_fixed.y;
                const int side = std::max(std::abs(dx), std::abs(dy));
                m_moving = {m_fixed.x + (dx < 0 ? -side : side), m_fixed.y + (dy < 0 ? -side : side)};
            }
        }
        SetFromCorners();
    }
    m_last = event.pos;
    // During an edit the model follows each move, so the corners already hold the new position
    // when EndTrack runs.
    if (!m_isNew)
        ToModel(context.mapper);
    return TrackStatus::Tracking;
}

bool CTrackRect::EndTrack(bool finished, const CTrackContext& context) {
    m_tracking = false;
    if (!finished)
        return false;
    // A new shape is dropped only when both sides are at most 4 pixels, so a 3 by 50 drag is kept.
    if (m_isNew && m_screen.Width() <= 4 && m_screen.Height() <= 4)
        return false;
    ToModel(context.mapper);
    m_selected = true;
    m_isNew = false;
    return true;
}

void CTrackRect::Draw(const CDrawContext& context) {
    UpdateScreen(context.mapper);
    QPainter& painter = context.painter;
    // Saving and restoring the painter keeps the cleared brush from leaking into later drawing on
    // the shared painter.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    DrawShape(painter, m_screen);
    painter.restore();
    if (m_selected)
        for (const CPoint& corner : Corners())
            DrawHandle(painter, corner);
}

void CTrackRect::DrawShape(QPainter& painter, const CRect& rect) const {
    painter.drawRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Handles are tried first, and the inside test includes all four edges.
bool CTrackRect::HitTest(CPoint point) const {
    for (const CPoint& corner : Corners())
        if (HitsHandle(corner, point))
            return true;
    return point.x >= m_screen.left && point.x <= m_screen.right && point.y >= m_screen.top &&
           point.y <= m_screen.bottom;
}

// Only the model moves; the screen follows at the next UpdateScreen.
void CTrackRect::Offset(CDoublePoint delta) {
    m_corners.first = {m_corners.first.x + delta.x, m_corners.first.y + delta.y};
    m_corners.second = {m_corners.second.x + delta.x, m_corners.second.y + delta.y};
}

void CTrackRect::Store(CArchive& ar) const {
    // Only the corners are stored, because the screen state is rebuilt when drawn.
    ar.WriteRect(m_corners);
}

void CTrackRect::Load(CArchive& ar) {
    m_corners = ar.ReadRect();
}

// The oval is inscribed in the same rectangle; the circle is an oval tracked as a square.
void CTrackOval::DrawShape(QPainter& painter, const CRect& rect) const {
    painter.drawEllipse(rect.left, rect.top, rect.Width(), rect.Height());
}
