/*
 * Places, edits and draws an angle whose three points are kept twice: m_points, in millimetres, is
 * what gets stored, and m_screen, in pixels, is what the mouse moves. While tracking, the screen
 * points lead and UpdateScreen leaves them alone. ToModel copies them back to millimetres. Every
 * paint outside tracking rebuilds them from the model. Creation walks m_step through FirstDown,
 * FirstArm, VertexDown and SecondArm as each point is placed. Editing either drags one grabbed
 * point or shifts all three.
 */
#include "annotate/CTrackAngle.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "annotate/archive/CArchive.h"

namespace {

// Inclusive on both axes: (0,0) and (10,-10) count as close, (0,0) and (11,0) do not.
bool WithinTen(CPoint a, CPoint b) {
    return std::abs(a.x - b.x) <= 10 && std::abs(a.y - b.y) <= 10;
}

} // namespace

void CTrackAngle::UpdateScreen(const CCoordinateMapper& mapper) {
    if (m_tracking)
        return;
    CMapEntry entries[3] = {{{}, m_points[0]}, {{}, m_points[1]}, {{}, m_points[2]}};
    mapper.MmToPixel(entries);
    for (int i = 0; i < 3; ++i)
        m_screen[i] = entries[i].screen;
}

void CTrackAngle::ToModel(const CCoordinateMapper& mapper) {
    CMapEntry entries[3] = {{m_screen[0], {}}, {m_screen[1], {}}, {m_screen[2], {}}};
    mapper.PixelToMm(entries);
    for (int i = 0; i < 3; ++i)
        m_points[i] = entries[i].mm;
}

void CTrackAngle::BeginTrack(CPoint press, bool isNew, const CTrackContext& context) {
    // The refresh must come before the base call, which sets m_tracking and would turn
    // UpdateScreen into a no-op.
    if (!isNew)
        UpdateScreen(context.mapper);
    CTrackObject::BeginTrack(press, isNew, context);
    // The last mouse position starts at the press, so clicks without a move fall
    // under the 10-pixel rule.
    m_last = press;
    if (isNew) {
        // All three points start at the press, and only point 0 counts as placed.
        m_screen = {press, press, press};
        m_step = Step::FirstDown;
        m_created = 1;
        return;
    }
    m_step = Step::Editing;
    m_grabbed = -1;
    // The first handle under the press is grabbed; with none, the whole angle moves.
    for (int i = 0; i < 3; ++i)
        if (HitsHandle(m_screen[i], press)) {
            m_grabbed = i;
            break;
        }
}

TrackStatus CTrackAngle::TrackEvent(const CTrackEvent& event, const CTrackContext& context) {
    if (const auto status = CommonTrackEvent(event))
        return *status;
    // True only for a left-button press, release or double-click; a move or another button leaves
    // it false.
    const bool button = (event.kind == TrackEventKind::Press || event.kind == TrackEventKind::Release ||
                         event.kind == TrackEventKind::DoubleClick) &&
                        event.button == TrackButton::Left;
    switch (m_step) {
    case Step::FirstDown:
        if (event.kind == TrackEventKind::Release && button)
            m_step = Step::FirstArm;
        return TrackStatus::Tracking;
    case Step::FirstArm:
    case Step::SecondArm:
        if (event.kind == TrackEventKind::Move) {
            m_last = event.pos;
            m_screen[m_created] = event.pos;
            if (m_created == 1)
                m_screen[2] = event.pos;
            // The label reads the angle as the arm follows the mouse.
            ToModel(context.mapper);
            return TrackStatus::Tracking;
        }
        if (!button)
            return TrackStatus::Tracking;
        // A click whose last mouse position lies within 10 pixels of the previous point cancels
        // the creation: with the first end at (100,100), a vertex at (106,95) cancels, one at
        // (130,95) is placed.
        if (WithinTen(m_last, m_screen[m_created - 1]))
            return TrackStatus::Cancelled;
        m_screen[m_created] = m_last;
        if (m_created == 2)
            return TrackStatus::Finished;
        m_screen[2] = m_last;
        ++m_created;
        // A press still has its release to come, so VertexDown waits for it; a release goes
        // straight on to the second arm.
        m_step = event.kind == TrackEventKind::Release ? Step::SecondArm : Step::VertexDown;
        return TrackStatus::Tracking;
    case Step::VertexDown:
        if (event.kind == TrackEventKind::Release && button)
            m_step = Step::SecondArm;
        else if (event.kind == TrackEventKind::Move)
            m_last = event.pos;
        return TrackStatus::Tracking;
    case Step::Editing:
        break;
    }
    if (event.kind == TrackEventKind::Release && button)
        return TrackStatus::Finished;
    if (event.kind != TrackEventKind::Move)
        return TrackStatus::Tracking;
    // A grabbed point is converted on every move, so a cancelled edit keeps it. A whole-angle move
    // only shifts screen points: EndTrack converts them when finished, otherwise the next paint
    // resets them from the model.
    if (m_grabbed >= 0) {
        m_screen[m_grabbed] = event.pos;
        ToModel(context.mapper);
    } else {
        for (CPoint& p : m_screen)
            p = {p.x + event.pos.x - m_last.x, p.y + event.pos.y - m_last.y};
    }
    m_last = event.pos;
    return TrackStatus::Tracking;
}

