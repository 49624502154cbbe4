// The image view's measurement, statistics and clip tools: event-driven trackers of
// the annotation managers, fed with every mouse and key event until they end.
#include "annotate/CClipObject.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackText.h"
#include "annotate/ProgramText.h"
#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/overlay/OverlayFonts.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CTrackEdit.h"

namespace {

// Maps the active tool to the new measurement or statistics object that a press creates.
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

// Non-clip modes give null, which BeginTracking uses to choose between the clip manager and the
// track manager.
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

// One font serves both the tracker context and the note's edit box, so the box shows text in the
// same font the note is given.
QFont CPixraView::AnnotationFont() {
    return OverlayFont("Small Fonts", 12);
}

bool CPixraView::BeginTracking(QPoint point) {
    CImageState* state = GetCurrentImageState();
    // A second tracking never starts while one runs, and nothing starts without a shown image
    // state.
    if (!state || m_tracker)
        return false;
    const CTrackContext context{*this, AnnotationFont(), size()};
    const CPoint press{point.x(), point.y()};
    const MouseMode mode = m_modes.Get();
    // A clip mode tracks through the clip manager. The flag records this so that EndTracking knows
    // to spread the clip.
    if (auto clip = NewClip(mode)) {
        m_tracker = state->clips().TrackNewClip(press, std::move(clip), context);
        m_trackingClip = true;
    } else {
        m_tracker = state->tracks().TrackNew(press, NewObject(mode), context);
        m_trackingClip = false;
    }
    // With no tracker, false lets mousePressEvent fall back to the base handler.
    if (!m_tracker)
        return false;
    update();
    // A tracker that is no longer Tracking right after the press is ended at once; true is still
    // returned because the press was used.
    if (m_tracker->Status() != TrackStatus::Tracking)
        EndTracking();
    else
        SyncEditBox();
    return true;
}

void CPixraView::FeedTracker(const CTrackEvent& event) {
    if (!m_tracker)
        return;
    (void)m_tracker->Feed(event);
    update();
    // m_tracker is tested again before its status is read. When it is null, SyncEditBox runs and
    // closes the box, because EditedNote then finds no note.
    if (m_tracker && m_tracker->Status() != TrackStatus::Tracking)
        EndTracking();
    else
        SyncEditBox();
}

void CPixraView::EndTracking() {
    // The tracker is moved out first, so any FeedTracker or CancelTracking call made while this
    // runs finds no tracker and returns.
    std::unique_ptr<CTracker> tracker = std::move(m_tracker);
    CloseEditBox();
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

CTrackText* CPixraView::EditedNote() const {
    // Only a text note that is being edited counts; any other tracked object gives null.
    auto* note = m_tracker ? dynamic_cast<CTrackText*>(m_tracker->Object()) : nullptr;
    return note && note->IsEditing() ? note : nullptr;
}

void CPixraView::SyncEditBox() {
    const CTrackText* note = EditedNote();
    if (!note) {
        CloseEditBox();
        return;
    }
    const CRect& rect = note->EditRect();
    // The box is created once per note, and later calls only move and resize it to the note's edit
    // rectangle.
    if (!m_edit) {
        // A stored note shows its text in the box while it is edited.
        m_edit = new CTrackEdit(this);
        m_edit->setFont(AnnotationFont());
        m_edit->setPlainText(FromProgramText(note->EditText()));
        m_edit->moveCursor(QTextCursor::End);
        // The box's keys and loss of focus are turned into tracker events, so Enter, Escape and
        // leaving the box end the note as they would in the view.
        connect(m_edit, &QPlainTextEdit::textChanged, this, &CPixraView::EditTextChanged);
        connect(m_edit, &CTrackEdit::enterPressed, this,
                [this] { FeedTracker(CTrackEvent::Key(TrackKey::Enter)); });
        connect(m_edit, &CTrackEdit::escapePressed, this,
                [this] { FeedTracker(CTrackEvent::Key(TrackKey::Escape)); });
        connect(m_edit, &CTrackEdit::focusLeft, this, [this] { FeedTracker(CTrackEvent::CaptureLost()); });
        m_edit->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        m_edit->show();
        m_edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_edit->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void CPixraView::EditTextChanged() {
    CTrackText* note = EditedNote();
    if (!note || !m_edit)
        return;
    // Every edit goes into the note at once. SyncEditBox then fits the box to the edit rectangle,
    // which the new text may have changed.
    note->SetEditText(ToProgramText(m_edit->toPlainText()), CTrackContext{*this, AnnotationFont(), size()});
    SyncEditBox();
}

void CPixraView::CloseEditBox() {
    CTrackEdit* edit = m_edit;
    if (!edit)
        return;
    // m_edit is cleared and the box disconnected first, so none of its later signals can feed the
    // tracker or reach a box already being closed.
    m_edit = nullptr;
    disconnect(edit, nullptr, this, nullptr);
    // The keys go back to the view (browsing among them) when the box had them.
    if (edit->hasFocus() && !m_detached)
        setFocus(Qt::OtherFocusReason);
    edit->hide();
    // The box may be the sender of the event that ended the note.
    edit->deleteLater();
}
