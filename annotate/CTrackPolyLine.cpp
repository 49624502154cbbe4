/*
 * Implements the free-hand outline's tracking, drawing, hit testing and storage. The vertices in
 * millimetres are the model, and m_screen holds their pixel positions, rebuilt by UpdateScreen
 * through the mapper except while tracking. During tracking the events change m_screen directly,
 * and a successful EndTrack converts it back with ToModel. A creation adds one vertex for each
 * left press and closes on a double click by repeating the first vertex. An edit drags one grabbed
 * vertex, or the whole outline, by the motion since the last event. Store writes screen points,
 * handle rectangles, flags and vertices, and Load keeps only the selection and the vertices.
 */
#include "annotate/CTrackPolyLine.h"

#include <QPainter>
#include <QPolygon>

#include "annotate/archive/CArchive.h"

// The early return keeps drawing from overwriting points that events moved. Otherwise all vertices
// are converted in one batch, and the handle rectangles are rebuilt alongside, so both vectors
// always match the vertex count.
void CTrackPolyLine::UpdateScreen(const CCoordinateMapper& mapper) {
    if (m_tracking)
        return;
    std::vector<CMapEntry> entries(m_vertices.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].mm = m_vertices[i];
    mapper.MmToPixel(entries);
    m_screen.resize(entries.size());
    m_handles.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        m_screen[i] = entries[i].screen;
        m_handles[i] = HandleRect(m_screen[i]);
    }
}

// The inverse batch conversion. The vertices are resized to the screen point count, so a created
// outline receives every clicked point plus its closing copy.
void CTrackPolyLine::ToModel(const CCoordinateMapper& mapper) {
    std::vector<CMapEntry> entries(m_screen.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].screen = m_screen[i];
    mapper.PixelToMm(entries);
    m_vertices.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_vertices[i] = entries[i].mm;
}

void CTrackPolyLine::BeginTrack(CPoint press, bool isNew, const CTrackContext& context) {
    // An edit needs screen points from the current mapper before the handle hit test below. A new
    // outline has no vertices to convert.
    if (!isNew)
        UpdateScreen(context.mapper);
    CTrackObject::BeginTrack(press, isNew, context);
    // m_last is the reference for relative moves, and m_mouse is the rubber-band end drawn after
    // the last vertex.
    m_last = m_mouse = press;
    m_grabbed = -1;
    if (isNew) {
        m_screen = {press};
        return;
    }
    // The first vertex whose handle the press hits is grabbed. If none is hit, m_grabbed stays -1
    // and the whole outline moves.
    for (std::size_t i = 0; i < m_screen.size(); ++i)
        if (HitsHandle(m_screen[i], press)) {
            m_grabbed = static_cast<int>(i);
            break;
        }
}

TrackStatus CTrackPolyLine::TrackEvent(const CTrackEvent& event, const CTrackContext&) {
    if (const auto status = CommonTrackEvent(event))
        return *status;
    // While creating, only moves, left presses and double clicks matter, and no existing vertex
    // moves.
    if (m_isNew) {
        if (event.kind == TrackEventKind::Move)
            m_mouse = event.pos;
        else if (event.kind == TrackEventKind::Press && event.button == TrackButton::Left)
            m_screen.push_back(event.pos);
        else if (event.kind == TrackEventKind::DoubleClick) {
            // For example, clicks at A, B, C and D followed by a double click give A, B, C, D, A:
            // five points, which EndTrack accepts.
            m_screen.push_back(m_screen.front());
            return TrackStatus::Finished;
        }
        return TrackStatus::Tracking;
    }
    // An edit ends on the left release, and any other event that is not a move is ignored.
    if (event.kind == TrackEventKind::Release && event.button == TrackButton::Left)
        return TrackStatus::Finished;
    if (event.kind != TrackEventKind::Move)
        return TrackStatus::Tracking;
    // The delta is measured from the previous event, not from the press, so each move applies only
    // the new motion. For example, last (10,10) and now (13,8) shift by (3,-2).
    const int dx = event.pos.x - m_last.x, dy = event.pos.y - m_last.y;
    if (m_grabbed < 0) {
        for (CPoint& p : m_screen)
            p = {p.x + dx, p.y + dy};
    } else {
        // last > 0 excludes a one-point outline, whose front always equals its back.
        const std::size_t last = m_screen.size() - 1;
        const std::size_t grabbed = static_cast<std::size_t>(m_grabbed);
        // The first vertex and its closing copy move together.
        const bool closing =
            last > 0 && m_screen.front() == m_screen.back() && (grabbed == 0 || grabbed == last);
        // The grabbed vertex jumps to the pointer instead of moving by the delta.
        m_screen[grabbed] = event.pos;
        if (closing)
            m_screen[grabbed == 0 ? last : 0] = event.pos;
    }
    m_last = event.pos;
    return TrackStatus::Tracking;
}

