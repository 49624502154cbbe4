/*
 * Implements the tracking, checking, drawing and storage of the three clip shapes. While tracking,
 * each shape keeps screen points, either an anchor and the mouse or the clicked outline. EndClip
 * checks these points and, when they are acceptable, converts them once through the mapper's
 * PixelToMm into millimetres. Store writes those millimetres, and ClipPath maps them back to cell
 * pixels at every paint. CClipOval reuses the rectangle's tracking, corners and storage, and
 * changes only how two corners become a region or a band.
 */
#include "annotate/CClipObject.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "annotate/archive/CArchive.h"

void CClipRect::BeginClip(CPoint press, const CTrackContext&) {
    m_anchor = m_mouse = press;
}

TrackStatus CClipRect::ClipEvent(const CTrackEvent& event) {
    // A cancel event, and likewise losing the mouse capture, abandons the rectangle.
    if (IsCancelEvent(event))
        return TrackStatus::Cancelled;
    if (event.kind == TrackEventKind::CaptureLost)
        return TrackStatus::Cancelled;
    if (event.kind == TrackEventKind::Move)
        m_mouse = event.pos;
    else if (event.kind == TrackEventKind::Release && event.button == TrackButton::Left) {
        // The release position becomes the final corner, so a release with no move before it still
        // counts.
        m_mouse = event.pos;
        return TrackStatus::Finished;
    }
    return TrackStatus::Tracking;
}

bool CClipRect::EndClip(bool finished, const CTrackContext& context) {
    const CRect band = CRect{m_anchor.x, m_anchor.y, m_mouse.x, m_mouse.y}.Normalised();
    // A side below kMinSide rejects the band; for example, a drag from (10,10) to (40,25) gives a
    // 30 by 15 band, which fails because 15 is below 21.
    if (!finished || band.Width() < kMinSide || band.Height() < kMinSide)
        return false;
    // Only the screen halves are filled here; PixelToMm fills in the millimetres in place, so the
    // normalised top-left corner is stored first.
    CMapEntry entries[2] = {{{band.left, band.top}, {}}, {{band.right, band.bottom}, {}}};
    context.mapper.PixelToMm(entries);
    m_corners = {entries[0].mm, entries[1].mm};
    return true;
}

void CClipRect::DrawTracking(QPainter& painter) const {
    DrawBand(painter, CRect{m_anchor.x, m_anchor.y, m_mouse.x, m_mouse.y}.Normalised());
}

void CClipRect::DrawBand(QPainter& painter, const CRect& band) const {
    painter.drawRect(band.left, band.top, band.Width(), band.Height());
}

QPainterPath CClipRect::ClipPath(const CCoordinateMapper& mapper) const {
    CMapEntry entries[2] = {{{}, m_corners.first}, {{}, m_corners.second}};
    mapper.MmToPixel(entries);
    // RegionOf normalises the corners again after conversion, because a rotated or flipped view
    // can swap them.
    return RegionOf(entries[0].screen, entries[1].screen);
}

QPainterPath CClipRect::RegionOf(CPoint first, CPoint second) const {
    QPainterPath path;
    const CRect r = CRect{first.x, first.y, second.x, second.y}.Normalised();
    // A rectangle with no width or height gives an empty path, which ClipRegion treats as no clip.
    if (!r.IsEmpty())
        path.addRect(r.left, r.top, r.Width(), r.Height());
    return path;
}

void CClipRect::Store(CArchive& ar) const {
    ar.WriteRect(m_corners);
}

void CClipRect::Load(CArchive& ar) {
    m_corners = ar.ReadRect();
}

QPainterPath CClipOval::RegionOf(CPoint first, CPoint second) const {
    QPainterPath path;
    CRect r = CRect{first.x, first.y, second.x, second.y}.Normalised();
    if (m_circular) {
        // The side is the larger extent, and the square grows from first toward second; for
        // example, first (100,100) and second (40,130) give side 60, x 40 and y 100.
        const int side = std::max(std::abs(second.x - first.x), std::abs(second.y - first.y));
        const int x = second.x < first.x ? first.x - side : first.x;
        const int y = second.y < first.y ? first.y - side : first.y;
        r = {x, y, x + side, y + side};
    }
    if (!r.IsEmpty())
        path.addEllipse(r.left, r.top, r.Width(), r.Height());
    return path;
}

void CClipOval::DrawBand(QPainter& painter, const CRect& band) const {
    if (m_circular) {
        // The tracking band is already normalised, so the preview circle is anchored at the band's
        // top-left corner.
        const int side = std::max(band.Width(), band.Height());
        painter.drawEllipse(band.left, band.top, side, side);
    } else {
        painter.drawEllipse(band.left, band.top, band.Width(), band.Height());
    }
}

