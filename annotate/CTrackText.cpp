/*
 * Text notes: the model is a centre in millimetres plus the text, and the box is centred on the
 * mapped screen centre with the size Measure gives. Tracking is a small step machine. A press
 * enters Pressed; moving an existing note enters Dragging, which shifts the screen centre; a left
 * release without a drag opens Editing. During Editing the view shows its edit box at EditRect and
 * reports the text through SetEditText. EndTrack then either commits the dragged centre, or reads
 * the edit text into the note, bounded, and centres the note on the edit box.
 */
#include "annotate/CTrackText.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "annotate/AnnotationText.h"
#include "annotate/ProgramText.h"
#include "dcm/TextCodec.h"
#include "annotate/archive/CArchive.h"

namespace {

// Pieces between line feeds; a last piece without a line feed counts too.
std::vector<std::string> SplitLines(const std::string& text) {
    // For example, "a\n\nb" gives "a", "", "b". A trailing line feed adds no empty piece, and
    // empty text gives no pieces.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

// Line feeds are kept, including a trailing one, because the loop ends when start reaches the
// size.
std::string CTrackText::BoundText(std::string text) {
    std::string bounded;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool feed = end != std::string::npos;
        if (!feed)
            end = text.size();
        bounded += dcm::Utf8Prefix(std::string_view(text).substr(start, end - start), kMaxLine);
        if (feed)
            bounded += '\n';
        start = end + 1;
    }
    return std::string(dcm::Utf8Prefix(bounded, kMaxText));
}

// Empty lines add neither width nor height, so "a\n\nb" is two lines high. ReadEditBox turns blank
// lines into a space so they keep their height.
QSize CTrackText::Measure(const std::string& text, const QFontMetrics& metrics) {
    int width = 0, height = 0;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty())
            continue;
        width = std::max(width, metrics.horizontalAdvance(FromProgramText(line)));
        height += metrics.height();
    }
    return {width, height};
}

CRect CTrackText::Box() const {
    // Halving uses integer division: width 51 at centre x 100 gives left 75 and right 126.
    const int left = m_screenCentre.x - m_box.width() / 2;
    const int top = m_screenCentre.y - m_box.height() / 2;
    return {left, top, left + m_box.width(), top + m_box.height()};
}

void CTrackText::UpdateScreen(const CCoordinateMapper& mapper) {
    // The early return keeps drawing from resetting the centre that a drag moved.
    if (m_tracking)
        return;
    CMapEntry entry{{}, m_centre};
    mapper.MmToPixel({&entry, 1});
    m_screenCentre = entry.screen;
}

void CTrackText::BeginTrack(CPoint press, bool isNew, const CTrackContext& context) {
    if (!isNew)
        UpdateScreen(context.mapper);
    CTrackObject::BeginTrack(press, isNew, context);
    // Every tracking starts in Pressed, and m_last is the reference for relative drags.
    m_step = Step::Pressed;
    m_last = press;
    m_editOpened = false;
    m_escaped = false;
    if (isNew) {
        // "Text" only sizes the box of a new note.
        const QSize size = Measure("Text", QFontMetrics(context.font));
        // The edit box starts at the press, 2 pixels larger each way than the measured
        // placeholder.
        m_editRect = {press.x, press.y, press.x + size.width() + 2, press.y + size.height() + 2};
        m_editText.clear();
    } else {
        m_box = Measure(m_text, QFontMetrics(context.font));
        const CRect box = Box();
        // The edit box covers the note's box plus 2 pixels right and down. The trailing line feed
        // is dropped here, and ReadEditBox adds one back to each line.
        m_editRect = {box.left, box.top, box.right + 2, box.bottom + 2};
        m_editText = m_text;
        if (!m_editText.empty() && m_editText.back() == '\n')
            m_editText.pop_back();
    }
    // This is the width SetEditText never shrinks below.
    m_editMinWidth = m_editRect.Width();
}

TrackStatus CTrackText::TrackEvent(const CTrackEvent& event, const CTrackContext& context) {
    if (m_step == Step::Editing) {
        // Inside the box Delete edits the text; Escape ends the edit.
        if (event.kind == TrackEventKind::Key && event.key == TrackKey::Escape) {
            m_escaped = true;
            return TrackStatus::Cancelled;
        }
        if (event.kind == TrackEventKind::Key && event.key == TrackKey::Enter) {
            // Enter grows the box by one line while its height is at most 199. For example, with
            // 15-pixel lines, 195 becomes 210 and then growth stops.
            const int line = QFontMetrics(context.font).height();
            if (m_editRect.Height() <= 199)
                m_editRect.bottom += line;
            return TrackStatus::Tracking;
        }
        // Other keys belong to the edit box, whose text arrives through SetEditText.
        if (event.kind == TrackEventKind::Key)
            return TrackStatus::Tracking;
        // Losing the mouse to another window is a click outside the box.
        if ((event.kind == TrackEventKind::Press && event.button == TrackButton::Left) ||
            event.kind == TrackEventKind::CaptureLost)
            return TrackStatus::Finished;
    }
    // While editing, any other event, such as a cancel, falls through to the common handling.
    if (const auto status = CommonTrackEvent(event))
        return *status;
    switch (m_step) {
    case Step::Pressed:
        // Only an existing note can be dragged; a new note waits for the release that opens
        // editing. The break sends this first move to the shift code below.
        if (event.kind == TrackEventKind::Move && !m_isNew && event.pos != m_last) {
            m_step = Step::Dragging;
            break;
        }
        if (event.kind == TrackEventKind::Release && event.button == TrackButton::Left) {
            m_step = Step::Editing;
            m_editOpened = true;
        }
        return TrackStatus::Tracking;
    case Step::Dragging:
        if (event.kind == TrackEventKind::Release && event.button == TrackButton::Left)
            return TrackStatus::Finished;
        break;
    case Step::Editing:
    case Step::Idle:
        return TrackStatus::Tracking;
    }
    if (event.kind == TrackEventKind::Move) {
        // The centre moves by the motion since the previous event.
        m_screenCentre = {m_screenCentre.x + event.pos.x - m_last.x,
                          m_screenCentre.y + event.pos.y - m_last.y};
        m_last = event.pos;
    }
    return TrackStatus::Tracking;
}

