// The main window: menus that follow the series windows, the tool bar, the bars, the
// automatic arrangement and what turns it off, and commands without a series window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/AboutDialog.h"
#include "app/CChildFrame.h"
#include "app/CDropDownToolButton.h"
#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "tests/app/AppFixtures.h"
#include "tests/extras/QtPrinters.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

class MainFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion failure here ends the test, so no test body runs with a null m_frame.
        ASSERT_TRUE(m_app.InitInstance(m_medium.Options()));
        m_frame = m_app.MainFrame();
        m_frame->resize(1200, 800);
        // The frame is shown and exposed before any test measures it, so the viewport rectangles
        // the tests compare against have their real size.
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }

    // A stand-in series window: the arrangement and the menus only look at the MDI children.
    QMdiSubWindow* AddWindow() {
        // WA_DeleteOnClose makes close() delete the window once events run, so the tests never
        // touch a window after closing it.
        auto* window = new QMdiSubWindow;
        window->setWidget(new QWidget);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The window goes in through the frame rather than straight into the MDI area; the menu
        // and arrangement tests rely on the frame seeing it.
        m_frame->AddSeriesWindow(window);
        window->show();
        return window;
    }
    // A real series window of the medium's series, read to the end.
    CChildFrame* OpenSeries(char series) {
        // qobject_cast gives null when the open fails or returns something that is not a
        // CChildFrame; callers assert on that.
        auto* window =
            qobject_cast<CChildFrame*>(m_app.OpenDocumentFile(m_medium.MediumFile(m_app, series, 0)));
        if (window)
            window->GetDocument().WaitForLoad();
        QCoreApplication::processEvents();
        return window;
    }
    // The 50 ms beyond the frame's own arrangement delay give its timer room to fire before the
    // geometry is checked.
    void WaitForArrangement() { QTest::qWait(CMainFrame::kArrangeDelayMs + 50); }
    // Viewport coordinates start at 0,0, which is why the expected tiles start at x = 0, y = 0.
    QRect Area() const { return m_frame->MdiArea()->viewport()->rect(); }
    // Whether the windows sit side by side over the whole area, in this order.
    bool Tiled(const QList<QMdiSubWindow*>& windows) const {
        const QRect area = Area();
        // Integer division, as the frame tiles: a 1000-pixel area with three windows gives widths
        // of 333, placed at x = 0, 333 and 666, with the last pixel left over. An empty list would
        // divide by zero; callers always pass windows.
        const int width = area.width() / static_cast<int>(windows.size());
        for (int i = 0; i < windows.size(); ++i)
            if (windows[i]->geometry() != QRect(i * width, 0, width, area.height()))
                return false;
        return true;
    }
    // A click as a hand makes it: the pointer comes, then presses and lets go.
    static void Click(QWidget* widget, QPoint at) {
        // Moving the pointer first gives the widget the hover it would get from a person before
        // the press.
        QTest::mouseMove(widget, at);
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    // Returns the tool bar button whose default action is the router's action for the command, or
    // null if the tool bar has no such button.
    QToolButton* ToolButton(CommandId id) const {
        for (auto* button : m_frame->MainToolBar()->findChildren<QToolButton*>())
            if (button->defaultAction() == m_frame->Router().Action(id))
                return button;
        return nullptr;
    }

    apptest::CTestMedium m_medium;
    CRecordingUiServices m_ui;
    // Declared after m_ui, which it takes, so m_ui is built first and destroyed last.
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
};

// The menu id is 128 with no series window, 130 once one is added, stays 130 while any remains,
// and goes back to 128 only when the last closes. The processEvents calls let each close take
// effect before the id is read.
TEST_F(MainFrame, MenusSwitchWithTheFirstAndLastSeriesWindow) {
    EXPECT_EQ(m_frame->CurrentMenuId(), 128);
    EXPECT_EQ(m_frame->MenuTitles(), (QStringList{"&File", "&View", "&Help"}));
    QMdiSubWindow* first = AddWindow();
    QMdiSubWindow* second = AddWindow();
    EXPECT_EQ(m_frame->CurrentMenuId(), 130);
    first->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->CurrentMenuId(), 130);
    second->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->CurrentMenuId(), 128);
}

