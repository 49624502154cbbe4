// The series window's browsing across its cells, and its commands.
#include <QMdiArea>
#include <QMenu>

#include <algorithm>

#include "app/CChildFrame.h"
#include "app/CChildFrameHost.h"
#include "app/DropDownMenus.h"
#include "display/CPixraDoc.h"
#include "display/UiServices.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"

bool CChildFrame::BrowseOpOfKey(int key, BrowseOp& op) {
    switch (key) {
    case Qt::Key_Right:
        op = BrowseOp::Right;
        return true;
    case Qt::Key_Down:
        op = BrowseOp::Down;
        return true;
    case Qt::Key_PageDown:
        op = BrowseOp::PageDown;
        return true;
    case Qt::Key_End:
        op = BrowseOp::End;
        return true;
    case Qt::Key_Left:
        op = BrowseOp::Left;
        return true;
    case Qt::Key_Up:
        op = BrowseOp::Up;
        return true;
    case Qt::Key_PageUp:
        op = BrowseOp::PageUp;
        return true;
    case Qt::Key_Home:
        op = BrowseOp::Home;
        return true;
    default:
        return false;
    }
}

bool CChildFrame::Fail() {
    m_grid->update();
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (CPixraView* view = GetView(r, c))
                view->update();
    m_host.Ui().Beep();
    return false;
}

bool CChildFrame::Browse(BrowseOp op) {
    const int n = m_document->GetImageCount();
    const int nRows = rows();
    const int nCols = columns();
    int ar = 0;
    int ac = 0;
    CPixraView* active = qobject_cast<CPixraView*>(m_grid->GetActivePane(&ar, &ac));
    if (!active) {
        // Nothing active yet: the first key activates the top-left cell.
        if (n == 0 || !GetView(0, 0))
            return Fail();
        m_grid->SetActivePane(0, 0);
        return true;
    }
    const int a = active->imageIndex();
    CPixraView* last = GetView(nRows - 1, nCols - 1);
    const bool lastBeforeEnd = last && last->imageIndex() >= 0 && last->imageIndex() < n - 1;
    switch (op) {
    case BrowseOp::Right:
        if (a < 0 || a >= n - 1)
            return Fail();
        if (ar != nRows - 1 || ac != nCols - 1) {
            m_grid->MoveActivePane(CGridSplitter::Right);
            return true;
        }
        return RefillForward(ImageIndexAt(0, 0) + 1, op);
    case BrowseOp::Down:
        if (ar < nRows - 1) {
            if (!GetView(ar + 1, ac))
                return Fail();
            m_grid->SetActivePane(ar + 1, ac);
            return true;
        }
        if (!lastBeforeEnd)
            return Fail();
        return RefillForward(nRows == 1 ? ImageIndexAt(0, nCols - 1) + 1 : ImageIndexAt(1, 0), op);
    case BrowseOp::PageDown:
        if (!lastBeforeEnd)
            return Fail();
        return RefillForward(last->imageIndex() + 1, op);
    case BrowseOp::End:
        if (lastBeforeEnd)
            return RefillForward(std::max(n - nRows * nCols, 0), op);
        if (a >= n - 1)
            return Fail();
        {
            const int position = n - 1 - ImageIndexAt(0, 0);
            if (ImageIndexAt(0, 0) < 0 || position < 0 || position >= nRows * nCols ||
                !GetView(position / nCols, position % nCols))
                return Fail();
            m_grid->SetActivePane(position / nCols, position % nCols);
        }
        return true;
    case BrowseOp::Left:
        if (a <= 0)
            return Fail();
        if (ar != 0 || ac != 0) {
            m_grid->MoveActivePane(CGridSplitter::Left);
            return true;
        }
        return RefillBackward(a - 1, op);
    case BrowseOp::Up: {
        if (ar > 0) {
            m_grid->SetActivePane(ar - 1, ac);
            return true;
        }
        const int f = ImageIndexAt(0, 0);
        if (f <= 0)
            return Fail();
        return RefillBackward(std::max(f - nCols, 0), op);
    }
    case BrowseOp::PageUp: {
        const int f = ImageIndexAt(0, 0);
        if (f <= 0)
            return Fail();
        return RefillBackward(std::max(f - nRows * nCols, 0), op);
    }
    case BrowseOp::Home:
        if (ImageIndexAt(0, 0) > 0)
            return RefillBackward(0, op);
        if (!GetView(0, 0) || GetActiveView() == GetView(0, 0))
            return Fail();
        m_grid->SetActivePane(0, 0);
        return true;
    }
    return Fail();
}

