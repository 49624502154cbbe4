// The series window's browsing across its cells, and its commands.
#include <QMdiArea>
#include <QMenu>

#include <optional>
#include <utility>
#include <vector>

#include "app/CChildFrame.h"
#include "app/CChildFrameHost.h"
#include "app/DropDownMenus.h"
#include "display/CPixraDoc.h"
#include "display/UiServices.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/ViewKeys.h"

bool CChildFrame::Fail() {
    // Repaints the grid and every view, beeps, and returns false so that callers can write return
    // Fail().
    m_grid->update();
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (CPixraView* view = GetView(r, c))
                view->update();
    m_host.Ui().Beep();
    return false;
}

bool CChildFrame::Browse(BrowseOp op) {
    int ar = 0;
    int ac = 0;
    std::optional<CGridCell> activeCell;
    // The active cell is passed to the model only when the active pane is an image view.
    if (qobject_cast<CPixraView*>(m_grid->GetActivePane(&ar, &ac)))
        activeCell = CGridCell{ar, ac};
    std::vector<int> cells;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            cells.push_back(ImageIndexAt(r, c));
    // The model gets the cell contents in reading order (-1 for empty cells) and decides the move;
    // the grid is changed only from its result.
    const CBrowseModel model(rows(), columns(), m_document->GetImageCount(), std::move(cells), activeCell);
    const CBrowseResult result = model.Browse(op);
    // No move leaves the cells as they are, with a repaint and a beep.
    if (!result.moved)
        return Fail();
    if (result.refilled) {
        const CWaitCursor wait(m_host.Ui());
        ShowCells(result.cells);
    }
    // The grid may still find an active view through the keyboard focus after its own went.
    if (result.activate && !(result.activateIfNoneActive && GetActiveView()))
        m_grid->SetActivePane(result.activate->row, result.activate->column);
    if (result.refilled)
        AfterRefill();
    return true;
}

void CChildFrame::ShowCells(const std::vector<int>& cells) {
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < columns(); ++c) {
            // The model's cells are indexed r * columns + c, so the list must cover every cell of
            // the current layout.
            const int image = cells[static_cast<std::size_t>(r * columns() + c)];
            CPixraView* view = GetView(r, c);
            if (image == CBrowseModel::kEmpty)
                DeleteView(r, c);
            else if (view)
                view->SetImageIndex(image);
            else
                CreateView(r, c, image);
        }
    }
}

void CChildFrame::AfterRefill() {
    // Inactive and active again, so that whatever follows the active view updates.
    if (CPixraView* view = GetActiveView()) {
        view->SetActive(false);
        view->SetActive(true);
    }
    emit activeViewChanged();
    m_grid->RecalcLayoutAndRepaint();
    ReleaseHiddenCaches();
    ViewStateChanged();
}

// --- the view's frame ------------------------------------------------------------

void CChildFrame::HandleBrowseKey(CPixraView&, int key) {
    // The view's key table says which key browses how.
    if (const std::optional<BrowseOp> op = BrowseOpOfKey(key))
        Browse(*op);
}

void CChildFrame::ActivateView(CPixraView& view) {
    SetActiveView(&view);
    // Activating a view also makes this window the active subwindow when it is not already.
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this)
        area->setActiveSubWindow(this);
}

bool CChildFrame::IsTopLeftView(const CPixraView& view) const {
    // m_grid is null during the destructor, and the view then counts as not top-left.
    return m_grid && m_grid->GetView(0, 0) == &view;
}

CCommandRouter* CChildFrame::Router() const {
    return &m_host.Router();
}

void CChildFrame::ViewStateChanged() {
    // Called after any change that can alter the enabled or pressed state of a command.
    m_host.Router().UpdateActions();
}

// --- commands --------------------------------------------------------------------