TEST_F(MainFrame, ToolBarHasItsTwentyOneButtonsAndSixDropDowns) {
    int buttons = 0;
    int dropDowns = 0;
    std::vector<int> ids;
    // Separators are skipped, so buttons counts only real commands; every drop-down must belong to
    // one of the six listed commands.
    for (QAction* action : m_frame->MainToolBar()->actions()) {
        if (action->isSeparator())
            continue;
        ++buttons;
        QWidget* widget = m_frame->MainToolBar()->widgetForAction(action);
        if (auto* dropDown = dynamic_cast<CDropDownToolButton*>(widget)) {
            ++dropDowns;
            bool known = false;
            // known is OR-ed over the six commands, so it is true if the button's default action
            // matches any one of them.
            for (const CommandId id : {CommandId::LayoutCustom, CommandId::Clip, CommandId::Rotation,
                                       CommandId::Measure, CommandId::Statistic, CommandId::ResetAll})
                known = known || dropDown->defaultAction() == m_frame->Router().Action(id);
            EXPECT_TRUE(known) << dropDown->defaultAction()->text().toStdString();
            // The arrow is a strip at the right; the rest of the button runs the command.
            const QRect arrow = dropDown->ArrowRect();
            EXPECT_EQ(arrow.right(), dropDown->rect().right());
            EXPECT_GT(arrow.width(), 0);
            // The arrow must be narrower than a third of the button, so most of the button's face
            // runs the command itself.
            EXPECT_LT(arrow.width(), dropDown->width() / 3);
        }
    }
    // Zero entries of the layout are left out, and the 21 that remain must match the 21
    // non-separator actions.
    for (const int id : CMainFrame::ToolBarLayout())
        if (id != 0)
            ids.push_back(id);
    EXPECT_EQ(buttons, 21);
    EXPECT_EQ(ids.size(), 21u);
    EXPECT_EQ(dropDowns, 6);
    EXPECT_EQ(ids.front(), 32795);
    EXPECT_EQ(ids.back(), 57650);
    EXPECT_FALSE(m_frame->Router().Action(CommandId::Layout1x1)->icon().isNull());
}

TEST_F(MainFrame, SeriesCommandsAreDisabledWithoutASeriesWindow) {
    // Enabled states are refreshed first, so the checks read the state for "no series window" and
    // not whatever was left before.
    m_frame->Router().UpdateActions();
    for (const CommandId id :
         {CommandId::Layout1x1, CommandId::BrowseNext, CommandId::ModeZoom, CommandId::ResetAll,
          CommandId::DicomInfo, CommandId::SaveAs, CommandId::FileClose})
        EXPECT_FALSE(m_frame->Router().Action(id)->isEnabled()) << static_cast<int>(id);
    for (const CommandId id :
         {CommandId::AppAbout, CommandId::WindowAutoArrange, CommandId::ViewWorkspace, CommandId::FileOpen})
        EXPECT_TRUE(m_frame->Router().Action(id)->isEnabled()) << static_cast<int>(id);
}