void CClipOval::Store(CArchive& ar) const {
    // The oval's archive is the rectangle's corners followed by the circular flag; Load reads them
    // in the same order.
    CClipRect::Store(ar);
    ar.WriteBool(m_circular);
}

void CClipOval::Load(CArchive& ar) {
    CClipRect::Load(ar);
    m_circular = ar.ReadBool();
}

void CClipManual::BeginClip(CPoint press, const CTrackContext&) {
    // The outline restarts from the press, discarding any points left from earlier tracking.
    m_screen = {press};
    m_mouse = press;
}

TrackStatus CClipManual::ClipEvent(const CTrackEvent& event) {
    if (IsCancelEvent(event))
        return TrackStatus::Cancelled;
    switch (event.kind) {
    case TrackEventKind::Move:
        m_mouse = event.pos;
        break;
    case TrackEventKind::Release:
        // The release of the starting press adds the first point a second time.
        if (event.button == TrackButton::Left)
            m_screen.push_back(m_mouse);
        break;
    case TrackEventKind::DoubleClick:
        // The closing copy of the first point also counts toward the five-point minimum in
        // EndClip.
        m_screen.push_back(m_screen.front());
        return TrackStatus::Finished;
    case TrackEventKind::CaptureLost:
        // Losing the capture finishes rather than cancels, so the outline drawn so far is still
        // checked and may be kept.
        return TrackStatus::Finished;
    default:
        break;
    }
    return TrackStatus::Tracking;
}

bool CClipManual::EndClip(bool finished, const CTrackContext& context) {
    // The count includes repeated points, such as the doubled press and the closing copy; the
    // distinct-vertex test below catches outlines made only of repeats.
    if (!finished || m_screen.size() < 5)
        return false;
    // A clip must enclose something: three distinct vertices and a non-zero area.
    std::set<std::pair<int, int>> distinct;
    long long twiceArea = 0;
    for (std::size_t i = 0; i < m_screen.size(); ++i) {
        const CPoint& a = m_screen[i];
        const CPoint& b = m_screen[(i + 1) % m_screen.size()];
        distinct.insert({a.x, a.y});
        // This is the shoelace sum over the closed outline, with 64-bit products; for example,
        // (0,0), (4,0), (0,3) gives 0 + 12 + 0 = 12, which is twice the area of 6.
        twiceArea += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
    }
    // An outline whose points all lie on one line has zero area and is rejected, as is one with
    // fewer than three distinct points.
    if (distinct.size() < 3 || twiceArea == 0)
        return false;
    std::vector<CMapEntry> entries(m_screen.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].screen = m_screen[i];
    // All screen points, repeats included, are converted in one call and become the stored
    // vertices.
    context.mapper.PixelToMm(entries);
    m_vertices.clear();
    for (const CMapEntry& e : entries)
        m_vertices.push_back(e.mm);
    return true;
}

void CClipManual::DrawTracking(QPainter& painter) const {
    QPolygon polygon;
    for (const CPoint& p : m_screen)
        polygon << QPoint(p.x, p.y);
    polygon << QPoint(m_mouse.x, m_mouse.y);
    // The segment to the current mouse position previews the next side.
    painter.drawPolyline(polygon);
}

QPainterPath CClipManual::ClipPath(const CCoordinateMapper& mapper) const {
    std::vector<CMapEntry> entries(m_vertices.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].mm = m_vertices[i];
    mapper.MmToPixel(entries);
    QPolygon polygon;
    for (const CMapEntry& e : entries)
        polygon << QPoint(e.screen.x, e.screen.y);
    QPainterPath path;
    // Non-zero winding fills areas where same-direction loops of a self-crossing outline overlap,
    // areas that even-odd filling would leave empty.
    path.setFillRule(Qt::WindingFill);
    // Fewer than three points give an empty path, which means no clip.
    if (polygon.size() >= 3)
        path.addPolygon(polygon);
    return path;
}

void CClipManual::Store(CArchive& ar) const {
    // The archive holds a 32-bit vertex count followed by each vertex as a point; Load reads it in
    // the same order.
    ar.Bytes().WriteU32(static_cast<std::uint32_t>(m_vertices.size()));
    for (const CDoublePoint& v : m_vertices)
        ar.WritePoint(v);
}

void CClipManual::Load(CArchive& ar) {
    const std::uint32_t count = ar.ReadCheckedU32(16);
    // Load replaces all vertices; the tracking points are not part of the archive.
    m_vertices.clear();
    m_vertices.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_vertices.push_back(ar.ReadPoint());
}
