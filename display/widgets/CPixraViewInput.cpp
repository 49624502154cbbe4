// The image view's mouse, keys, context menu and commands.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "commands/CCommandRouter.h"
#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CPixraViewFrame.h"
#include "display/widgets/CTrackEdit.h"
#include "display/widgets/ViewKeys.h"
#include "pixels/Rounding.h"

namespace {

// The commands that add, remove or replace measurements, statistics regions or clips.
bool ChangesObjects(CommandId id) {
    // These are the ids for which OnCommand cancels the trackings of every view of the document
    // before it acts.
    switch (id) {
    case CommandId::ResetMeasure:
    case CommandId::ResetClip:
    case CommandId::ResetAll:
    case CommandId::DeleteMeasure:
    case CommandId::DuplicateStatistic:
        return true;
    default:
        return false;
    }
}

// Maps a Qt button to the tracker's button kind; any other button, such as a side button, becomes
// None.
TrackButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TrackButton::Left;
    case Qt::RightButton:
        return TrackButton::Right;
    case Qt::MiddleButton:
        return TrackButton::Middle;
    default:
        return TrackButton::None;
    }
}

// Gives the same mapping for the interaction's own button kind, which is a separate enum from the
// tracker's.
ViewButton ViewButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return ViewButton::Left;
    case Qt::RightButton:
        return ViewButton::Right;
    case Qt::MiddleButton:
        return ViewButton::Middle;
    default:
        return ViewButton::None;
    }
}

} // namespace

// Cine playback stops on any press. While a tracker is active every press goes only to it, so the
// view is neither activated in its frame nor given focus until the tracking ends.
void CPixraView::mousePressEvent(QMouseEvent* event) {
    StopCine();
    const QPoint point = event->position().toPoint();
    if (m_tracker) {
        FeedTracker(
            {TrackEventKind::Press, {point.x(), point.y()}, ButtonOf(event->button()), TrackKey::None});
        return;
    }
    // The frame's active view becomes this one before the press is interpreted; a view with no
    // frame skips this.
    if (CPixraViewFrame* frame = Frame())
        frame->ActivateView(*this);
    setFocus(Qt::MouseFocusReason);
    const CPoint at{point.x(), point.y()};
    // Press picks one of four outcomes. Consumed accepts the event. Drag leaves the interaction to
    // follow the moves. Track starts a tracker at the point, falling back to the base handler when
    // none starts. Pass hands the event to QWidget.
    switch (m_interaction.Press(at, ViewButtonOf(event->button()), GetCurrentImageState())) {
    case CViewInteraction::PressAction::Consumed:
        event->accept();
        break;
    case CViewInteraction::PressAction::Drag:
        break;
    case CViewInteraction::PressAction::Track:
        // BeginTracking returns false when no image state is shown, when a tracker already runs,
        // or when the manager creates no tracker.
        if (!BeginTracking(point))
            QWidget::mousePressEvent(event);
        break;
    case CViewInteraction::PressAction::Pass:
        QWidget::mousePressEvent(event);
        break;
    }
}

void CPixraView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_tracker) {
        FeedTracker(CTrackEvent::Move(point.x(), point.y()));
        return;
    }
    // The interaction gets the cell size in device pixels with the ratio, matching the units the
    // image state is zoomed and panned in.
    const qreal ratio = devicePixelRatioF();
    const QSize device = CCellRenderer::DeviceCellSize(size(), ratio);
    switch (m_interaction.Move({point.x(), point.y()}, GetCurrentImageState(),
                               {device.width(), device.height(), ratio})) {
    // Only when no drag is going on is the point probed and the base handler run. Changed uses
    // repaint, not update, so a drag is drawn at once rather than waiting for the event loop.
    case CViewInteraction::MoveAction::Pass:
        ProbeAt(point);
        QWidget::mouseMoveEvent(event);
        break;
    case CViewInteraction::MoveAction::Changed:
        repaint();
        break;
    case CViewInteraction::MoveAction::Unchanged:
        break;
    }
}