void CTrackText::SetEditText(std::string text, const CTrackContext& context) {
    m_editText = std::move(text);
    const QFontMetrics metrics(context.font);
    int widest = 0;
    for (const std::string& line : SplitLines(m_editText))
        widest = std::max(widest, metrics.horizontalAdvance(FromProgramText(line)));
    const int width = std::max(m_editMinWidth, widest + 5);
    if (m_editRect.left + width <= context.viewSize.width())
        m_editRect.right = m_editRect.left + width;
}

void CTrackText::ReadEditBox(const QFontMetrics& metrics) {
    std::string text;
    if (!m_editText.empty())
        for (std::string line : SplitLines(m_editText + "\n")) {
            text += line.empty() ? std::string_view(" ") : dcm::Utf8Prefix(line, kMaxLine);
            text += '\n';
        }
    m_text = dcm::Utf8Prefix(text, kMaxText);
    m_box = Measure(m_text, metrics);
}

bool CTrackText::EndTrack(bool finished, const CTrackContext& context) {
    m_tracking = false;
    const Step step = m_step;
    // Resetting to Idle first lets Draw show the note again.
    m_step = Step::Idle;
    // A drag commits only the moved centre; the text and m_isNew are untouched.
    if (step == Step::Dragging && finished) {
        CMapEntry entry{m_screenCentre, {}};
        context.mapper.PixelToMm({&entry, 1});
        m_centre = entry.mm;
        m_selected = true;
        return true;
    }
    // Nothing is kept when no edit opened, or when tracking ended unfinished by anything but
    // Escape.
    if (!m_editOpened || (!finished && !m_escaped))
        return false;
    // An empty box leaves an existing note as it was.
    if (m_editText.empty())
        return false;
    ReadEditBox(QFontMetrics(context.font));
    // After Escape the edit text is already read into the note, but the answer is false and the
    // centre is not moved.
    if (!finished)
        return false;
    // For example, a box from 100 to 160 by 50 to 80 gives a centre of (130,65).
    m_screenCentre = {(m_editRect.left + m_editRect.right) / 2, (m_editRect.top + m_editRect.bottom) / 2};
    CMapEntry entry{m_screenCentre, {}};
    context.mapper.PixelToMm({&entry, 1});
    m_centre = entry.mm;
    m_selected = true;
    m_isNew = false;
    return true;
}

void CTrackText::Draw(const CDrawContext& context) {
    // A note in its edit box is shown by the box.
    if (m_tracking && (m_step == Step::Editing || m_isNew))
        return;
    UpdateScreen(context.mapper);
    QPainter& painter = context.painter;
    // The box is re-measured with the painter's font each draw, and HitTest uses this size.
    m_box = Measure(m_text, painter.fontMetrics());
    const CRect box = Box();
    int y = box.top;
    // Empty lines are skipped exactly as Measure skips them, so the drawn height matches the box.
    for (const std::string& line : SplitLines(m_text)) {
        if (line.empty())
            continue;
        DrawTextAt(painter, {box.left, y}, FromProgramText(line));
        y += painter.fontMetrics().height();
    }
    // The handles sit 3 pixels outside each box corner.
    if (m_selected)
        for (const CPoint corner :
             {CPoint{box.left - 3, box.top - 3}, CPoint{box.right + 3, box.top - 3},
              CPoint{box.right + 3, box.bottom + 3}, CPoint{box.left - 3, box.bottom + 3}})
            DrawHandle(painter, corner);
}

bool CTrackText::HitTest(CPoint point) const {
    // Unlike the rectangle, this test excludes the right and bottom edges.
    const CRect box = Box().Inflated(6);
    return point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom;
}

void CTrackText::Offset(CDoublePoint delta) {
    // Only the model moves; the screen centre follows at the next UpdateScreen.
    m_centre = {m_centre.x + delta.x, m_centre.y + delta.y};
}

void CTrackText::Store(CArchive& ar) const {
    ar.WritePoint(m_centre);
    ar.WriteString(m_text);
}

void CTrackText::Load(CArchive& ar) {
    m_centre = ar.ReadPoint();
    // Bounding again on load cuts a stored text that exceeds the limits.
    m_text = BoundText(ar.ReadString());
}
