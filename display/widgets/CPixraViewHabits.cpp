// The image view's habits from other viewers: window presets, inversion, cine and the
// value under the pointer.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/LinkedSeries.h"
#include "display/PixelProbe.h"
#include "display/ScoutLines.h"
#include "display/widgets/CPixraScoutView.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/ViewKeys.h"

namespace {

// The steady clock of cine, in seconds.
double Now() {
    // One clock shared by every view, started on the first call, so times are seconds since then.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

// --- window presets ------------------------------------------------------------

void CPixraView::ApplyWindow(int centre, int width) {
    // Does nothing without an image or when SetWindow reports false; the inversion flag is kept as
    // it is.
    CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    const int oldCentre = state->lut().centre();
    const int oldWidth = state->lut().width();
    if (!state->SetWindow(centre, width, state->lut().inverted()))
        return;
    // As the release of a window drag: the others move by the same difference.
    m_document.PropagateLutDelta(this, *state, oldCentre - state->lut().centre(),
                                 state->lut().width() - oldWidth);
    // The next window drag starts from the window just set.
    m_interaction.TakeWindowFrom(*state);
    repaint();
    StateChanged();
}

// 0 takes the image's initial window; 1 to N index the preset list, so with three presets 2 picks
// presets[1], while 4 or -1 return false and change nothing.
bool CPixraView::ApplyPresetNumber(int number) {
    const CImageState* state = GetCurrentImageState();
    if (!state)
        return false;
    if (number == 0) {
        ApplyWindow(state->InitialWindow().centre, state->InitialWindow().width);
        return true;
    }
    const std::vector<CWindowPreset> presets = WindowPresets(*state);
    if (number < 1 || number > static_cast<int>(presets.size()))
        return false;
    const CWindowPreset& preset = presets[static_cast<std::size_t>(number - 1)];
    ApplyWindow(preset.centre, preset.width);
    return true;
}

// Each preset becomes a checkable action, checked when both centre and width equal the current
// window; the first nine show their number after a tab, matching ApplyPresetNumber. Does nothing
// without an image.
void CPixraView::FillWindowMenu(QMenu& menu) {
    const CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    const std::vector<CWindowPreset> presets = WindowPresets(*state);
    int number = 0;
    for (const CWindowPreset& preset : presets) {
        ++number;
        QString text = QString::fromStdString(PresetText(preset));
        if (number <= 9)
            text += QStringLiteral("\t%1").arg(number);
        QAction* action = menu.addAction(text);
        action->setCheckable(true);
        action->setChecked(state->lut().centre() == preset.centre && state->lut().width() == preset.width);
        // The action may fire after the view is gone; the guarded pointer turns that into nothing,
        // and the values are captured by copy.
        QPointer<CPixraView> self(this);
        connect(action, &QAction::triggered, this, [self, centre = preset.centre, width = preset.width] {
            if (self)
                self->ApplyWindow(centre, width);
        });
    }
}

// --- inversion -----------------------------------------------------------------

void CPixraView::ToggleInversion() {
    // The centre and width stay and only the inversion flips; the inversion is passed on whatever
    // SetWindow returns.
    CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    (void)state->SetWindow(state->lut().centre(), state->lut().width(), !state->lut().inverted());
    m_document.PropagateInversion(this, *state);
    repaint();
    StateChanged();
}

bool CPixraView::IsInverted() const {
    const CImageState* state = GetCurrentImageState();
    return state && state->lut().inverted();
}

// --- cine ----------------------------------------------------------------------

void CPixraView::StartCine() {
    // Needs an image and at least two images in the series; a second start replaces the model,
    // taking the shown image's rate or the default.
    const CImageState* state = GetCurrentImageState();
    if (!state || m_document.GetImageCount() < 2)
        return;
    m_cine.emplace(CCineModel::RateOfImage(state->image()).value_or(CCineModel::kDefaultRate));
    // The timer is made once and is single-shot: each tick starts it again with a fresh delay.
    if (!m_cineTimer) {
        m_cineTimer = new QTimer(this);
        m_cineTimer->setSingleShot(true);
        m_cineTimer->setTimerType(Qt::PreciseTimer);
        connect(m_cineTimer, &QTimer::timeout, this, &CPixraView::CineTick);
    }
    // The first image is the one shown: the next is due one interval on.
    m_cineTimer->start(m_cine->FrameShown(Now()));
    ShowCineRate();
}

void CPixraView::StopCine() {
    if (!m_cine)
        return;
    m_cine.reset();
    // m_cine is only set in StartCine after the timer exists, so the timer is never null here.
    m_cineTimer->stop();
    ShowStatus(QString());
}

void CPixraView::CineTick() {
    if (!m_cine)
        return;
    const int count = m_document.GetImageCount();
    // Stops when the series emptied or the index no longer shows an image.
    if (count < 1 || !ShowsImage()) {
        StopCine();
        return;
    }
    const int left = m_imageIndex;
    // SetImageIndex also cancels any tracking and runs the initial update for the new image.
    SetImageIndex(CCineModel::Next(m_imageIndex, count));
    // The image left frees its buffers unless another cell still shows it.
    ReleaseIfHidden(left);
    // Painted now, so that the next image is timed from the end of this one's paint: a
    // slow paint lowers the rate, it never piles up frames ahead of the user's input.
    repaint();
    m_cineTimer->start(m_cine->FrameShown(Now()));
    ShowCineRate();
}

// Views includes this view, so an index equal to the one now shown is kept and nothing is
// released.
void CPixraView::ReleaseIfHidden(int index) {
    // A whole series played through would otherwise keep every image's buffers.
    for (CDocumentView* other : m_document.Views())
        if (const auto* view = dynamic_cast<const CPixraView*>(other); view && view->imageIndex() == index)
            return;
    // Caches are released only when the image holds some.
    if (CSeriesImage* entry = m_document.GetImage(index); entry && entry->state().HoldsCaches())
        entry->state().ReleaseCaches();
}

void CPixraView::ShowCineRate() {
    if (m_cine)
        ShowStatus(QStringLiteral("Cine: %1 images/s").arg(m_cine->ReachedRate()));
}

// --- cells -------------------------------------------------------------------

void CPixraView::FitOrActual(bool actualPixels) {
    // Uses the device size of the cell; when the state reports no change, nothing repaints or
    // propagates.
    CImageState* state = GetCurrentImageState();
    if (!state)
        return;
    const QSize device = CCellRenderer::DeviceCellSize(size(), devicePixelRatioF());
    const bool changed = actualPixels ? state->ShowActualPixels(device.width(), device.height())
                                      : state->FitWholeImage(device.width(), device.height());
    if (!changed)
        return;
    repaint();
    m_document.PropagateState(this, *state, StateMask::kGeometry, false);
    StateChanged();
}

void CPixraView::CopyToClipboard() {
    if (!ShowsImage())
        return;
    // Rendered at the widget's own size and ratio through PaintCell, so the picture has no frame,
    // no tracker drawing and no reference line.
    const QImage picture = RenderCell(size(), devicePixelRatioF());
    QGuiApplication::clipboard()->setImage(picture);
}

// --- keys ----------------------------------------------------------------------

void CPixraView::HandleHabitKey(const CViewKey& binding) {
    // Preset, fit and actual pixels stop cine first; Browse is left to the series window, and
    // faster or slower change nothing unless cine plays.
    switch (binding.action) {
    case ViewKeyAction::Browse:
        break; // the series window's
    case ViewKeyAction::Preset:
        StopCine();
        // No such preset: every view repaints instead.
        if (!ApplyPresetNumber(binding.preset))
            m_document.UpdateAllViews(nullptr, UpdateHint::Repaint);
        break;
    case ViewKeyAction::Invert:
        ToggleInversion();
        break;
    case ViewKeyAction::Fit:
        StopCine();
        FitOrActual(false);
        break;
    case ViewKeyAction::ActualPixels:
        StopCine();
        FitOrActual(true);
        break;
    case ViewKeyAction::Cine:
        if (IsPlaying())
            StopCine();
        else
            StartCine();
        break;
    case ViewKeyAction::CineFaster:
        if (m_cine) {
            m_cine->Faster();
            ShowCineRate();
        }
        break;
    case ViewKeyAction::CineSlower:
        if (m_cine) {
            m_cine->Slower();
            ShowCineRate();
        }
        break;
    }
}

// --- status --------------------------------------------------------------------

void CPixraView::ProbeAt(QPoint point) {
    // The point, in logical cell pixels, is mapped to millimetres and probed; no image or no probe
    // result clears the status text.
    if (m_cine)
        return; // the rate has the status bar while cine plays
    const CImageState* state = GetCurrentImageState();
    const auto mapper = CellMapper();
    std::optional<CPixelProbe> probe;
    if (state && mapper) {
        CMapEntry entry{{point.x(), point.y()}, {}};
        mapper->PixelToMm({&entry, 1});
        probe = ::ProbeAt(*state, entry.mm);
    }
    ShowStatus(probe ? QString::fromStdString(ProbeText(*probe)) : QString());
}

// Unchanged text is skipped; the text is kept even when the top window is not a main window, so
// StatusText still reports it.
void CPixraView::ShowStatus(const QString& text) {
    if (text == m_statusText)
        return;
    m_statusText = text;
    if (auto* main = qobject_cast<QMainWindow*>(window())) {
        if (text.isEmpty())
            main->statusBar()->clearMessage();
        else
            main->statusBar()->showMessage(text);
    }
}

// --- reference lines -----------------------------------------------------------

void CPixraView::SetReferencePlane(const std::optional<CImagePlane>& plane) {
    // An equal plane triggers no repaint.
    if (plane == m_referencePlane)
        return;
    m_referencePlane = plane;
    update();
}

// The segment comes from ScoutSegment with the shown plane in the scout's role, and its millimetre
// ends are mapped to cell pixels.
std::optional<QLine> CPixraView::ReferenceLine() const {
    const CImageState* state = GetCurrentImageState();
    // Nearly parallel planes meet far away, if at all: no line across the image.
    if (!state || !m_referencePlane || PlanesParallel(state->plane(), *m_referencePlane))
        return std::nullopt;
    // The shown image takes the scout's part: the segment is in its millimetres.
    const auto segment = ScoutSegment(state->plane(), *m_referencePlane);
    if (!segment)
        return std::nullopt;
    CMapEntry ends[2];
    ends[0].mm = segment->first;
    ends[1].mm = segment->second;
    MmToPixel(ends);
    return QLine(ends[0].screen.x, ends[0].screen.y, ends[1].screen.x, ends[1].screen.y);
}

void CPixraView::PaintReferenceLine(QPainter& painter) const {
    if (const auto line = ReferenceLine()) {
        // A pen width of 0 gives Qt's one-pixel cosmetic line at any scale.
        painter.setPen(QPen(CPixraScoutView::lineColour, 0));
        painter.drawLine(*line);
    }
}