void CPixraView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_tracker) {
        const QPoint p = event->position().toPoint();
        FeedTracker(CTrackEvent::Release(p.x(), p.y(), ButtonOf(event->button())));
        return;
    }
    CImageState* state = GetCurrentImageState();
    const CViewInteraction::CReleaseOutcome outcome =
        m_interaction.Release(ViewButtonOf(event->button()), state);
    // The base handler gets the release only when the interaction did not use it.
    if (!outcome.handled) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    switch (outcome.propagation) {
    // Only the change in centre and width is sent, so the other views shift their own window by
    // the same amount instead of taking this view's values.
    case CViewInteraction::Propagation::LutDelta:
        m_document.PropagateLutDelta(this, *state, outcome.centreDelta, outcome.widthDelta);
        break;
    case CViewInteraction::Propagation::Geometry:
        m_document.PropagateState(this, *state, StateMask::kGeometry, false);
        break;
    case CViewInteraction::Propagation::None:
        break;
    }
    // Every handled release updates and reports the state change, even when nothing propagates.
    update();
    StateChanged();
}

void CPixraView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_tracker) {
        const QPoint p = event->position().toPoint();
        FeedTracker(CTrackEvent::DoubleClick(p.x(), p.y()));
        return;
    }
    // Only Control is passed on; Shift and the other modifiers are dropped for double clicks.
    const unsigned modifiers = (event->modifiers() & Qt::ControlModifier) ? kControlModifier : kNoModifier;
    // Without a tool the double click has nothing to clear: it singles the cell out.
    const bool noTool = m_modes.Get() == MouseMode::None;
    switch (m_interaction.DoubleClick(ViewButtonOf(event->button()), modifiers)) {
    case CViewInteraction::DoubleClickAction::Pass:
        QWidget::mouseDoubleClickEvent(event);
        return;
    case CViewInteraction::DoubleClickAction::ReloadOverlay:
        ReloadOverlay();
        break;
    case CViewInteraction::DoubleClickAction::ModeCleared:
        // The cell is toggled only when no tool was active at the double click and an image is
        // shown; otherwise the event falls through to StateChanged.
        if (noTool && ShowsImage()) {
            if (CPixraViewFrame* frame = Frame()) {
                // The window may delete this view (later): nothing of it is used after.
                frame->ToggleSingleCell(*this);
                return;
            }
        }
        break;
    }
    StateChanged();
}

void CPixraView::wheelEvent(QWheelEvent* event) {
    // The wheel is always accepted, so it never reaches a parent widget, even while a drag or
    // tracking blocks it.
    event->accept();
    if (m_tracker || m_interaction.Captured() != ViewButton::None)
        return; // a drag or a tracking holds the cell
    unsigned modifiers = kNoModifier;
    if (event->modifiers() & Qt::ControlModifier)
        modifiers |= kControlModifier;
    if (event->modifiers() & Qt::ShiftModifier)
        modifiers |= kShiftModifier;
    // Some platforms turn a wheel held with Shift into a horizontal one.
    const QPoint delta = event->angleDelta();
    const int turn = delta.y() != 0 ? delta.y() : delta.x();
    // Turn turns the angle and the modifiers into an action and a signed notch count. None means
    // the wheel does nothing this time.
    const CWheelOutcome outcome = m_wheel.Turn(turn, modifiers);
    if (outcome.action == WheelAction::None)
        return;
    if (outcome.action == WheelAction::Zoom) {
        // Zooming keeps the image point under the cursor fixed (see ZoomAt).
        ZoomAt(event->position().toPoint(), CWheelModel::ZoomFactor(outcome.notches));
        return;
    }
    CPixraViewFrame* frame = Frame();
    // Browsing needs the frame; a view outside a frame ignores non-zoom wheel turns.
    if (!frame)
        return;
    StopCine();
    frame->ActivateView(*this);
    const bool page = outcome.action == WheelAction::Page;
    // The sign picks the direction, and Page picks page keys over arrows. For example, notches -2
    // with Page sends PageUp twice, one key per notch.
    const int key = outcome.notches > 0 ? (page ? Qt::Key_PageDown : Qt::Key_Right)
                                        : (page ? Qt::Key_PageUp : Qt::Key_Left);
    // As the keys browse: the window may delete this view (later), so only the frame is
    // used from here on.
    for (int i = 0; i < std::abs(outcome.notches); ++i)
        frame->HandleBrowseKey(*this, key);
}

