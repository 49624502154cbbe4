/*
 * Shows one series in an MDI child window. The window owns the document, a grid splitter whose
 * panes are image views, and up to four scout views that it hands to the host's Scout bar while it
 * is active. The constructor wires the grid's pane signals, registers the window as a view of the
 * document, and creates the top-left view of image 0 and the scout views. The destructor undoes
 * this with the load cancelled first and the views deleted before the document. Layout changes,
 * series switches and document notifications rebuild the cells in reading order (k / columns, k %
 * columns), free the caches of images no cell shows, and have the router update its actions.
 */
#include "app/CChildFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <set>

#include "annotate/ProgramText.h"
#include "app/CChildFrameHost.h"
#include "app/CCustomFormatDlg.h"
#include "app/CQueuedDelivery.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CGridFormatCtrl.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CPropertiesDlg.h"
#include "display/widgets/PictureExport.h"

namespace {

// One icon for every series window: the application's, as a window shows by default, else
// the style's. Left to take the style's for itself, each window's title bar took a new copy,
// and its scaled pixmap a new entry in the pixmap cache: opening and closing series grew the
// memory until the cache was full.
const QIcon& SeriesWindowIcon(const QStyle& style) {
    // A function-local static is initialised on the first call only, so every later window gets
    // the same icon and the style passed on those calls is not used.
    static const QIcon icon = QApplication::windowIcon().isNull()
                                  ? style.standardIcon(QStyle::SP_TitleBarMenuButton)
                                  : QApplication::windowIcon();
    return icon;
}

} // namespace

// The document's link of the command chain: the order commands.
class CChildFrame::CDocumentCommands final : public CCommandTarget {
public:
    // Only a reference is held: the frame owns both the document and this target, and
    // m_documentTarget is declared after m_document, so *m_document exists when the constructor's
    // initialiser list makes this object.
    explicit CDocumentCommands(CPixraDoc& document) : m_document(document) {}
    // Returning false for any other command lets the chain try its next target.
    bool OnCommand(CommandId id) override {
        if (id == CommandId::OrderBySlice) {
            m_document.OnOrderBySlice();
            return true;
        }
        if (id == CommandId::OrderByEcho) {
            m_document.OnOrderByEcho();
            return true;
        }
        return false;
    }
    // For any other command the state is left untouched and false passes the query on.
    bool OnUpdateCommand(CommandId id, CCommandState& state) override {
        if (id == CommandId::OrderBySlice)
            state = m_document.OnUpdateOrderBySlice();
        else if (id == CommandId::OrderByEcho)
            state = m_document.OnUpdateOrderByEcho();
        else
            return false;
        return true;
    }

private:
    CPixraDoc& m_document;
};