TEST_F(MainFrame, BarsStartWithTheWorkspaceOnTheLeftAndTheScoutBarHidden) {
    // isHidden reports an explicit hide, so this checks what the frame set up rather than whether
    // the widget happens to be on screen yet.
    EXPECT_FALSE(m_frame->WorkspaceBar()->isHidden());
    EXPECT_EQ(m_frame->dockWidgetArea(m_frame->WorkspaceBar()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(m_frame->ScoutBar()->isHidden());
    // createPopupMenu hands its menu to the caller; the unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> popup(m_frame->createPopupMenu());
    QList<QAction*> offered;
    for (QAction* action : popup->actions())
        offered << action;
    // Exactly these three actions in this order: the Scout bar is not offered in the context menu.
    EXPECT_EQ(offered, (QList<QAction*>{m_frame->Router().Action(CommandId::ViewWorkspace),
                                        m_frame->Router().Action(CommandId::ViewToolbar),
                                        m_frame->Router().Action(CommandId::ViewStatusBar)}));
    m_frame->Router().Execute(CommandId::ViewToolbar);
    EXPECT_TRUE(m_frame->MainToolBar()->isHidden());
}

TEST_F(MainFrame, WindowsSitSideBySideInTheOrderTheyWereOpened) {
    std::vector<QMdiSubWindow*> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(AddWindow());
    // The first window is made active on purpose; the tiles must still follow the order of adding.
    m_frame->MdiArea()->setActiveSubWindow(windows[0]); // activation does not reorder them
    WaitForArrangement();
    const QRect area = Area();
    const int width = area.width() / 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(windows[i]->geometry(), QRect(i * width, 0, width, area.height())) << i;

    windows[1]->close();
    QCoreApplication::processEvents();
    WaitForArrangement();
    // After the middle window closes, the two that remain share the area in halves, keeping their
    // order.
    EXPECT_EQ(windows[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(windows[2]->geometry(), QRect(area.width() / 2, 0, area.width() / 2, area.height()));
}

TEST_F(MainFrame, AMaximisedWindowStopsTheArrangementUntilRestored) {
    QMdiSubWindow* first = AddWindow();
    QMdiSubWindow* second = AddWindow();
    WaitForArrangement();
    first->showMaximized();
    // RecalcLayout asks for an arrangement; the maximised window must keep the whole area instead
    // of being tiled.
    m_frame->RecalcLayout();
    WaitForArrangement();
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(first->geometry().size(), Area().size());
    first->showNormal();
    WaitForArrangement();
    // Restoring it lets the arrangement tile both windows again in their original order.
    EXPECT_EQ(first->geometry(), QRect(0, 0, Area().width() / 2, Area().height()));
    EXPECT_EQ(second->geometry().x(), Area().width() / 2);
}

TEST_F(MainFrame, TheProgramsOwnResizeKeepsItOnAndTheCommandsSwitchIt) {
    QMdiSubWindow* first = AddWindow();
    AddWindow();
    WaitForArrangement();
    // The program's own resize (as the export makes) leaves it on.
    first->resize(300, 200);
    EXPECT_TRUE(m_frame->autoArrange());
    m_frame->Router().Execute(CommandId::WindowCascade);
    EXPECT_FALSE(m_frame->autoArrange());
    m_frame->Router().UpdateActions();
    // The actions show the choice after the refresh: Cascade checked, Auto Arrange not.
    EXPECT_TRUE(m_frame->Router().Action(CommandId::WindowCascade)->isChecked());
    EXPECT_FALSE(m_frame->Router().Action(CommandId::WindowAutoArrange)->isChecked());
    // Auto Arrange turns it on and tiles at once.
    m_frame->Router().Execute(CommandId::WindowAutoArrange);
    EXPECT_TRUE(m_frame->autoArrange());
    // Checked without waiting, because the command tiles at once instead of through the delayed
    // timer.
    EXPECT_EQ(first->geometry(), QRect(0, 0, Area().width() / 2, Area().height()));
}

TEST_F(MainFrame, DraggingAWindowTurnsTheArrangementOff) {
    QMdiSubWindow* first = AddWindow();
    QMdiSubWindow* second = AddWindow();
    WaitForArrangement();
    const QRect tiled = first->geometry();
    // The program's own moves leave it on.
    m_frame->Arrange();
    EXPECT_TRUE(m_frame->autoArrange());
    // The user drags the first window by its title bar.
    const QPoint title(first->width() / 3, first->style()->pixelMetric(QStyle::PM_TitleBarHeight) / 2);
    QTest::mouseMove(first, title); // the hover tells the window what a press will do
    QTest::mousePress(first, Qt::LeftButton, {}, title);
    // Two steps of movement make a drag rather than a single jump.
    QTest::mouseMove(first, title + QPoint(30, 20));
    QTest::mouseMove(first, title + QPoint(60, 40));
    QTest::mouseRelease(first, Qt::LeftButton, {}, title + QPoint(60, 40));
    EXPECT_NE(first->geometry(), tiled);
    EXPECT_FALSE(m_frame->autoArrange());
    // Nothing is tiled any more until the user asks for it again.
    second->close();
    WaitForArrangement();
    // With one window left and the arrangement off, that window is not stretched to fill the area.
    EXPECT_NE(first->geometry(), QRect(QPoint(0, 0), Area().size()));
    m_frame->Router().Execute(CommandId::WindowAutoArrange);
    EXPECT_TRUE(m_frame->autoArrange());
    EXPECT_EQ(first->geometry(), QRect(QPoint(0, 0), Area().size()));
}

// The tool bar's drop-down menus show what the Tools menu shows, and go with their window.
TEST_F(MainFrame, DropDownMenusMatchTheToolsMenuAndCloseWithTheirWindow) {
    CChildFrame* window = OpenSeries('A');
    ASSERT_NE(window, nullptr);
    // Finds the Tools menu by its title; the menu bar only has it while a series window is open.
    QMenu* tools = nullptr;
    for (QAction* title : m_frame->menuBar()->actions())
        if (title->text() == QStringLiteral("&Tools"))
            tools = title->menu();
    ASSERT_NE(tools, nullptr);
    // Separators become "-", so the comparison also checks where the separators are.
    auto items = [](const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    struct Case {
        CommandId button;
        const char* submenu;
    };
    const Case cases[] = {{CommandId::Clip, "&Clip"},
                          {CommandId::Rotation, "&Rotation"},
                          {CommandId::Measure, "&Measure"},
                          {CommandId::Statistic, "&Statistic"},
                          {CommandId::ResetAll, "R&eset"}};
    // QPointer turns null when its menu is deleted, which is how the end of the test sees the
    // popups go with their window.
    std::vector<QPointer<QMenu>> opened;
    for (const Case& c : cases) {
        auto* button = dynamic_cast<CDropDownToolButton*>(ToolButton(c.button));
        ASSERT_NE(button, nullptr) << c.submenu;
        // A click in the arrow strip opens the drop-down menu instead of running the button's
        // command.
        Click(button, button->ArrowRect().center());
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr) << c.submenu;
        const QMenu* submenu = nullptr;
        for (const QAction* action : tools->actions())
            if (action->menu() && action->text() == QString::fromLatin1(c.submenu))
                submenu = action->menu();
        ASSERT_NE(submenu, nullptr) << c.submenu;
        EXPECT_EQ(items(popup), items(submenu)) << c.submenu;
        // Escape must close the popup before the next button is tried, so activePopupWidget is
        // null again.
        QTest::keyClick(popup, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.submenu;
        opened.emplace_back(popup);
    }
    window->close();
    // qWaitFor polls until every popup has been deleted or its default timeout passes.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(opened.begin(), opened.end(),
                           [](const QPointer<QMenu>& menu) { return menu.isNull(); });
    }));
}

TEST_F(MainFrame, CascadeLeavesEveryWindowLargeEnoughForItsImage) {
    std::vector<CChildFrame*> windows = {OpenSeries('A'), OpenSeries('B'), OpenSeries('C')};
    for (CChildFrame* window : windows)
        ASSERT_NE(window, nullptr);
    WaitForArrangement();
    QWidget* cascade = ToolButton(CommandId::WindowCascade);
    ASSERT_NE(cascade, nullptr);
    // The cascade goes through a real click on its tool bar button, not through the router.
    Click(cascade, cascade->rect().center());
    EXPECT_FALSE(m_frame->autoArrange());
    const QRect area = Area();
    // The cascade step is the title-bar height of the window's own style, so each window's title
    // stays visible under the next.
    const int step = windows[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]);
    // Opened first, placed first; the active one (opened last) on top.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QRect placed = windows[i]->geometry();
        SCOPED_TRACE(i);
        EXPECT_TRUE(area.contains(placed));
        // Multiplying both sides by 3 keeps the two-thirds test in integers: a 900-pixel area
        // needs at least 600.
        EXPECT_GE(placed.width() * 3, area.width() * 2);
        EXPECT_GE(placed.height() * 3, area.height() * 2);
        // Window i sits i steps down and right: 0,0, then step,step, then 2*step,2*step.
        EXPECT_EQ(placed.topLeft(), QPoint(int(i) * step, int(i) * step));
        // The image cell fills the window's client area.
        const CPixraView* view = windows[i]->GetView(0, 0);
        ASSERT_NE(view, nullptr);
        // The view in cell 0,0 must be at least half the area's height, so the image is not
        // squeezed into a sliver.
        EXPECT_GE(view->height() * 2, area.height());
    }
    EXPECT_EQ(m_frame->ActiveSeriesWindow(), windows[2]);
    // The last entry in stacking order is the topmost window.
    EXPECT_EQ(m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), windows[2]);
    // With the arrangement off, a change of the area moves nothing.
    const QRect before = windows[0]->geometry();
    // The frame changes size, but with the arrangement off the first window must stay where the
    // cascade put it.
    m_frame->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(windows[0]->geometry(), before);
}