// Keeps the image point under the cursor fixed while zooming. The cursor is mapped to mm before
// the zoom and the same mm point back to screen after it; the pan then moves it back by the
// difference. For example, a cursor at x 100 whose point lands at x 130 pans by (100 - 130) *
// ratio, -30 at ratio 1.
void CPixraView::ZoomAt(QPoint point, double factor) {
    CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    CMapEntry anchor{{point.x(), point.y()}, {}};
    // The anchor must be mapped before ZoomBy, while the mapping still has the old zoom.
    CellMapper()->PixelToMm({&anchor, 1});
    const qreal ratio = devicePixelRatioF();
    const QSize device = CCellRenderer::DeviceCellSize(size(), ratio);
    // When ZoomBy reports no change, nothing is panned, repainted or propagated.
    if (!state->ZoomBy(factor, device.width(), device.height()))
        return;
    CMapEntry moved{{}, anchor.mm};
    // The pan is computed in widget pixels and scaled by the ratio and rounded, because Pan takes
    // device pixels like ZoomBy.
    CellMapper()->MmToPixel({&moved, 1});
    (void)state->Pan(Rnd((point.x() - moved.screen.x) * ratio), Rnd((point.y() - moved.screen.y) * ratio),
                     device.width(), device.height());
    repaint();
    m_document.PropagateState(this, *state, StateMask::kGeometry, false);
    StateChanged();
}

void CPixraView::keyPressEvent(QKeyEvent* event) {
    if (m_tracker) {
        // A tracking takes every key (a text note is typed, Escape cancels).
        FeedTracker(CTrackEvent::Key(TrackKeyOf(event->key())));
        event->accept();
        return;
    }
    // The lookup uses the whole key combination, modifiers included. An unbound key goes to the
    // base handler, so parents still see it.
    const CViewKey* binding = FindViewKey(event->keyCombination());
    if (binding == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Every bound action other than Browse is handled by the view itself.
    if (binding->action != ViewKeyAction::Browse) {
        HandleHabitKey(*binding);
        return;
    }
    StopCine();
    // The series window browses with the key; nothing else handles it (the grid would
    // move the active cell a second time). The window may delete this view: it is
    // deleted later, and nothing of it is touched after the call.
    if (CPixraViewFrame* frame = Frame())
        frame->HandleBrowseKey(*this, binding->key.key());
}

void CPixraView::contextMenuEvent(QContextMenuEvent* event) {
    CPixraViewFrame* frame = Frame();
    CCommandRouter* router = frame ? frame->Router() : nullptr;
    // Without a frame or a router no menu opens at all, since every entry is a router action.
    if (!router)
        return;
    frame->ActivateView(*this);
    // The actions are refreshed after this view is activated, so their enabled and checked states
    // reflect this view.
    router->UpdateActions();
    // Menu 147: owned by the top-level window, so that commands route as from the menu bar.
    auto* menu = new QMenu(window());
    // The menu is created on the heap and shown without blocking, so it deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(router->Action(CommandId::ModeZoom));
    menu->addAction(router->Action(CommandId::ModePan));
    menu->addAction(router->Action(CommandId::ModeLut));
    // The window submenu is offered only when an image is shown.
    if (ShowsImage()) {
        QMenu* windows = menu->addMenu(tr("&Window"));
        FillWindowMenu(*windows);
    }
    menu->addSeparator();
    menu->addAction(router->Action(CommandId::DicomInfo));
    // A menu opened by keyboard has no mouse position, so it opens just inside the view's top left
    // corner.
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    menu->popup(at);
}

void CPixraView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The status line is cleared on leaving, except while cine runs.
    if (!m_cine)
        ShowStatus(QString());
}