CChildFrame::CChildFrame(std::unique_ptr<CPixraDoc> document, CChildFrameHost& host, QWidget* parent,
                         std::unique_ptr<CQueuedDelivery> delivery)
    : QMdiSubWindow(parent), m_host(host), m_document(std::move(document)), m_delivery(std::move(delivery)),
      m_documentTarget(std::make_unique<CDocumentCommands>(*m_document)) {
    // With this attribute, close() (as in FileClose) ends in the window's deletion and so in the
    // destructor below.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(SeriesWindowIcon(*style()));
    m_grid = new CGridSplitter(this, 1, 1, CGridSplitter::kBars, 1);
    setWidget(m_grid);
    // A pane the grid deletes is deactivated and detached first, so the view no longer takes part
    // once it is gone.
    connect(m_grid, &CGridSplitter::paneDeleted, this, [](QWidget* pane) {
        if (auto* view = qobject_cast<CPixraView*>(pane)) {
            view->SetActive(false);
            view->Detach();
        }
    });
    // The previous view is deactivated only when a different pane became active, so reselecting
    // the same pane does not toggle it off. m_activeView is a QPointer, so a deleted previous view
    // reads as null here.
    connect(m_grid, &CGridSplitter::activePaneChanged, this, [this](QWidget* pane) {
        auto* view = qobject_cast<CPixraView*>(pane);
        if (m_activeView && m_activeView != view)
            m_activeView->SetActive(false);
        m_activeView = view;
        if (view)
            view->SetActive(true);
        emit activeViewChanged();
        ViewStateChanged();
    });
    // windowStateChanged also fires for minimise and maximise; OnActivated runs only when the
    // WindowActive flag itself flips.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                const bool was = oldState.testFlag(Qt::WindowActive);
                const bool is = newState.testFlag(Qt::WindowActive);
                if (was != is)
                    OnActivated(is);
            });
    // Registers for OnUpdate notifications; the destructor's RemoveView undoes this.
    m_document->AddView(this);
    CreateView(0, 0, 0);
    // The host may return no widget for a slot, and such a slot is skipped. The views that are
    // made start hidden and are shown only while lent to the Scout bar.
    for (int slot = 0; slot < 4; ++slot) {
        if (QWidget* scout = m_host.CreateScoutView(*m_document, slot, this)) {
            scout->hide();
            m_scoutViews.emplace_back(scout);
        }
    }
    m_host.Router().AddShortcutsTo(this);
    if (!m_host.IsAutoArrange())
        QTimer::singleShot(0, this, [this] { m_host.Cascade(); });
    UpdateTitle();
    // Emits the load state as it already stands, for a document that opened with some images read.
    ReportProgress();
}

CChildFrame::~CChildFrame() {
    // The base class still reports state changes while it is destroyed: not to us.
    disconnect(this, nullptr, this, nullptr);
    // Stops the grid's paneDeleted and activePaneChanged handlers from reaching this
    // half-destroyed window when the grid is deleted below.
    disconnect(m_grid, nullptr, this, nullptr);
    // The load is cancelled before the window stops being a view of the document, so that no load
    // notification arrives for a window that is going away.
    m_document->CancelLoad();
    m_document->RemoveView(this);
    // Scout views lent to the Scout bar are reparented to this window first, then deleted here.
    // Null QPointers, for views already gone, make the delete a no-op.
    TakeBackScoutViews();
    for (const auto& scout : m_scoutViews)
        delete scout.data();
    // The views go before the document they show; queued deliveries are dropped first.
    m_delivery.reset();
    // The grid is deleted explicitly, before the members are destroyed. Setting it to null makes
    // GetActiveView return null for the rest of the destruction; m_document, a member, is
    // destroyed after this body.
    delete m_grid;
    m_grid = nullptr;
}

int CChildFrame::rows() const {
    return m_grid->rowCount();
}

int CChildFrame::columns() const {
    return m_grid->columnCount();
}

CPixraView* CChildFrame::GetActiveView() const {
    // m_grid is null during the rest of destruction, as set by the destructor.
    return m_grid ? qobject_cast<CPixraView*>(m_grid->GetActivePane()) : nullptr;
}

CPixraView* CChildFrame::GetView(int row, int column) const {
    return qobject_cast<CPixraView*>(m_grid->GetView(row, column));
}

int CChildFrame::ImageIndexAt(int row, int column) const {
    const CPixraView* view = GetView(row, column);
    // -1 stands for an empty cell, or for a pane that is not an image view.
    return view ? view->imageIndex() : -1;
}

void CChildFrame::AppendCommandTargets(std::vector<CCommandTarget*>& chain) {
    // Most specific first: the active view, then the window, then the document's order commands.
    if (CPixraView* view = GetActiveView())
        chain.push_back(view);
    chain.push_back(this);
    chain.push_back(m_documentTarget.get());
}