bool CChildFrame::RefillForward(int first, BrowseOp op) {
    {
        const CWaitCursor wait(m_host.Ui());
        const int n = m_document->GetImageCount();
        int c = first;
        for (int r = 0; r < rows(); ++r) {
            for (int col = 0; col < columns(); ++col) {
                if (c <= n - 1) {
                    if (CPixraView* view = GetView(r, col))
                        view->SetImageIndex(c);
                    ++c; // also for an empty cell
                } else if (op == BrowseOp::Right) {
                    r = rows();
                    break;
                } else {
                    DeleteView(r, col);
                }
            }
        }
    }
    if (!GetActiveView()) {
        if (op == BrowseOp::Down)
            m_grid->SetActivePane(rows() - 1, 0);
        else if (op == BrowseOp::PageDown)
            m_grid->SetActivePane(0, 0);
    }
    if (op == BrowseOp::End)
        m_grid->SetActivePane(rows() - 1, columns() - 1);
    AfterRefill();
    return true;
}

bool CChildFrame::RefillBackward(int first, BrowseOp op) {
    {
        const CWaitCursor wait(m_host.Ui());
        const int n = m_document->GetImageCount();
        int number = first;
        bool stop = false;
        for (int r = 0; r < rows() && !stop; ++r) {
            for (int c = 0; c < columns(); ++c, ++number) {
                CPixraView* view = GetView(r, c);
                const bool created = view == nullptr;
                if (created)
                    view = CreateView(r, c, number);
                if (view)
                    view->SetImageIndex(number);
                if (created && (op == BrowseOp::Left || number >= n - 1)) {
                    stop = true;
                    break;
                }
            }
        }
    }
    if (op == BrowseOp::Home)
        m_grid->SetActivePane(0, 0);
    AfterRefill();
    return true;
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
    BrowseOp op{};
    if (BrowseOpOfKey(key, op))
        Browse(op);
}

void CChildFrame::ActivateView(CPixraView& view) {
    SetActiveView(&view);
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this)
        area->setActiveSubWindow(this);
}

bool CChildFrame::IsTopLeftView(const CPixraView& view) const {
    return m_grid && m_grid->GetView(0, 0) == &view;
}

CCommandRouter* CChildFrame::Router() const {
    return &m_host.Router();
}

void CChildFrame::ViewStateChanged() {
    m_host.Router().UpdateActions();
}

// --- commands --------------------------------------------------------------------

bool CChildFrame::OnCommand(CommandId id) {
    switch (id) {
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
    case CommandId::Clip:
    case CommandId::Measure:
    case CommandId::Statistic:
        state = {true, false};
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
        state = {true, !(rows() == 1 && columns() == 1) && !(rows() == 2 && columns() == 2)};
        return true;
    case CommandId::DicomInfo:
        state = {true, m_overlayMode == 1};
        return true;
    default:
        return false;
    }
}

QMenu* CChildFrame::DropDownMenu(int menuId) {
    if (auto found = m_dropDowns.find(menuId); found != m_dropDowns.end() && found->second)
        return found->second;
    // A popup of its own that goes with this window; its commands route through the router
    // as from the menu bar.
    auto* menu = new QMenu(this);
    if (!FillDropDownMenu(*menu, menuId, m_host.Router())) {
        delete menu;
        return nullptr;
    }
    m_dropDowns[menuId] = menu;
    return menu;
}

void CChildFrame::OnToolbarDropDown(CommandId button, QPoint globalPoint) {
    int menuId = 0;
    switch (button) {
    case CommandId::LayoutCustom:
        ShowLayoutPicker(globalPoint + QPoint(0, 1));
        return;
    case CommandId::Rotation:
        menuId = 168;
        break;
    case CommandId::Clip:
        menuId = 166;
        break;
    case CommandId::Measure:
        menuId = 169;
        break;
    case CommandId::Statistic:
        menuId = 171;
        break;
    case CommandId::ResetAll:
        menuId = 173;
        break;
    default:
        return;
    }
    if (QMenu* menu = DropDownMenu(menuId))
        menu->popup(globalPoint);
}
