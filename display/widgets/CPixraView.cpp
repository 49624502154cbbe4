/*
 * Shows one cell of a series window and routes its painting, overlay and coordinate conversion
 * through the current image state. The constructor gives the layout engine this view as its host
 * and hands it to the shared renderer, then registers with the document and follows the shared
 * mouse mode. Each paint draws the cell into an off-screen buffer through PaintCell, then lays the
 * tracker and reference line over it, then copies the buffer once. The overlay level is chosen
 * again whenever the shown state differs from m_levelChosenFor. RenderCell overrides the layout
 * size and ratio only while it paints. After Detach the view reports no image.
 */
#include "display/widgets/CPixraView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "display/CPixraDoc.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"
#include "display/widgets/CPixraViewFrame.h"
#include "display/widgets/ViewCursors.h"

namespace {

// Built on the first call and then shared by the layout engine of every view.
const std::string& LayoutText() {
    static const std::string text = BuiltinLayoutText();
    return text;
}

struct ModeCommand {
    CommandId id;
    MouseMode mode;
};

// Searched in order by ModeOfCommand; a command id missing from this table is not a mode command.
constexpr ModeCommand kModeCommands[] = {
    {CommandId::ModeLut, MouseMode::Lut},
    {CommandId::ModeZoom, MouseMode::Zoom},
    {CommandId::ModePan, MouseMode::Pan},
    {CommandId::ModeAngle, MouseMode::Angle},
    {CommandId::ModeDistance, MouseMode::Distance},
    {CommandId::ModeText, MouseMode::Text},
    {CommandId::ModeArrow, MouseMode::Arrow},
    {CommandId::ModeClipRectangle, MouseMode::ClipRectangle},
    {CommandId::ModeClipCircle, MouseMode::ClipCircle},
    {CommandId::ModeClipManual, MouseMode::ClipManual},
    {CommandId::ModeStatisticRectangle, MouseMode::StatisticRectangle},
    {CommandId::ModeStatisticOval, MouseMode::StatisticOval},
    {CommandId::ModeStatisticManual, MouseMode::StatisticManual},
};

} // namespace

// The cast reaches the private CLayoutHost base, which the layout engine keeps as its host.
CPixraView::CPixraView(CPixraDoc& document, CMouseModeModel& modes, QWidget* parent)
    : QWidget(parent), m_document(document), m_modes(modes), m_interaction(modes),
      m_overlay(std::make_unique<CLayoutEngine>(static_cast<CLayoutHost&>(*this), LayoutText())) {
    // Every paint covers the whole cell from the buffer, so Qt need not clear or fill the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Angles, free-hand outlines and their rubber lines follow the mouse between clicks.
    setMouseTracking(true);
    setFont(HostFont());
    m_renderer.SetFont(HostFont());
    m_renderer.SetOverlay(m_overlay.get());
    m_overlay->LoadLayouts();
    // From here on the document calls OnUpdate; Detach undoes this registration.
    m_document.AddView(this);
    UpdateCursor();
    // A mode chosen in any cell of any window shows in every cell.
    m_modeSubscription = m_modes.Observe([this](MouseMode) { UpdateCursor(); });
}

// Detach returns at once when it has already run, so an explicit Detach before deletion is
// harmless.
CPixraView::~CPixraView() {
    Detach();
}

void CPixraView::Detach() {
    if (m_detached)
        return;
    // A tracking ends quietly: the window may be going too, and must not be told.
    m_detached = true;
    if (m_tracker)
        m_tracker->Cancel();
    // The tracker is cancelled before it is destroyed, so it ends without reporting to anyone.
    m_tracker.reset();
    CloseEditBox();
    m_document.RemoveView(this);
}

// Returns the nearest ancestor that implements CPixraViewFrame, skipping ordinary widgets in
// between; null when there is none.
CPixraViewFrame* CPixraView::Frame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CPixraViewFrame*>(w))
            return frame;
    return nullptr;
}

// Any tracking is cancelled first because its points belong to the image being left; the same
// index changes nothing and keeps the tracking.
void CPixraView::SetImageIndex(int index) {
    if (index == m_imageIndex)
        return;
    CancelTracking();
    m_imageIndex = index;
    InitialUpdate();
}

void CPixraView::InitialUpdate() {
    // Without an image the interaction keeps the window it had.
    if (const CImageState* state = GetCurrentImageState())
        m_interaction.TakeWindowFrom(*state);
    m_overlay->ChooseLevel();
    // May be null; PaintCell and OnUpdate compare it with the shown state to tell whether the
    // image changed since.
    m_levelChosenFor = GetCurrentImageState();
    update();
}