bool CChildFrame::OnCommand(CommandId id) {
    switch (id) {
    // Each handled command returns true even when the browse or series move fails, because the
    // command was still consumed.
    case CommandId::BrowseFirst:
        Browse(BrowseOp::Home);
        return true;
    case CommandId::BrowseNext:
        Browse(BrowseOp::Right);
        return true;
    case CommandId::BrowsePrevious:
        Browse(BrowseOp::Left);
        return true;
    case CommandId::BrowseLast:
        Browse(BrowseOp::End);
        return true;
    case CommandId::NextSeries:
        OnNextSeries();
        return true;
    case CommandId::PreviousSeries:
        OnPreviousSeries();
        return true;
    case CommandId::ViewScoutBar:
        if (m_host.HasScoutBar())
            m_host.SetScoutBarVisible(!m_host.IsScoutBarVisible());
        return true;
    case CommandId::Layout1x1:
        SetLayout(1, 1);
        return true;
    case CommandId::Layout2x2:
        SetLayout(2, 2);
        return true;
    case CommandId::LayoutCustom:
        OnCustomLayout();
        return true;
    case CommandId::DicomInfo:
        OnDicomInfo();
        return true;
    case CommandId::FileClose:
        close(); // deleted later
        return true;
    case CommandId::Rotation:
    case CommandId::Clip:
    case CommandId::Measure:
    case CommandId::Statistic:
        // The buttons are consumed with no action of their own; OnToolbarDropDown opens their
        // menus.
        return true; // their drop-down arrows open menus
    default:
        return false;
    }
}

bool CChildFrame::OnUpdateCommand(CommandId id, CCommandState& state) {
    switch (id) {
    case CommandId::BrowseFirst:
    case CommandId::BrowseNext:
    case CommandId::BrowsePrevious:
    case CommandId::BrowseLast:
    case CommandId::NextSeries:
    case CommandId::PreviousSeries:
    case CommandId::FileClose:
    case CommandId::Rotation:
        // Always enabled and never pressed.
        state = {true, false};
        return true;
    case CommandId::Clip:
    case CommandId::Measure:
    case CommandId::Statistic:
        // Pressed while a tool of its menu is the mouse mode.
        state = {true, ToolOfButton(id, m_host.MouseModes().Get()).has_value()};
        return true;
    case CommandId::ViewScoutBar:
        state = {true, m_host.HasScoutBar() && m_host.IsScoutBarVisible()};
        return true;
    case CommandId::Layout1x1:
        state = {true, rows() == 1 && columns() == 1};
        return true;
    case CommandId::Layout2x2:
        state = {true, rows() == 2 && columns() == 2};
        return true;
    case CommandId::LayoutCustom:
        // Custom is pressed for any other layout, such as 3 x 3 or 1 x 3.
        state = {true, !(rows() == 1 && columns() == 1) && !(rows() == 2 && columns() == 2)};
        return true;
    case CommandId::DicomInfo:
        // Pressed while the overlay mode is 1.
        state = {true, m_overlayMode == 1};
        return true;
    default:
        return false;
    }
}

QMenu* CChildFrame::DropDownMenu(int menuId) {
    // Menus are kept by id in QPointers, so a menu that was deleted is built again on the next
    // call.
    if (auto found = m_dropDowns.find(menuId); found != m_dropDowns.end() && found->second)
        return found->second;
    // A popup of its own that goes with this window; its commands route through the router
    // as from the menu bar.
    auto* menu = new QMenu(this);
    // When the menu cannot be filled, it is deleted and nothing is kept, so a later call tries
    // again.
    if (!FillDropDownMenu(*menu, menuId, m_host.Router())) {
        delete menu;
        return nullptr;
    }
    m_dropDowns[menuId] = menu;
    return menu;
}

int CChildFrame::MenuOfButton(CommandId button) {
    // Maps each button to the menu id that DropDownMenu builds; 0 stands for none.
    switch (button) {
    case CommandId::Rotation:
        return 168;
    case CommandId::Clip:
        return 166;
    case CommandId::Measure:
        return 169;
    case CommandId::Statistic:
        return 171;
    case CommandId::ResetAll:
        return 173;
    default:
        return 0;
    }
}

void CChildFrame::OnToolbarDropDown(CommandId button, QPoint globalPoint) {
    if (button == CommandId::LayoutCustom) {
        // The layout button opens the layout picker one pixel below the point instead of a menu.
        ShowLayoutPicker(globalPoint + QPoint(0, 1));
        return;
    }
    const int menuId = MenuOfButton(button);
    // Buttons without a menu open nothing.
    if (menuId == 0)
        return;
    if (QMenu* menu = DropDownMenu(menuId))
        menu->popup(globalPoint);
}