bool CTrackPolyLine::EndTrack(bool finished, const CTrackContext& context) {
    // Clearing the flag first lets later UpdateScreen calls rebuild the points from the vertices.
    m_tracking = false;
    if (!finished)
        return false;
    // A new outline needs four clicked vertices and its closing copy.
    if (m_isNew && m_screen.size() <= 4)
        return false;
    // The event-moved screen points become the vertices. A cancelled edit returns before this, so
    // the vertices stay unchanged and the next UpdateScreen restores the old points.
    ToModel(context.mapper);
    m_selected = true;
    m_isNew = false;
    return true;
}

void CTrackPolyLine::Draw(const CDrawContext& context) {
    // This is a no-op while tracking, so points still being moved are drawn as they are.
    UpdateScreen(context.mapper);
    QPolygon polygon;
    for (const CPoint& p : m_screen)
        polygon << QPoint(p.x, p.y);
    // During creation the rubber band runs from the last vertex to the pointer.
    if (m_tracking && m_isNew)
        polygon << QPoint(m_mouse.x, m_mouse.y);
    // With fewer than two points, for example an outline with no vertices, nothing is drawn.
    if (polygon.size() < 2)
        return;
    context.painter.drawPolyline(polygon);
    if (m_selected)
        for (const CPoint& p : m_screen)
            DrawHandle(context.painter, p);
}

// Uses the points of the last UpdateScreen. Handles are tried first, so a press near a vertex but
// outside the outline still hits.
bool CTrackPolyLine::HitTest(CPoint point) const {
    if (m_screen.empty())
        return false;
    for (const CPoint& p : m_screen)
        if (HitsHandle(p, point))
            return true;
    QPolygon polygon;
    for (const CPoint& p : m_screen)
        polygon << QPoint(p.x, p.y);
    return polygon.containsPoint(QPoint(point.x, point.y), Qt::WindingFill);
}

// Only the model moves; the screen points follow at the next UpdateScreen.
void CTrackPolyLine::Offset(CDoublePoint delta) {
    for (CDoublePoint& v : m_vertices)
        v = {v.x + delta.x, v.y + delta.y};
}

// The order here must match Load: point count and x,y pairs; handle count and four ints each;
// tracking flag; selection; a raw vertex count; vertices.
void CTrackPolyLine::Store(CArchive& ar) const {
    ar.WriteCount(static_cast<std::uint32_t>(m_screen.size()));
    for (const CPoint& p : m_screen) {
        ar.Bytes().WriteI32(p.x);
        ar.Bytes().WriteI32(p.y);
    }
    ar.WriteCount(static_cast<std::uint32_t>(m_handles.size()));
    for (const CRect& r : m_handles) {
        ar.Bytes().WriteI32(r.left);
        ar.Bytes().WriteI32(r.top);
        ar.Bytes().WriteI32(r.right);
        ar.Bytes().WriteI32(r.bottom);
    }
    ar.WriteBool(m_tracking);
    ar.WriteBool(m_selected);
    ar.Bytes().WriteU32(static_cast<std::uint32_t>(m_vertices.size()));
    for (const CDoublePoint& v : m_vertices)
        ar.WritePoint(v);
}

void CTrackPolyLine::Load(CArchive& ar) {
    // The screen points and handles belong to whichever view last drew the outline:
    // they are skipped and rebuilt from the vertices at the next draw.
    const std::uint32_t points = ar.ReadCount(8);
    std::vector<std::uint8_t> skip(static_cast<std::size_t>(points) * 8);
    ar.Bytes().ReadBytes(skip);
    const std::uint32_t handles = ar.ReadCount(16);
    skip.resize(static_cast<std::size_t>(handles) * 16);
    ar.Bytes().ReadBytes(skip);
    (void)ar.ReadBool(); // a loaded outline is never being tracked
    m_selected = ar.ReadBool();
    // The vertex count is read as the raw 32-bit value that Store wrote with WriteU32.
    const std::uint32_t count = ar.ReadCheckedU32(16);
    m_vertices.clear();
    m_vertices.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_vertices.push_back(ar.ReadPoint());
    // With both cleared, HitTest answers false until the outline is next drawn or updated.
    m_screen.clear();
    m_handles.clear();
}