CPixraView* CChildFrame::CreateView(int row, int column, int imageIndex) {
    CPixraView* made = nullptr;
    // The grid calls the factory with the parent widget; made is set only inside it and returned
    // to the caller.
    m_grid->CreateView(row, column, [&](QWidget* parent) {
        made = new CPixraView(*m_document, m_host.MouseModes(), parent);
        // Views made later show the overlay as the window does now.
        ApplyOverlay(*made);
        // New views also take the window's current reference plane, and their requests go to this
        // window.
        made->SetReferencePlane(m_referencePlane);
        made->SetImageIndex(imageIndex);
        connect(made, &CPixraView::propertiesRequested, this, &CChildFrame::ShowProperties);
        connect(made, &CPixraView::saveAsRequested, this, &CChildFrame::SaveAs);
        return made;
    });
    return made;
}

// Properties (32829): the elements of the view's image, in a dialog that keeps the
// main window waiting without an event loop of its own. The window is modal to the
// main window, so the series (and its image) cannot close under it.
void CChildFrame::ShowProperties(CPixraView* view) {
    const dcm::CDicomImage* image = view != nullptr ? view->GetCurrentDicomImage() : nullptr;
    // A null view, or a view without a current image, opens nothing.
    if (image == nullptr)
        return;
    auto* dialog = new CPropertiesDlg(*image, dcm::BuiltinDictionary(), this);
    // The dialog is heap-made and deletes itself on close; open() returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
}

// Save As (32843): the picture of the view's image, drawn as a 512 x 512 cell of its
// own; the window, its layout and the arrangement stay as they are.
void CChildFrame::SaveAs(CPixraView* view) {
    // A view without a current image state has nothing to save.
    if (view == nullptr || view->GetCurrentImageState() == nullptr)
        return;
    (void)SaveImageAs(this, m_host.Ui(), *m_document, view->imageIndex(), m_overlayMode, m_levelCap,
                      m_saveDialog);
}

void CChildFrame::DeleteView(int row, int column) {
    m_grid->DeleteView(row, column, false);
}

void CChildFrame::ApplyOverlay(CPixraView& view) const {
    // SetOverlayMode runs only when the mode or the cap differs from the window's.
    if (view.OverlayMode() != m_overlayMode || view.LevelCap() != m_levelCap)
        view.SetOverlayMode(m_overlayMode, m_levelCap);
}

void CChildFrame::SetActiveView(CPixraView* view) {
    m_grid->SetActiveView(view);
}

// --- layouts ---------------------------------------------------------------------

void CChildFrame::SetLayout(int rows, int columns) {
    const CWaitCursor wait(m_host.Ui());
    // Any layout change drops the layout saved by a double click, so a later double click does not
    // go back to it.
    m_singleCellReturn.reset();
    // More than kMaxCells cells become 10 x 10. For example, 12 x 9 = 108 cells becomes 10 x 10.
    if (rows * columns > kMaxCells) {
        rows = kMaxRows;
        columns = kMaxColumns;
    }
    m_grid->SetLayout(rows, columns, CGridSplitter::kRowMajor, false, true);
    // The cells continue from the image of the top-left view. With first = 4 and n = 10, a 3 x 3
    // layout fills cells k = 0..5 with images 4..9 and deletes any view at k = 6..8, where images
    // 10..12 do not exist.
    if (GetView(0, 0)) {
        const int first = ImageIndexAt(0, 0);
        const int n = m_document->GetImageCount();
        for (int k = 0; k < rows * columns; ++k) {
            const int r = k / columns;
            const int c = k % columns;
            if (first + k < n) {
                if (!GetView(r, c))
                    CreateView(r, c, first + k);
            } else if (GetView(r, c)) {
                DeleteView(r, c);
            }
        }
    }
    // Once the cells are settled, the grid is laid out and repainted, the caches of images that
    // dropped out of view are freed, and the command states are refreshed.
    m_grid->RecalcLayoutAndRepaint();
    ReleaseHiddenCaches();
    ViewStateChanged();
}