TEST(CascadeGeometry, KeepsTwoThirdsAndStartsAgainWhenTheOffsetsRunOut) {
    const QRect area(0, 0, 900, 600);
    EXPECT_EQ(CMainFrame::CascadeGeometry(area, 1, 20), std::vector<QRect>{area});
    // Two windows: each is the area less one step, 900-20 by 600-20, and the second is shifted by
    // that step.
    EXPECT_EQ(CMainFrame::CascadeGeometry(area, 2, 20),
              (std::vector<QRect>{QRect(0, 0, 880, 580), QRect(20, 20, 880, 580)}));
    // 40 windows: each 600 x 400, and 11 offsets fit below 600 - 400 = 200.
    const std::vector<QRect> many = CMainFrame::CascadeGeometry(area, 40, 20);
    EXPECT_EQ(many[0], QRect(0, 0, 600, 400));
    EXPECT_EQ(many[10], QRect(200, 200, 600, 400));
    // Offsets 0, 20, …, 200 make 11 places, so window 11 starts again at 0,0 with the same size.
    EXPECT_EQ(many[11], QRect(0, 0, 600, 400));
}

// The windows are tiled again whenever the area they share changes size.
TEST_F(MainFrame, AutoArrangeFollowsTheAreaWhenTheWindowOrABarChangesIt) {
    // A QList, because Tiled takes one; the order is the order the windows were added.
    const QList<QMdiSubWindow*> windows = {AddWindow(), AddWindow()};
    WaitForArrangement();
    ASSERT_TRUE(Tiled(windows));
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The workspace is toggled twice, first hiding it and then showing it, and the Scout bar is
    // shown and then hidden, so each step changes the area's size.
    const Step steps[] = {
        {"main window resized", [this] { m_frame->resize(1000, 650); }},
        {"Workspace hidden", [this] { m_frame->Router().Execute(CommandId::ViewWorkspace); }},
        {"Workspace shown", [this] { m_frame->Router().Execute(CommandId::ViewWorkspace); }},
        {"Scout bar shown", [this] { m_frame->SetScoutBarVisible(true); }},
        {"Scout bar hidden", [this] { m_frame->SetScoutBarVisible(false); }},
    };
    for (const Step& step : steps) {
        const QSize before = Area().size();
        step.act();
        // Each step must change the area's size within 1000 ms, or the tiling check after it would
        // prove nothing. Tiled is then checked as soon as the size differs, with no arrangement
        // delay waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Area().size() != before; }, 1000)) << step.name;
        EXPECT_TRUE(Tiled(windows)) << step.name;
    }
}

