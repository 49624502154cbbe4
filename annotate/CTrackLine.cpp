/*
 * Places, edits and draws a distance line whose ends are kept twice: in millimetres, which are
 * stored and measured, and in screen pixels, which the mouse moves during tracking. BeginTrack
 * decides what a drag moves, TrackEvent moves the screen ends, and EndTrack converts them back.
 * Outside tracking, each paint rebuilds the screen ends from the model.
 */
#include "annotate/CTrackLine.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "annotate/AnnotationText.h"
#include "annotate/archive/CArchive.h"

void CTrackLine::UpdateScreen(const CCoordinateMapper& mapper) {
    if (m_tracking)
        return;
    CMapEntry entries[2] = {{{}, m_start}, {{}, m_end}};
    mapper.MmToPixel(entries);
    m_screenStart = entries[0].screen;
    m_screenEnd = entries[1].screen;
}

void CTrackLine::ToModel(const CCoordinateMapper& mapper) {
    CMapEntry entries[2] = {{m_screenStart, {}}, {m_screenEnd, {}}};
    mapper.PixelToMm(entries);
    m_start = entries[0].mm;
    m_end = entries[1].mm;
}

void CTrackLine::BeginTrack(CPoint press, bool isNew, const CTrackContext& context) {
    // Refresh before the base call, which sets m_tracking and would stop UpdateScreen.
    if (!isNew)
        UpdateScreen(context.mapper);
    CTrackObject::BeginTrack(press, isNew, context);
    m_last = press;
    if (isNew) {
        // A new line is dragged out by its end, so its label hangs from the end.
        m_screenStart = m_screenEnd = press;
        m_grab = Grab::End;
        m_anchorAtStart = false;
        return;
    }
    // The start handle is tested first, so it wins when both ends lie under the press. A drag on
    // the line body moves both ends and keeps the label where it was.
    if (HitsHandle(m_screenStart, press)) {
        m_grab = Grab::Start;
        m_anchorAtStart = true;
    } else if (HitsHandle(m_screenEnd, press)) {
        m_grab = Grab::End;
        m_anchorAtStart = false;
    } else {
        m_grab = Grab::Whole;
    }
}

TrackStatus CTrackLine::TrackEvent(const CTrackEvent& event, const CTrackContext& context) {
    if (const auto status = DragTrackEvent(event))
        return *status;
    switch (m_grab) {
    case Grab::Start:
        m_screenStart = event.pos;
        break;
    case Grab::End:
        m_screenEnd = event.pos;
        break;
    case Grab::Whole:
        // Both ends shift by the mouse movement since the previous event.
        m_screenStart = {m_screenStart.x + event.pos.x - m_last.x, m_screenStart.y + event.pos.y - m_last.y};
        m_screenEnd = {m_screenEnd.x + event.pos.x - m_last.x, m_screenEnd.y + event.pos.y - m_last.y};
        break;
    case Grab::None:
        break;
    }
    m_last = event.pos;
    // Moving one end of an existing line keeps what was moved even if cancelled.
    if (!m_isNew && (m_grab == Grab::Start || m_grab == Grab::End))
        ToModel(context.mapper);
    return TrackStatus::Tracking;
}

bool CTrackLine::EndTrack(bool finished, const CTrackContext& context) {
    m_tracking = false;
    if (!finished)
        return false;
    // Only a new line can be too short: an existing one may be short on screen at a
    // small zoom and still be a real measurement.
    if (m_isNew && std::abs(m_screenEnd.x - m_screenStart.x) < 5 &&
        std::abs(m_screenEnd.y - m_screenStart.y) < 5)
        return false;
    // Whole-line drags and new lines reach the model only here, so a cancel leaves the model
    // untouched and the next paint restores the screen ends.
    ToModel(context.mapper);
    m_selected = true;
    m_isNew = false;
    return true;
}

void CTrackLine::Draw(const CDrawContext& context) {
    UpdateScreen(context.mapper);
    QPainter& painter = context.painter;
    painter.drawLine(m_screenStart.x, m_screenStart.y, m_screenEnd.x, m_screenEnd.y);
    DrawLabel(painter, m_anchorAtStart ? m_screenStart : m_screenEnd);
    if (m_selected) {
        DrawHandle(painter, m_screenStart);
        DrawHandle(painter, m_screenEnd);
    }
}

bool CTrackLine::HitTest(CPoint point) const {
    return HitsHandle(m_screenStart, point) || HitsHandle(m_screenEnd, point) ||
           NearSegment(m_screenStart, m_screenEnd, point);
}

void CTrackLine::Offset(CDoublePoint delta) {
    m_start = {m_start.x + delta.x, m_start.y + delta.y};
    m_end = {m_end.x + delta.x, m_end.y + delta.y};
}

double CTrackLine::Length() const {
    // Measured between the millimetre points, so zoom does not change it.
    return std::hypot(m_start.x - m_end.x, m_start.y - m_end.y);
}

std::string CTrackLine::LabelText() const {
    return FormatFixed(Length(), 2) + " mm";
}

void CTrackLine::DrawLabel(QPainter& painter, CPoint anchor) const {
    DrawTextAt(painter, {anchor.x + 20, anchor.y}, QString::fromStdString(LabelText()));
}

void CTrackLine::Store(CArchive& ar) const {
    ar.WritePoint(m_start);
    ar.WritePoint(m_end);
}

void CTrackLine::Load(CArchive& ar) {
    m_start = ar.ReadPoint();
    m_end = ar.ReadPoint();
}