bool CTrackAngle::EndTrack(bool finished, const CTrackContext& context) {
    m_tracking = false;
    if (!finished)
        return false;
    ToModel(context.mapper);
    m_selected = true;
    m_isNew = false;
    return true;
}

void CTrackAngle::Draw(const CDrawContext& context) {
    UpdateScreen(context.mapper);
    QPainter& painter = context.painter;
    if (m_tracking && m_isNew && m_step == Step::FirstDown)
        return;
    const QPoint arms[3] = {
        {m_screen[0].x, m_screen[0].y}, {m_screen[1].x, m_screen[1].y}, {m_screen[2].x, m_screen[2].y}};
    // A new angle with only its first end placed shows just the arm from point 0 to point 1, with
    // no circle, handles or label.
    const bool complete = !(m_tracking && m_isNew && m_created < 2);
    painter.drawPolyline(arms, complete ? 3 : 2);
    if (!complete)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(m_screen[1].x, m_screen[1].y), 10, 10);
    painter.restore();
    if (m_selected)
        for (const CPoint& p : m_screen)
            DrawHandle(painter, p);
    DrawTextAt(painter, {m_screen[1].x + 10, m_screen[1].y - 20}, LabelText());
}

bool CTrackAngle::HitTest(CPoint point) const {
    for (const CPoint& p : m_screen)
        if (HitsHandle(p, point))
            return true;
    return NearSegment(m_screen[0], m_screen[1], point) || NearSegment(m_screen[1], m_screen[2], point);
}

void CTrackAngle::Offset(CDoublePoint delta) {
    for (CDoublePoint& p : m_points)
        p = {p.x + delta.x, p.y + delta.y};
}

int CTrackAngle::Degrees() const {
    // The vectors run from the vertex to each end. atan2 of the absolute cross product and the dot
    // product gives the unsigned angle from 0 to pi. Ends (1,0) and (0,1) around (0,0) give cross
    // 1 and dot 0, so pi/2, which is 90 after the +0.5 truncation.
    const double ux = m_points[0].x - m_points[1].x, uy = m_points[0].y - m_points[1].y;
    const double wx = m_points[2].x - m_points[1].x, wy = m_points[2].y - m_points[1].y;
    const double cross = std::fabs(ux * wy - uy * wx);
    const double dot = ux * wx + uy * wy;
    // A zero-length arm makes both products zero, and that case returns 0 directly instead of
    // going through atan2(0, 0).
    if (cross == 0.0 && dot == 0.0)
        return 0;
    return static_cast<int>(std::atan2(cross, dot) * 180.0 / 3.141592 + 0.5);
}

QString CTrackAngle::LabelText() const {
    return QString::number(Degrees()) + QStringLiteral(" \u00B0");
}

void CTrackAngle::Store(CArchive& ar) const {
    for (const CDoublePoint& p : m_points)
        ar.WritePoint(p);
}

void CTrackAngle::Load(CArchive& ar) {
    for (CDoublePoint& p : m_points)
        p = ar.ReadPoint();
}