TEST(AboutBox, ShowsTheReleaseTextOfTheIndexOrNothing) {
    EXPECT_EQ(AboutDialog("Pixra media 1.0").ReleaseText(), "Pixra media 1.0");
    EXPECT_EQ(AboutDialog("").ReleaseText(), "");
    // The title is the same whatever release text is given, including an empty one.
    EXPECT_EQ(AboutDialog("").windowTitle(), "About Pixra");
}

} // namespace

namespace {

TEST_F(MainFrame, F11FillsTheScreenAndGivesTheWindowBack) {
    // Maximising first lets the test check that leaving full screen returns to the maximised state
    // rather than a normal one.
    m_frame->showMaximized();
    m_frame->Router().UpdateActions();
    QAction* fullScreen = m_frame->Router().Action(CommandId::ViewFullScreen);
    ASSERT_TRUE(fullScreen->isEnabled());
    m_frame->Router().Execute(CommandId::ViewFullScreen);
    EXPECT_TRUE(m_frame->isFullScreen());
    EXPECT_TRUE(fullScreen->isChecked());
    m_frame->Router().Execute(CommandId::ViewFullScreen);
    EXPECT_FALSE(m_frame->isFullScreen());
    EXPECT_TRUE(m_frame->isMaximized()) << "as it was before";
}

} // namespace