void CPixraView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Each focus change schedules a repaint of the view.
    update();
}

void CPixraView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
    // The focus going elsewhere takes the mouse from a tracking too; a popup leaves the
    // focus here, and the note's own edit box taking it is part of the tracking.
    const QWidget* now = QApplication::focusWidget();
    // The tracking loses capture only when focus goes to no widget, or to a widget that is neither
    // this view nor the note's edit box.
    if (m_tracker && (now == nullptr || (now != this && now != m_edit)))
        FeedTracker(CTrackEvent::CaptureLost());
}

// --- commands ------------------------------------------------------------------

void CPixraView::Rotate(int operation, bool absolute) {
    // The operation codes come from OnCommand, where only ResetRotation is absolute. The result of
    // ApplyOrientation is ignored, and the repaint and geometry propagation always follow.
    CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    (void)state->ApplyOrientation(operation, absolute);
    repaint();
    m_document.PropagateState(this, *state, StateMask::kGeometry, false);
}

// Resets the masked parts of the shown state and spreads them. Geometry is refit to the cell after
// the reset. The LUT goes to the others through RestoreLutOfOthers and is taken out of the mask,
// so PropagateState does not send it a second time. For example, kAll resets everything, fits,
// restores the others' LUT, then propagates kAll without kLut. Finally every view repaints.
void CPixraView::ResetWithMask(int mask) {
    CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    state->ResetState(mask);
    if (mask & StateMask::kGeometry) {
        const QSize device = CCellRenderer::DeviceCellSize(size(), devicePixelRatioF());
        (void)state->FitToCell(device.width(), device.height());
    }
    if (mask & StateMask::kLut) {
        m_document.RestoreLutOfOthers(this, *state, false);
        mask &= ~StateMask::kLut;
        // The interaction takes its window values from the reset state, so they follow the reset.
        m_interaction.TakeWindowFrom(*state);
    }
    if (mask != 0)
        m_document.PropagateState(this, *state, mask, false);
    m_document.UpdateAllViews(nullptr, UpdateHint::Repaint);
}

void CPixraView::OnProperties() {
    // The signal hands this view to whoever shows the properties.
    emit propertiesRequested(this);
}

void CPixraView::OnSaveAs() {
    // The signal hands this view to whoever saves it.
    emit saveAsRequested(this);
}

