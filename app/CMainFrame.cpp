/*
 * The main window. Create builds the action icons, the tool bar, the status bar, the workspace
 * dock with its search bar and tree, the Scout dock and two menu bar sets: 128 for no series
 * window and 130 when one is open. It joins the command router's chain after the active series
 * window's targets and before the application target, handling the window, bar, full screen and
 * linking commands itself. Mouse mode changes swap the icons of the Clip, Measure and Statistic
 * buttons to the chosen tool. The destructor cuts every child's signals to this window before the
 * base classes tear the children down.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "annotate/ProgramText.h"
#include "app/CArchivesDialog.h"
#include "app/CChildFrame.h"
#include "app/CDropDownToolButton.h"
#include "app/CKeyboardMouseDlg.h"
#include "app/DropDownMenus.h"
#include "app/StringTable.h"
#include "app/browser/CArchiveSearchBar.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "display/UiServices.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CScoutControlBar.h"

namespace {

// Marks a separator in the int lists of tool bar and menu items; command ids share these lists as
// ints.
constexpr int kSeparator = 0;

// One icon resource per numeric command id. A command without a file gets a null icon.
QIcon CommandIcon(CommandId id) {
    const QString path = QStringLiteral(":/icons/cmd-%1.svg").arg(static_cast<int>(id));
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

// Built once; its order is the tool bar's order from left to right.
const std::vector<int>& CMainFrame::ToolBarLayout() {
    using C = CommandId;
    static const std::vector<int> layout = {int(C::Layout1x1),
                                            int(C::Layout2x2),
                                            int(C::LayoutCustom),
                                            kSeparator,
                                            int(C::PreviousSeries),
                                            int(C::BrowsePrevious),
                                            int(C::BrowseNext),
                                            int(C::NextSeries),
                                            kSeparator,
                                            int(C::ModeZoom),
                                            int(C::ModePan),
                                            int(C::ModeLut),
                                            int(C::WindowPresets),
                                            int(C::Invert),
                                            kSeparator,
                                            int(C::Clip),
                                            kSeparator,
                                            int(C::Rotation),
                                            kSeparator,
                                            int(C::Measure),
                                            kSeparator,
                                            int(C::Statistic),
                                            kSeparator,
                                            int(C::ResetAll),
                                            kSeparator,
                                            int(C::ViewScoutBar),
                                            int(C::DicomInfo),
                                            kSeparator,
                                            int(C::WindowAutoArrange),
                                            int(C::WindowCascade)};
    return layout;
}

// These commands get a CDropDownToolButton whose arrow asks the active series window what to open.
bool CMainFrame::HasDropDown(CommandId id) {
    switch (id) {
    case CommandId::LayoutCustom:
    case CommandId::Clip:
    case CommandId::Rotation:
    case CommandId::Measure:
    case CommandId::Statistic:
    case CommandId::ResetAll:
        return true;
    default:
        return false;
    }
}

CMainFrame::CMainFrame(CMediaCatalogue& catalogue, UiServices& ui, CMouseModeModel& mouseModes,
                       QWidget* parent)
    : QMainWindow(parent), m_catalogue(catalogue), m_ui(ui), m_mouseModes(mouseModes) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QString::fromLatin1(strings::kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/pixra.svg")));
    setAcceptDrops(true);
    m_router = new CCommandRouter(this);
    // The router asks FillChain for its targets on each command and on each state refresh.
    m_router->SetChainProvider([this](std::vector<CCommandTarget*>& chain) { FillChain(chain); });
}

CMainFrame::~CMainFrame() {
    // The base classes still close the window and delete its children, which then signal
    // (bars hidden, windows destroyed): nothing of this class may answer by then.
    m_closing = true;
    // Every child's connections to this window go. Signals sent during the base classes' teardown
    // then reach no slot of a half-destroyed object.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // An empty provider makes the chain empty, so a late command or state refresh reaches no
    // target here.
    m_router->SetChainProvider({});
    // Series windows go first, while the bars they talk to still exist; also one that was
    // closed and waits to be deleted.
    if (m_mdiArea)
        qDeleteAll(m_mdiArea->findChildren<QMdiSubWindow*>());
}

// The order matters. Icons are set on the actions before the tool bar and menus add them. The tool
// bar is built before ShowChosenTools can set its icons. When the index cannot be read, Create
// returns false before the Scout bar, menus and shortcuts exist.
bool CMainFrame::Create(const CCreateOptions& options) {
    m_applicationTarget = options.applicationTarget;
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("SeriesWindows"));
    setCentralWidget(m_mdiArea);
    m_mdiArea->viewport()->installEventFilter(this);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    // Linking starts from the stored setting and is off when none is stored.
    m_linkSeries = QSettings().value(QLatin1String(kLinkSeriesKey), false).toBool();
    CreateActions();
    CreateToolBar();
    CreateStatusBar();
    bool indexRead = false;
    CreateWorkspaceBar(options, indexRead);
    if (!indexRead)
        return false;
    CreateScoutBar();
    CreateMenus();
    // The actions that carry shortcuts are added to this window, so their keys work even when no
    // menu shows them.
    m_router->AddShortcutsTo(this);
    m_router->ApplyAccelerators(false);
    m_router->UpdateActions();
    (void)m_ui.ShowMessage(strings::kDisclaimer, MessageIcon::Warning, MessageButtons::Ok);
    return true;
}

// An icon already set on an action is kept; only empty ones get the resource icon.
void CMainFrame::CreateActions() {
    for (const CommandId id : kAllCommandIds)
        if (QAction* action = m_router->Action(id); action && action->icon().isNull())
            action->setIcon(CommandIcon(id));
    m_router->Action(CommandId::AppExit)->setMenuRole(QAction::QuitRole);
    connect(m_router, &CCommandRouter::commandExecuted, this, [this] { m_router->UpdateActions(); });
}

void CMainFrame::CreateMenus() {
    // Adds router actions or separators in order and lets the router refresh the action states
    // whenever that menu is about to show.
    auto addItems = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (const int id : ids) {
            if (id == kSeparator)
                menu->addSeparator();
            else
                menu->addAction(m_router->Action(static_cast<CommandId>(id)));
        }
        m_router->WatchMenu(menu);
    };
    // A submenu filled with the items of that drop-down menu id, the same items the tool bar
    // arrows offer.
    auto submenu = [this](QMenu* parentMenu, const QString& title, int menuId) {
        (void)FillDropDownMenu(*parentMenu->addMenu(title), menuId, *m_router);
    };
    auto* manual = new QAction(tr("User &Manual"), this);
    manual->setObjectName(QStringLiteral("UserManual"));
    connect(manual, &QAction::triggered, this, &CMainFrame::ShowManual);
    auto* keys = new QAction(tr("&Keyboard and Mouse"), this);
    keys->setObjectName(QStringLiteral("KeyboardAndMouse"));
    connect(keys, &QAction::triggered, this, &CMainFrame::ShowKeyboardAndMouse);
    using C = CommandId;

    // The recent sources: one set of actions that both File menus show.
    for (int i = 0; i < kMaxRecentSources; ++i) {
        auto* recent = new QAction(this);
        recent->setObjectName(QStringLiteral("RecentSource%1").arg(i + 1));
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, [this, recent] {
            if (m_openSources)
                m_openSources({recent->data().toString()});
        });
        m_recentActions.push_back(recent);
    }
    m_recentSeparator = new QAction(this);
    m_recentSeparator->setSeparator(true);
    m_recentSeparator->setVisible(false);
    // The same action objects go into both File menus, so filling them once updates both.
    auto addRecent = [this](QMenu* menu) {
        menu->addActions(m_recentActions);
        menu->addAction(m_recentSeparator);
    };

    // Menu 128: no series window.
    // File > Archives: the DICOMweb archives the study browser can search.
    auto* archives = new QAction(tr("&Archives..."), this);
    archives->setObjectName(QStringLiteral("Archives"));
    connect(archives, &QAction::triggered, this, &CMainFrame::ShowArchives);

    auto* file128 = new QMenu(tr("&File"), this);
    addItems(file128, {int(C::FileOpen), int(C::FileOpenSource)});
    file128->addAction(archives);
    addItems(file128, {kSeparator});
    addRecent(file128);
    addItems(file128, {int(C::AppExit)});
    auto* view128 = new QMenu(tr("&View"), this);
    addItems(view128, {int(C::ViewToolbar), int(C::ViewStatusBar), int(C::ViewWorkspace)});
    auto* help128 = new QMenu(tr("&Help"), this);
    help128->addAction(manual);
    help128->addAction(keys);
    addItems(help128, {int(C::AppAbout)});
    m_menus128 = {file128, view128, help128};

    // Menu 130: a series window is open.
    auto* file130 = new QMenu(tr("&File"), this);
    addItems(file130, {int(C::FileOpen), int(C::FileOpenSource)});
    file130->addAction(archives);
    addItems(file130, {int(C::FileClose), int(C::SaveAs), kSeparator});
    addRecent(file130);
    addItems(file130, {int(C::AppExit)});
    auto* view130 = new QMenu(tr("&View"), this);
    addItems(view130, {int(C::ViewToolbar), int(C::ViewStatusBar), int(C::ViewWorkspace),
                       int(C::ViewScoutBar), int(C::ReferenceLines), kSeparator, int(C::Layout1x1),
                       int(C::Layout2x2), int(C::LayoutCustom), kSeparator, int(C::DicomInfo),
                       int(C::Properties), kSeparator, int(C::OrderBySlice), int(C::OrderByEcho)});
    addItems(view130, {kSeparator, int(C::ViewFit), int(C::ViewActualPixels), int(C::ViewFullScreen)});
    auto* image130 = new QMenu(tr("&Image"), this);
    addItems(image130, {int(C::BrowseFirst), int(C::BrowsePrevious), int(C::BrowseNext), int(C::BrowseLast),
                        kSeparator, int(C::PreviousSeries), int(C::NextSeries)});
    auto* tools130 = new QMenu(tr("&Tools"), this);
    addItems(tools130, {int(C::ModeLut), int(C::ModeZoom), int(C::ModePan), kSeparator});
    submenu(tools130, tr("&Clip"), 166);
    submenu(tools130, tr("&Rotation"), 168);
    submenu(tools130, tr("&Measure"), 169);
    submenu(tools130, tr("&Statistic"), 171);
    submenu(tools130, tr("R&eset"), 173);
    auto* window130 = new QMenu(tr("&Window"), this);
    addItems(window130, {int(C::WindowAutoArrange), int(C::WindowCascade), kSeparator, int(C::LinkSeries)});
    connect(window130, &QMenu::aboutToShow, this, [this, window130] { FillWindowList(*window130); });
    auto* help130 = new QMenu(tr("&Help"), this);
    help130->addAction(manual);
    help130->addAction(keys);
    addItems(help130, {int(C::AppAbout)});
    m_menus130 = {file130, view130, image130, tools130, window130, help130};
    UpdateMenuBar();
}

void CMainFrame::UpdateMenuBar() {
    // Set 128 while no series window exists, set 130 otherwise.
    const int wanted = SeriesWindows().isEmpty() ? 128 : 130;
    // Nothing changes when the wanted set is already shown, so repeated calls do not clear and
    // refill the bar.
    if (wanted == m_menuId)
        return;
    m_menuId = wanted;
    // clear only takes the menus off the bar; they are children of this window and are added again
    // on the next switch.
    menuBar()->clear();
    for (QMenu* menu : wanted == 128 ? m_menus128 : m_menus130)
        menuBar()->addMenu(menu);
}

QStringList CMainFrame::MenuTitles() const {
    QStringList titles;
    for (QAction* action : menuBar()->actions())
        titles << action->text();
    return titles;
}

void CMainFrame::AddWindowPresetsButton(QAction* action) {
    // The presets belong to the image shown in the active cell: the menu is filled anew
    // each time it opens.
    auto* menu = new QMenu(this);
    // Emptied and refilled each time the menu opens, so it lists the presets of the image in the
    // active cell of the active window. With no window or view it opens empty.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        if (CChildFrame* frame = ActiveSeriesWindow())
            if (CPixraView* view = frame->GetActiveView())
                view->FillWindowMenu(*menu);
    });
    auto* button = new QToolButton(m_toolBar);
    button->setDefaultAction(action);
    button->setIconSize(m_toolBar->iconSize());
    button->setMenu(menu);
    // InstantPopup makes a press anywhere on the button open the menu.
    button->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(button);
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(tr("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar128"));
    m_toolBar->setIconSize(QSize(32, 32));
    for (const int id : ToolBarLayout()) {
        if (id == kSeparator) {
            m_toolBar->addSeparator();
            continue;
        }
        const auto command = static_cast<CommandId>(id);
        QAction* action = m_router->Action(command);
        if (command == CommandId::WindowPresets) {
            AddWindowPresetsButton(action);
            continue;
        }
        if (!HasDropDown(command)) {
            m_toolBar->addAction(action);
            continue;
        }
        auto* button = new CDropDownToolButton(m_toolBar);
        button->setDefaultAction(action);
        button->setIconSize(m_toolBar->iconSize());
        // The arrow opens the active series window's drop-down for this command, one pixel below
        // the button's bottom left corner. It does nothing when no series window is active.
        button->SetDropDown([this, command, button] {
            if (CChildFrame* frame = ActiveSeriesWindow())
                frame->OnToolbarDropDown(command,
                                         button->mapToGlobal(button->rect().bottomLeft() + QPoint(0, 1)));
        });
        m_toolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Kept in m_toolSubscription; each mode change from the model runs ShowChosenTools.
    m_toolSubscription = m_mouseModes.Observe([this](MouseMode mode) { ShowChosenTools(mode); });
}

// Each drop-down tool button shows the icon of the tool in its menu that matches the new mode. For
// example, when the mode of a Measure menu item becomes current, Measure takes that item's icon. A
// button with no matching tool keeps its icon.
void CMainFrame::ShowChosenTools(MouseMode mode) {
    for (const CommandId button : {CommandId::Clip, CommandId::Measure, CommandId::Statistic})
        if (const auto tool = CChildFrame::ToolOfButton(button, mode))
            m_router->Action(button)->setIcon(m_router->Action(*tool)->icon());
    m_router->UpdateActions();
}

void CMainFrame::FillWindowList(QMenu& menu) {
    // The entries added on the previous opening are deleted first, so the fixed Window items stay
    // and the list is not doubled.
    qDeleteAll(m_windowList);
    m_windowList.clear();
    const QList<QMdiSubWindow*> windows = SeriesWindows();
    if (windows.isEmpty())
        return;
    m_windowList.append(menu.addSeparator());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        QString title = window->windowTitle();
        // Doubled ampersands show as text, not as a mnemonic.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Only the first nine windows get a digit mnemonic, such as "&3 Title"; the tenth is "10
        // Title".
        QAction* action = menu.addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                                     : QStringLiteral("%1 %2").arg(number).arg(title));
        action->setCheckable(true);
        action->setChecked(window == m_mdiArea->activeSubWindow());
        // The window may close before the entry is chosen; the guarded pointer then turns the
        // click into nothing.
        QPointer<QMdiSubWindow> target(window);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdiArea->setActiveSubWindow(target);
        });
        m_windowList.append(action);
    }
}

void CMainFrame::CreateStatusBar() {
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // The message pane: the idle text until a menu item or button shows its own.
    auto* idle = new QLabel(QString::fromLatin1(strings::kIdleMessage), statusBar());
    // A stretch of 1 lets the message take the free width. The source status, progress text and
    // progress bar sit to the right as permanent widgets and start hidden.
    statusBar()->addWidget(idle, 1);
    m_progressText = new QLabel(statusBar());
    m_progress = new QProgressBar(statusBar());
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(false);
    m_sourceStatus = new QLabel(statusBar());
    m_sourceStatus->setObjectName(QStringLiteral("SourceStatus"));
    m_sourceStatus->hide();
    statusBar()->addPermanentWidget(m_sourceStatus);
    statusBar()->addPermanentWidget(m_progressText);
    statusBar()->addPermanentWidget(m_progress);
    m_progressText->hide();
    m_progress->hide();
}

void CMainFrame::CreateWorkspaceBar(const CCreateOptions& options, bool& indexRead) {
    // Untitled and without a title bar: its one group carries the title.
    m_workspaceBar = new QDockWidget(QString(), this);
    m_workspaceBar->setObjectName(QStringLiteral("WorkspaceBar"));
    // An empty widget as the title bar hides the dock's own title; the header label below carries
    // the name.
    m_workspaceBar->setTitleBarWidget(new QWidget(m_workspaceBar));
    // It stays on the left: no dragging, floating or closing from its own surface.
    m_workspaceBar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_workspaceBar->setAllowedAreas(Qt::LeftDockWidgetArea);
    auto* group = new QWidget(m_workspaceBar);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel(QString::fromLatin1(strings::kWorkspace), group);
    header->setObjectName(QStringLiteral("WorkspaceGroup"));
    header->setAlignment(Qt::AlignCenter);
    header->setFrameShape(QFrame::Panel);
    header->setFrameShadow(QFrame::Raised);
    header->setMargin(3);
    layout->addWidget(header);
    m_searchBar = new CArchiveSearchBar(group);
    layout->addWidget(m_searchBar);
    m_tree = new CDicomDirTreeCtrl(m_ui, group);
    m_tree->setFont(font());
    m_tree->setMinimumWidth(200);
    m_tree->setAutoFillBackground(true);
    layout->addWidget(m_tree, 1);
    m_workspaceBar->setWidget(group);
    addDockWidget(Qt::LeftDockWidgetArea, m_workspaceBar);
    m_tree->SetEmptyText(CDicomDirTreeCtrl::NoSourceText());
    // An empty index path counts as read. Otherwise the tree's Create decides, and false makes
    // Create of the main window fail.
    indexRead =
        options.indexPath.empty() || m_tree->Create(m_catalogue, options.indexPath, options.indexOptions);
}

void CMainFrame::CreateScoutBar() {
    auto* bar = new CScoutControlBar(this);
    m_scoutBar = bar;
    m_scoutGrid = bar->Grid();
    addDockWidget(Qt::BottomDockWidgetArea, bar);
    bar->hide();
    // Showing or hiding the bar refreshes the actions, so the Scout bar command's checked state
    // follows it.
    connect(bar, &QDockWidget::visibilityChanged, this, [this] { m_router->UpdateActions(); });
}

// A factory set on this window replaces the default scout view; without one, the host's hidden
// CPixraScoutView is used.
QWidget* CMainFrame::CreateScoutView(CPixraDoc& document, int slot, QWidget* parent) {
    if (m_scoutViewFactory)
        return m_scoutViewFactory(document, slot, parent);
    return CChildFrameHost::CreateScoutView(document, slot, parent);
}

bool CMainFrame::IsScoutBarVisible() const {
    return m_scoutBar && !m_scoutBar->isHidden();
}

void CMainFrame::SetScoutBarVisible(bool visible) {
    if (m_scoutBar)
        m_scoutBar->setVisible(visible);
}

bool CMainFrame::IsScoutBarHorizontal() const {
    // Without a Scout bar the answer is horizontal.
    return m_scoutBar == nullptr || static_cast<const CScoutControlBar*>(m_scoutBar)->IsHorizontal();
}

// The bars' context menu offers only the workspace, tool bar and status bar actions, refreshed
// before it is returned.
QMenu* CMainFrame::createPopupMenu() {
    // Only the bars a user can use: never an empty Scout bar.
    auto* menu = new QMenu(this);
    menu->addAction(m_router->Action(CommandId::ViewWorkspace));
    menu->addAction(m_router->Action(CommandId::ViewToolbar));
    menu->addAction(m_router->Action(CommandId::ViewStatusBar));
    m_router->UpdateActions();
    return menu;
}

// Order decides precedence. The active series window's targets answer first, then this window,
// then the application target.
void CMainFrame::FillChain(std::vector<CCommandTarget*>& chain) {
    if (CChildFrame* frame = ActiveSeriesWindow())
        frame->AppendCommandTargets(chain);
    chain.push_back(this);
    if (m_applicationTarget)
        chain.push_back(m_applicationTarget);
}

bool CMainFrame::OnCommand(CommandId id) {
    switch (id) {
    case CommandId::WindowAutoArrange:
        SetAutoArrange(!m_autoArrange);
        return true;
    case CommandId::WindowCascade:
        Cascade();
        return true;
    case CommandId::ViewWorkspace:
        // Each toggle reads whether the bar is hidden now and shows or hides it accordingly.
        m_workspaceBar->setVisible(m_workspaceBar->isHidden());
        return true;
    case CommandId::ViewStatusBar:
        statusBar()->setVisible(statusBar()->isHidden());
        return true;
    case CommandId::ViewToolbar:
        m_toolBar->setVisible(m_toolBar->isHidden());
        return true;
    case CommandId::AppExit:
        close();
        return true;
    case CommandId::ViewFullScreen:
        ToggleFullScreen();
        return true;
    case CommandId::LinkSeries:
        SetLinkSeries(!m_linkSeries);
        return true;
    case CommandId::ReferenceLines:
        SetReferenceLines(!m_referenceLines);
        return true;
    default:
        return false;
    }
}

// Leaving full screen returns to maximized or normal, whichever the window was when full screen
// began.
void CMainFrame::ToggleFullScreen() {
    if (isFullScreen()) {
        if (m_wasMaximized)
            showMaximized();
        else
            showNormal();
        return;
    }
    m_wasMaximized = isMaximized();
    showFullScreen();
}

bool CMainFrame::OnUpdateCommand(CommandId id, CCommandState& state) {
    // Every command this window handles is enabled. The default case disables the state again and
    // returns false, so a later target in the chain can answer.
    state.enabled = true;
    switch (id) {
    case CommandId::WindowAutoArrange:
        state.checked = m_autoArrange;
        return true;
    case CommandId::WindowCascade:
        state.checked = !m_autoArrange;
        return true;
    case CommandId::ViewWorkspace:
        state.checked = m_workspaceBar && !m_workspaceBar->isHidden();
        return true;
    case CommandId::ViewStatusBar:
        state.checked = !statusBar()->isHidden();
        return true;
    case CommandId::ViewToolbar:
        state.checked = m_toolBar && !m_toolBar->isHidden();
        return true;
    case CommandId::AppExit:
        return true;
    case CommandId::ViewFullScreen:
        state.checked = isFullScreen();
        return true;
    case CommandId::LinkSeries:
        state.checked = m_linkSeries;
        return true;
    case CommandId::ReferenceLines:
        state.checked = m_referenceLines;
        return true;
    default:
        state.enabled = false;
        return false;
    }
}

// Fills as many actions as there are paths and hides the rest; paths beyond kMaxRecentSources are
// not shown. For example, two paths give "&1 first" and "&2 second", the rest hidden, and the
// separator shown.
void CMainFrame::SetRecentSources(const QStringList& paths) {
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* action = m_recentActions[i];
        const bool used = i < paths.size();
        action->setVisible(used);
        if (!used)
            continue;
        // "&&" keeps an ampersand of the path from becoming a mnemonic.
        QString shown = QDir::toNativeSeparators(paths[i]);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setData(paths[i]);
    }
    m_recentSeparator->setVisible(!paths.isEmpty());
}

void CMainFrame::SetSourceStatus(const QString& text) {
    if (!m_sourceStatus)
        return;
    m_sourceStatus->setText(text);
    // An empty text hides the label rather than leaving an empty pane.
    m_sourceStatus->setVisible(!text.isEmpty());
}

QString CMainFrame::SourceStatus() const {
    return m_sourceStatus ? m_sourceStatus->text() : QString();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted only when an opener is set and every URL is a local file; one remote
    // URL refuses the whole drag.
    if (m_openSources && !urls.isEmpty() &&
        std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Non-local URLs are dropped from the list. Nothing happens when none remain or no opener is
    // set.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty() || !m_openSources)
        return;
    event->acceptProposedAction();
    // Opened once the drop has returned: the source that drags waits for no scan.
    QTimer::singleShot(0, this, [this, paths] { m_openSources(paths); });
}

void CMainFrame::ShowArchives() {
    // Window-modal without an event loop of its own, as the file dialogs are.
    auto* dialog = new CArchivesDialog(this);
    // Deleted when closed. Only an accepted dialog reports that the archives changed.
    dialog->setObjectName(QStringLiteral("ArchivesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this] {
        if (m_archivesChanged)
            m_archivesChanged();
    });
    dialog->open();
}

void CMainFrame::ShowManual() {
    // Created on the first request. Later requests show, raise and activate the same window while
    // m_manual still holds it.
    if (!m_manual) {
        auto* browser = new QTextBrowser(this);
        browser->setWindowFlag(Qt::Window);
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setObjectName(QStringLiteral("UserManual"));
        browser->setWindowTitle(QString::fromLatin1(strings::kManualTitle));
        browser->setOpenExternalLinks(false);
        QFile file(QStringLiteral(":/docs/manual.md"));
        // When the resource cannot be opened, the window opens empty.
        if (file.open(QIODevice::ReadOnly))
            browser->setMarkdown(QString::fromUtf8(file.readAll()));
        browser->resize(720, 640);
        m_manual = browser;
    }
    m_manual->show();
    m_manual->raise();
    m_manual->activateWindow();
}

void CMainFrame::ShowKeyboardAndMouse() {
    // Created once and reused while m_keyboardAndMouse holds it; closing deletes it.
    if (!m_keyboardAndMouse) {
        // A window of its own that stays open beside the series while one tries the keys.
        auto* dialog = new CKeyboardMouseDlg(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("KeyboardAndMouse"));
        m_keyboardAndMouse = dialog;
    }
    m_keyboardAndMouse->show();
    m_keyboardAndMouse->raise();
    m_keyboardAndMouse->activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Every load stops with its window; nothing is saved.
    m_mdiArea->closeAllSubWindows();
    event->accept();
}