namespace {

// The Window menu as the menu bar shows it.
QMenu* WindowMenu(CMainFrame& frame) {
    // Returns the submenu whose title is "&Window", or null when the menu bar has none.
    for (QAction* action : frame.menuBar()->actions())
        if (action->menu() && action->text() == QStringLiteral("&Window"))
            return action->menu();
    return nullptr;
}

TEST_F(MainFrame, TheWindowMenuListsTheSeriesWindowsByNumberAndTitle) {
    std::vector<CChildFrame*> windows = {OpenSeries('A'), OpenSeries('B')};
    ASSERT_NE(windows[0], nullptr);
    ASSERT_NE(windows[1], nullptr);
    QMenu* menu = WindowMenu(*m_frame);
    ASSERT_NE(menu, nullptr);
    const auto listed = [menu] {
        // aboutToShow is emitted by hand, the same signal that opening the menu sends, so the menu
        // rebuilds its window entries.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLatin1Char('&')) && action->text().at(1).isDigit())
                texts << action->text();
        return texts;
    };
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("&1 ") + windows[0]->windowTitle(),
                                     QStringLiteral("&2 ") + windows[1]->windowTitle()}));
    // Opened again it lists them once; choosing one activates it.
    const QStringList again = listed();
    ASSERT_EQ(again.size(), 2);
    for (QAction* action : menu->actions())
        if (action->text() == again[0])
            action->trigger();
    EXPECT_EQ(m_frame->MdiArea()->activeSubWindow(), windows[0]);
}

TEST_F(MainFrame, ToolButtonsShowTheToolChosenFromTheirMenusAndLookPressedWhileItIsActive) {
    ASSERT_NE(OpenSeries('A'), nullptr);
    CCommandRouter& router = m_frame->Router();
    QAction* measure = router.Action(CommandId::Measure);
    QAction* clip = router.Action(CommandId::Clip);
    // Asserted first, so the cacheKey comparisons below compare a real icon.
    ASSERT_FALSE(router.Action(CommandId::ModeAngle)->icon().isNull());
    router.Execute(CommandId::ModeAngle);
    // The same cacheKey means the Measure button now shows the icon of the angle tool chosen from
    // its menu.
    EXPECT_EQ(measure->icon().cacheKey(), router.Action(CommandId::ModeAngle)->icon().cacheKey());
    EXPECT_TRUE(measure->isChecked());
    EXPECT_FALSE(clip->isChecked());
    // Another mode: the button keeps showing the angle, no longer pressed.
    router.Execute(CommandId::ModeZoom);
    // Choosing another mode leaves the Measure button's icon as it was and only unchecks it.
    EXPECT_EQ(measure->icon().cacheKey(), router.Action(CommandId::ModeAngle)->icon().cacheKey());
    EXPECT_FALSE(measure->isChecked());
    router.Execute(CommandId::ModeClipCircle);
    // Choosing a clip mode checks the Clip button and gives it that mode's icon.
    EXPECT_TRUE(clip->isChecked());
    EXPECT_EQ(clip->icon().cacheKey(), router.Action(CommandId::ModeClipCircle)->icon().cacheKey());
}

} // namespace