// Every command first stops cine and ends any running tracking, so the command never acts while an
// object is half drawn.
bool CPixraView::OnCommand(CommandId id) {
    StopCine();
    if (m_tracker) {
        // Whatever the command, the tracking ends first, as Escape would end it; Delete
        // only cancels it.
        CancelTracking();
        if (id == CommandId::DeleteMeasure)
            return true;
    }
    if (ChangesObjects(id))
        m_document.CancelAllTracking(); // no other cell may go on tracking what goes
    MouseMode mode{};
    // A mode command toggles: choosing the active mode again returns to None. Without an image the
    // command is still reported handled but changes nothing.
    if (ModeOfCommand(id, mode)) {
        if (ShowsImage())
            m_modes.Set(m_modes.Get() == mode ? MouseMode::None : mode);
        return true;
    }
    // Every listed id returns true even when no image or state is present, so the router treats it
    // as handled. Only default returns false, leaving the id to other handlers.
    switch (id) {
    case CommandId::Rotate90Right:
        Rotate(1, false);
        return true;
    case CommandId::Rotate180:
        Rotate(2, false);
        return true;
    case CommandId::Rotate90Left:
        Rotate(3, false);
        return true;
    case CommandId::Mirror:
        Rotate(4, false);
        return true;
    case CommandId::Flip:
        Rotate(6, false);
        return true;
    case CommandId::ResetRotation:
        Rotate(0, true);
        return true;
    case CommandId::ResetLut:
        ResetWithMask(StateMask::kLut);
        return true;
    case CommandId::ResetZoomPan:
        ResetWithMask(StateMask::kGeometry);
        return true;
    case CommandId::ResetMeasure:
        ResetWithMask(StateMask::kMeasurements);
        return true;
    case CommandId::ResetClip:
        ResetWithMask(StateMask::kClip);
        return true;
    case CommandId::ResetAll:
        ResetWithMask(StateMask::kAll);
        return true;
    case CommandId::Properties:
        if (ShowsImage())
            OnProperties();
        return true;
    case CommandId::DeleteMeasure:
        // Only the selected measurement of the shown image is deleted.
        if (CImageState* state = GetCurrentImageState()) {
            state->tracks().DeleteSelected();
            update();
        }
        return true;
    case CommandId::DuplicateStatistic:
        if (CImageState* state = GetCurrentImageState()) {
            // The selected object is made current first because the duplicate is made from the
            // current one.
            state->tracks().MakeSelectedCurrent();
            (void)state->tracks().DuplicateCurrent();
            update();
        }
        return true;
    case CommandId::SaveAs:
        if (ShowsImage())
            OnSaveAs();
        return true;
    case CommandId::Invert:
        ToggleInversion();
        return true;
    case CommandId::ViewFit:
        FitOrActual(false);
        return true;
    case CommandId::ViewActualPixels:
        FitOrActual(true);
        return true;
    case CommandId::EditCopy:
        CopyToClipboard();
        return true;
    case CommandId::WindowPresets:
        // The tool bar's button opens its menu itself; the command alone has nothing to do.
        return true;
    default:
        return false;
    }
}

// The first value of each state is whether the command is enabled and the second whether it is
// checked. A mode command is checked while its mode is active.
bool CPixraView::OnUpdateCommand(CommandId id, CCommandState& state) {
    MouseMode mode{};
    if (ModeOfCommand(id, mode)) {
        state = {ShowsImage(), m_modes.Get() == mode};
        return true;
    }
    switch (id) {
    case CommandId::Rotate90Right:
    case CommandId::Rotate180:
    case CommandId::Rotate90Left:
    case CommandId::Mirror:
    case CommandId::Flip:
    case CommandId::ResetRotation:
    case CommandId::ResetMeasure:
    case CommandId::ResetClip:
    case CommandId::SaveAs:
    case CommandId::Properties:
    case CommandId::ResetLut:
    case CommandId::ResetZoomPan:
    case CommandId::ResetAll:
        // Every operation on the shown image needs one.
        state = {ShowsImage(), false};
        return true;
    case CommandId::Invert:
        state = {ShowsImage(), IsInverted()};
        return true;
    // WindowPresets is enabled with an image even though OnCommand does nothing for it, because
    // the tool bar button opens the menu.
    case CommandId::WindowPresets:
    case CommandId::ViewFit:
    case CommandId::ViewActualPixels:
    case CommandId::EditCopy:
        state = {ShowsImage(), false};
        return true;
    case CommandId::DeleteMeasure: {
        const CImageState* shown = GetCurrentImageState();
        // Delete is enabled only when the shown image has a selected object.
        state = {shown && shown->tracks().GetSelected() != nullptr, false};
        return true;
    }
    case CommandId::DuplicateStatistic: {
        const CImageState* shown = GetCurrentImageState();
        const CTrackObject* selected = shown ? shown->tracks().GetSelected() : nullptr;
        // Duplicate is enabled only for a selected statistics object, the same object OnCommand
        // makes current and copies.
        state = {selected && selected->IsStatistical(), false};
        return true;
    }
    default:
        return false;
    }
}