void CPixraView::SetActive(bool active) {
    if (active == m_isActive)
        return;
    m_isActive = active;
    update();
    // Becoming active also asks the document's other views to repaint; becoming inactive repaints
    // only this cell.
    if (active)
        m_document.UpdateAllViews(this, UpdateHint::Repaint);
}

CSeriesImage* CPixraView::GetCurrentEntry() const {
    // After Detach the cell shows nothing, whatever the document holds at the index.
    return m_detached ? nullptr : m_document.GetImage(m_imageIndex);
}

CImageState* CPixraView::GetCurrentImageState() const {
    CSeriesImage* entry = GetCurrentEntry();
    return entry ? &entry->state() : nullptr;
}

const dcm::CDicomImage* CPixraView::GetCurrentDicomImage() const {
    CSeriesImage* entry = GetCurrentEntry();
    return entry ? &entry->image() : nullptr;
}

// For an id missing from the table, `mode` is left as it was.
bool CPixraView::ModeOfCommand(CommandId id, MouseMode& mode) {
    for (const ModeCommand& entry : kModeCommands) {
        if (entry.id == id) {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

void CPixraView::UpdateCursor() {
    setCursor(CursorForMode(m_modes.Get()));
}

// --- coordinates ---------------------------------------------------------------

std::optional<CCellMapper> CPixraView::CellMapper() const {
    // The mapper takes the state's geometry, an origin at the cell's corner, the centring of the
    // bitmap in the device-sized cell and the ratio, so callers work in logical pixels.
    CImageState* state = GetCurrentImageState();
    if (!state)
        return std::nullopt;
    const qreal dpr = devicePixelRatioF();
    const QSize device = CCellRenderer::DeviceCellSize(size(), dpr);
    const QPoint centring = CCellRenderer::CentringOffset(state->GetBitmap(), device);
    return CCellMapper(state->Geometry(), QPoint(0, 0), centring, dpr);
}

// Without an image the entries are left unchanged; the same holds in PixelToMm.
void CPixraView::MmToPixel(std::span<CMapEntry> entries) const {
    if (const auto mapper = CellMapper())
        mapper->MmToPixel(entries);
}

void CPixraView::PixelToMm(std::span<CMapEntry> entries) const {
    if (const auto mapper = CellMapper())
        mapper->PixelToMm(entries);
}

double CPixraView::Zoom() const {
    // In the logical pixels the trackers work in, as the mapper converts.
    const auto mapper = CellMapper();
    return mapper ? mapper->Zoom() : 1.0;
}

// --- overlay -------------------------------------------------------------------

QRect CPixraView::GetLayoutClientRect() const {
    // While RenderCell runs, m_layoutSize holds the picture's logical size, so the overlay lays
    // out for the picture and not for the widget.
    return m_layoutSize.isValid() ? QRect(QPoint(0, 0), m_layoutSize) : rect();
}

QFont CPixraView::HostFont() const {
    return OverlayFont("Verdana", 13);
}

int CPixraView::GetSeriesImageCount() const {
    return m_document.GetImageCount();
}

double CPixraView::DevicePixelRatio() const {
    return m_layoutDpr.value_or(devicePixelRatioF());
}

void CPixraView::SetOverlayMode(int mode, int cap) {
    m_overlay->SetOverlayMode(mode, cap);
    m_overlay->ChooseLevel();
    m_levelChosenFor = GetCurrentImageState();
    update();
}

int CPixraView::OverlayMode() const {
    return m_overlay->OverlayMode();
}

int CPixraView::LevelCap() const {
    return m_overlay->LevelCap();
}

// The level is chosen both before and after the layouts are read; recording the shown state spares
// the next paint another choice.
void CPixraView::ReloadOverlay() {
    m_overlay->ChooseLevel();
    m_overlay->LoadLayouts();
    m_overlay->ChooseLevel();
    m_levelChosenFor = GetCurrentImageState();
    update();
}

// --- painting ------------------------------------------------------------------

CellFrame CPixraView::ActiveFrame() const {
    // An inactive cell draws no frame; an active one draws the focused or the unfocused frame
    // depending on keyboard focus.
    if (!m_isActive)
        return CellFrame::None;
    return hasFocus() ? CellFrame::Focused : CellFrame::Unfocused;
}

// A zero-width or zero-height cell leaves the fit pending until a paint with a real size.
void CPixraView::FitIfPending(CImageState& state, QSize deviceCell) {
    // The first image to arrive has not been fitted by anyone yet.
    if (state.Geometry().refitPending() && deviceCell.width() > 0 && deviceCell.height() > 0)
        (void)state.FitToCell(deviceCell.width(), deviceCell.height());
}

void CPixraView::PaintCell(QPainter& painter, const QRect& cell, CellFrame frame) {
    CImageState* state = GetCurrentImageState();
    if (state) {
        // The ratio comes from the painter's device, so a picture drawn at another ratio is fitted
        // at its own ratio.
        FitIfPending(*state,
                     CCellRenderer::DeviceCellSize(cell.size(), painter.device()->devicePixelRatioF()));
        // The state changed since the level was chosen (browsing, or an image arriving), so the
        // overlay chooses again before it draws.
        if (m_levelChosenFor != state) {
            m_overlay->ChooseLevel();
            m_levelChosenFor = state;
        }
    }
    m_renderer.DrawCell(painter, cell, state, frame);
}

void CPixraView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QSize device = CCellRenderer::DeviceCellSize(size(), dpr);
    // The buffer is reallocated only when the device size changes; its ratio is set on every
    // paint.
    if (m_buffer.size() != device)
        m_buffer = QImage(device, QImage::Format_RGB32);
    m_buffer.setDevicePixelRatio(dpr);
    {
        QPainter painter(&m_buffer);
        PaintCell(painter, rect(), ActiveFrame());
    }
    if (m_tracker) {
        // What the tracker draws is not in a manager yet: over the cell, then one copy.
        QPainter painter(&m_buffer);
        const QColor colour = m_trackingClip ? QColor(255, 0, 0) : textColour;
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.setFont(AnnotationFont());
        m_tracker->Draw(CDrawContext{painter, *this, nullptr});
    }
    if (m_referencePlane) {
        // Only on the screen: a picture saved or copied shows the image as it is.
        QPainter painter(&m_buffer);
        PaintReferenceLine(painter);
    }
    QPainter(this).drawImage(0, 0, m_buffer);
}

// Order matters: the state is saved and fitted, the overrides set, the layouts loaded, the cell
// painted, then the state restored, the overrides cleared and the layouts loaded again for the
// widget.
QImage CPixraView::RenderCell(QSize size, qreal dpr) {
    CImageState* state = GetCurrentImageState();
    const QSize target = CCellRenderer::DeviceCellSize(size, dpr);
    // The picture is a cell of its own: this cell keeps its zoom, pan and pixels.
    std::optional<CImageState::CPictureScope> scope;
    if (state) {
        // Resetting the scope before the overrides are cleared gives the cell back its zoom, pan
        // and pixels.
        scope.emplace(*state);
        (void)state->FitToCell(target.width(), target.height());
    }
    m_layoutSize = size;
    m_layoutDpr = dpr;
    m_overlay->LoadLayouts();
    m_overlay->ChooseLevel();
    QImage picture(target, QImage::Format_RGB32);
    picture.setDevicePixelRatio(dpr);
    {
        QPainter painter(&picture);
        PaintCell(painter, QRect(QPoint(0, 0), size), CellFrame::None);
    }
    scope.reset();
    m_layoutSize = QSize();
    m_layoutDpr.reset();
    m_overlay->LoadLayouts();
    m_overlay->ChooseLevel();
    return picture;
}

// Every resized cell reloads its layouts; only the top-left cell fits its image and passes the
// geometry on through the document, so a grid is fitted once.
void CPixraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->LoadLayouts();
    m_overlay->ChooseLevel();
    m_levelChosenFor = GetCurrentImageState();
    CImageState* state = GetCurrentImageState();
    const QSize device = CCellRenderer::DeviceCellSize(size(), devicePixelRatioF());
    const CPixraViewFrame* frame = Frame();
    if (state && device.width() > 0 && device.height() > 0 && frame && frame->IsTopLeftView(*this)) {
        (void)state->FitToCell(device.width(), device.height());
        m_document.PropagateState(this, *state, StateMask::kGeometry, true);
    }
}

// Load progress and added referenced images never repaint the cell; images arriving repaint only a
// cell whose shown state differs from the one its level was chosen for, such as a cell that had no
// image (null) and now has one.
void CPixraView::OnUpdate(CDocumentView*, UpdateHint hint) {
    switch (hint) {
    case UpdateHint::LoadProgress:
    case UpdateHint::ReferencedImagesAdded:
        return;
    case UpdateHint::LoadFinished:
        // The series is whole now: an overlay that counts its images shows the total.
        break;
    case UpdateHint::ImagesAdded:
        // Only a cell that was waiting for its image changes.
        if (m_levelChosenFor == GetCurrentImageState())
            return;
        break;
    default:
        break;
    }
    update();
}

// Without a frame the change goes unreported.
void CPixraView::StateChanged() {
    if (CPixraViewFrame* frame = Frame())
        frame->ViewStateChanged();
}