bool CChildFrame::ProposeLayout(int imageCount, int& rows, int& columns) {
    if (imageCount <= 0)
        return false;
    // Three images get 1 x 3 rather than the 2 x 2 the square root would give.
    if (imageCount == 3) {
        rows = 1;
        columns = 3;
        return true;
    }
    // Truncated square root, then widened one column and at most one row. For 7 images: 2 x 2 = 4
    // < 7 gives 2 x 3 = 6 < 7, which gives 3 x 3. For 5 images: 2 x 2 becomes 2 x 3.
    rows = columns = static_cast<int>(std::sqrt(static_cast<double>(imageCount)));
    if (rows * columns < imageCount)
        ++columns;
    if (rows * columns < imageCount)
        ++rows;
    // The dialog takes at most 10 x 10.
    rows = std::min(rows, kMaxRows);
    // For example, 200 images give 14 x 15, which is cut to 10 x 10.
    columns = std::min(columns, kMaxColumns);
    return true;
}

void CChildFrame::OnCustomLayout() {
    auto* dialog = new CCustomFormatDlg(m_host.Ui(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    int r = 0;
    int c = 0;
    // With no images the dialog keeps its own values.
    if (ProposeLayout(m_document->GetImageCount(), r, c))
        dialog->SetValues(r, c);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { SetLayout(dialog->rows(), dialog->columns()); });
    dialog->open();
}

void CChildFrame::ShowLayoutPicker(QPoint globalTopLeft) {
    // Created once and parented to this window; later calls only show it again.
    if (!m_layoutPicker) {
        m_layoutPicker = new CGridFormatCtrl(kMaxRows, kMaxColumns, this);
        connect(m_layoutPicker, &CGridFormatCtrl::layoutChosen, this,
                [this](int rows, int columns) { SetLayout(rows, columns); });
    }
    m_layoutPicker->Show(4, 5, 212, globalTopLeft);
}

void CChildFrame::ReleaseHiddenCaches() {
    // Empty cells add -1 to the set, which matches no image index.
    std::set<int> shown;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            shown.insert(ImageIndexAt(r, c));
    for (int i = 0; i < m_document->GetImageCount(); ++i) {
        CImageState& state = m_document->GetImage(i)->state();
        // Only images that hold caches and that no cell shows are released. This covers every
        // image of the document, not only those next to the grid.
        if (!shown.contains(i) && state.HoldsCaches())
            state.ReleaseCaches();
    }
}

// --- overlay, series, title ------------------------------------------------------

void CChildFrame::OnDicomInfo() {
    const CWaitCursor wait(m_host.Ui());
    // Toggles between the two modes. Going to 2 sets the cap to 2, and going back to 1 keeps it.
    // Starting from 1 with cap -1, the values go to 2 with cap 2, then back to 1 with cap 2.
    if (m_overlayMode == 1) {
        m_overlayMode = 2;
        m_levelCap = 2;
    } else {
        m_overlayMode = 1;
    }
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (CPixraView* view = GetView(r, c))
                view->SetOverlayMode(m_overlayMode, m_levelCap);
    m_grid->update();
}

bool CChildFrame::OnNextSeries() {
    const CWaitCursor wait(m_host.Ui());
    if (!m_document->ShowNextSeries())
        return Fail();
    InitialUpdateAgain();
    return true;
}

bool CChildFrame::OnPreviousSeries() {
    const CWaitCursor wait(m_host.Ui());
    if (!m_document->ShowPreviousSeries())
        return Fail();
    InitialUpdateAgain();
    return true;
}

void CChildFrame::InitialUpdateAgain() {
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (CPixraView* view = GetView(r, c))
                view->InitialUpdate();
    // mdiArea() is null while the window is not in an area; the activation is skipped then.
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    UpdateTitle();
    ViewStateChanged();
}

void CChildFrame::RenumberViews() {
    // Makes sure a top-left view exists and is the active pane before the cells are renumbered.
    if (!GetView(0, 0))
        CreateView(0, 0, 0);
    if (GetActiveView() != GetView(0, 0))
        m_grid->SetActivePane(0, 0);
    int number = 0;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (CPixraView* view = GetView(r, c))
                view->SetImageIndex(number++);
    // SetLayout with the current counts would change nothing in the grid: fill and trim here.
    const int n = m_document->GetImageCount();
    // Cell k shows image k in reading order, and views for k >= n are deleted. For 2 x 2 with n =
    // 3, cells 0..2 show images 0..2 and the view at (1, 1) goes.
    for (int k = 0; k < rows() * columns(); ++k) {
        const int r = k / columns();
        const int c = k % columns();
        if (k < n) {
            if (!GetView(r, c))
                CreateView(r, c, k);
            else
                GetView(r, c)->SetImageIndex(k);
        } else if (GetView(r, c)) {
            DeleteView(r, c);
        }
    }
    m_grid->RecalcLayoutAndRepaint();
    ReleaseHiddenCaches();
}

QString CChildFrame::ComputePatientTitle() const {
    const CSeriesImage* first = m_document->GetImage(0);
    // With no image, the current title stays.
    if (!first)
        return windowTitle();
    const dcm::CDicomImage& image = first->image();
    const QString uid = FromProgramText(image.GetSeriesInstanceUID());
    std::string name;
    try {
        // A missing Patient Name throws CDicomException, and the title is then the series UID
        // alone.
        name = image.GetPatientName();
    } catch (const dcm::CDicomException&) {
        // No Patient Name: the series alone names the window.
        return uid;
    }
    const dcm::PersonNameParts parts = dcm::SplitPersonName(name);
    QString when = uid;
    const dcm::AutomationDate date = image.GetSeriesDateTime();
    dcm::DateTimeParts t;
    // Without a valid series date and time, the UID stands in the parentheses in its place.
    if (date.valid && date.ToParts(t)) {
        const QDateTime dateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        when = QLocale::system().toString(dateTime, QLocale::ShortFormat);
    }
    // The first two parts of the split name, a space between them, then the date or UID in
    // parentheses.
    return FromProgramText(parts[0]) + QLatin1Char(' ') + FromProgramText(parts[1]) + QStringLiteral(" (") +
           when + QLatin1Char(')');
}

void CChildFrame::UpdateTitle() {
    setWindowTitle(ComputeTitle());
}

// --- activation and the Scout bar ----------------------------------------------

void CChildFrame::OnActivated(bool active) {
    // Without a Scout bar, the host only lays itself out again.
    if (!m_host.HasScoutBar()) {
        m_host.RecalcLayout();
        return;
    }
    if (active) {
        LendScoutViews();
        if (!m_host.IsScoutBarVisible())
            m_host.SetScoutBarVisible(true);
        // Keyboard focus goes to the active view so that the browse keys reach it.
        if (CPixraView* view = GetActiveView())
            view->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        TakeBackScoutViews();
        // Hidden unless another series window is the one being activated.
        if (QMdiArea* area = mdiArea()) {
            CChildFrameHost* host = &m_host;
            // Deferred because the next window's activation comes after this deactivation. The
            // lambda captures the host rather than this window, which may be gone by then. With
            // the area as context object, Qt drops the call if the area is destroyed first.
            QTimer::singleShot(0, area, [area, host] {
                if (!qobject_cast<CChildFrame*>(area->activeSubWindow()) && host->IsScoutBarVisible())
                    host->SetScoutBarVisible(false);
            });
        }
    }
    m_host.RecalcLayout();
    ViewStateChanged();
}

void CChildFrame::LendScoutViews() {
    CGridSplitter* grid = m_host.ScoutGrid();
    // m_lent keeps a second activation from attaching the views again; with no scout grid nothing
    // is lent.
    if (!grid || m_lent)
        return;
    const bool horizontal = m_host.IsScoutBarHorizontal();
    for (std::size_t i = 0; i < m_scoutViews.size(); ++i) {
        QWidget* scout = m_scoutViews[i];
        if (!scout)
            continue;
        const int slot = static_cast<int>(i);
        // A slot still held by another window's scout view goes back to it first.
        const int row = horizontal ? 0 : slot;
        const int column = horizontal ? slot : 0;
        if (QWidget* other = grid->GetView(row, column))
            grid->DetachWindow(other, other->parentWidget() == grid ? nullptr : other->parentWidget(), false);
        scout->show();
        grid->AttachWindow(row, column, scout, false);
    }
    grid->RecalcLayout();
    // m_lent is set so that TakeBackScoutViews knows there is something to return.
    m_lent = true;
}

void CChildFrame::TakeBackScoutViews() {
    if (!m_lent)
        return;
    // Cleared first, so a repeated call does nothing.
    m_lent = false;
    CGridSplitter* grid = m_host.HasScoutBar() ? m_host.ScoutGrid() : nullptr;
    for (const auto& scout : m_scoutViews) {
        if (!scout)
            continue;
        if (grid)
            grid->DetachWindow(scout, this, false);
        else
            scout->setParent(this);
        scout->hide();
    }
}

// --- document notifications -------------------------------------------------------

void CChildFrame::OnUpdate(CDocumentView*, UpdateHint hint) {
    switch (hint) {
    case UpdateHint::ImagesAdded:
        // Only empty cells are filled; the views that exist keep their images.
        FillEmptyCells();
        break;
    case UpdateHint::ImagesReordered:
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < columns(); ++c)
                if (CPixraView* view = GetView(r, c))
                    view->update();
        // Reordering can change which images the cells show, so caches are released again and the
        // command states refreshed.
        ReleaseHiddenCaches();
        ViewStateChanged();
        break;
    case UpdateHint::SeriesReplaced: {
        // Cells restart at image 0. The first image is then fitted to the active view's cell in
        // device pixels, and its geometry is passed on through the document.
        RenumberViews();
        CPixraView* view = GetActiveView();
        CSeriesImage* first = m_document->GetImage(0);
        if (view && first) {
            const QSize device = CCellRenderer::DeviceCellSize(view->size(), view->devicePixelRatioF());
            (void)first->state().FitToCell(device.width(), device.height());
            m_document->PropagateState(nullptr, first->state(), StateMask::kGeometry, true);
        }
        break;
    }
    case UpdateHint::LoadProgress:
    case UpdateHint::LoadFinished:
        ReportProgress();
        // Every progress step is reported, but command states are refreshed only once the load
        // ends.
        if (hint == UpdateHint::LoadFinished)
            ViewStateChanged();
        break;
    // Other hints need nothing from this window.
    default:
        break;
    }
}

void CChildFrame::FillEmptyCells() {
    if (!GetView(0, 0))
        return;
    const int first = ImageIndexAt(0, 0);
    const int n = m_document->GetImageCount();
    // Only creates views, never deletes them, and stops at the last image. With first = 0, 2 x 2
    // and n = 3, three cells are filled.
    for (int k = 0; k < rows() * columns() && first + k < n; ++k)
        if (!GetView(k / columns(), k % columns()))
            CreateView(k / columns(), k % columns(), first + k);
    m_grid->RecalcLayout();
}

void CChildFrame::ReportProgress() {
    const CLoadProgress progress = m_document->LoadProgress();
    // The counts are narrowed to int for the signal.
    emit loadProgress(static_cast<int>(progress.done), static_cast<int>(progress.total),
                      m_document->IsLoading());
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Closing stops the load at once, and every tracking while all is still there.
    m_document->CancelAllTracking();
    m_document->CancelLoad();
    // The base class handles the close; an accepted close deletes the window through
    // WA_DeleteOnClose and runs the destructor.
    QMdiSubWindow::closeEvent(event);
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
}

void CChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
}
