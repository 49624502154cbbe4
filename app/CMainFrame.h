#pragma once
// The main window: the menu bar (menu 128 while no series window is open, menu 130 while
// one is), the main tool bar 128, the status bar with the loading progress, the Workspace
// bar on the left holding the study browser, the Scout bar at the bottom (hidden until a
// series window is active) and the MDI area of the series windows, which it arranges side
// by side in the order they were opened until the user moves or sizes one of them.
//
// Creating it reads the media index (through the study browser) and shows the medical-use
// disclaimer; it fails when the index cannot be read. Without an index it starts with an
// empty study browser. Files and folders dropped onto it, and the recent sources of the
// File menu, go to whoever opens sources.

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/CChildFrameHost.h"
#include "catalogue/CMediaCatalogue.h"
#include "commands/CCommandRouter.h"
#include "display/CMouseModeModel.h"

class CChildFrame;
class CArchiveSearchBar;
class CDicomDirTreeCtrl;
class CMouseModeModel;
class QDockWidget;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QToolBar;

class CMainFrame final : public QMainWindow, public CChildFrameHost, public CCommandTarget {
    Q_OBJECT
public:
    static constexpr int kArrangeDelayMs = 100;
    // Memory a closed series leaves for the next one is given back after this long.
    static constexpr int kTrimDelayMs = 30000;
    // The tool bar 128, in order; 0 marks a separator.
    static const std::vector<int>& ToolBarLayout();
    // The six buttons with a drop-down arrow.
    static bool HasDropDown(CommandId id);

    struct CCreateOptions {
        // Empty: no medium; the study browser starts empty.
        std::filesystem::path indexPath;
        CMediaIndexOptions indexOptions;
        // Offered each command after the main window (the application's commands).
        CCommandTarget* applicationTarget = nullptr;
    };
    using ScoutViewFactory = std::function<QWidget*(CPixraDoc& document, int slot, QWidget* parent)>;

    // `mouseModes` is the application's mouse mode, which outlives the window.
    CMainFrame(CMediaCatalogue& catalogue, UiServices& ui, CMouseModeModel& mouseModes,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the bars, reads the index into the catalogue and shows the disclaimer. False
    // (after the reader's message) when the index cannot be read.
    [[nodiscard]] bool Create(const CCreateOptions& options);

    // Puts a new series window into the MDI area and starts its arrangement.
    void AddSeriesWindow(QMdiSubWindow* frame);
    // The series windows in the order they were opened.
    QList<QMdiSubWindow*> SeriesWindows() const;
    CChildFrame* ActiveSeriesWindow() const;

    CDicomDirTreeCtrl* StudyBrowser() const { return m_tree; }
    // Above the study tree; it shows while an archive is set up.
    CArchiveSearchBar* ArchiveSearchBar() const { return m_searchBar; }
    // Called when File > Archives saved a change.
    void SetArchivesChanged(std::function<void()> changed) { m_archivesChanged = std::move(changed); }
    QDockWidget* WorkspaceBar() const { return m_workspaceBar; }
    QDockWidget* ScoutBar() const { return m_scoutBar; }
    QToolBar* MainToolBar() const { return m_toolBar; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    QProgressBar* LoadProgressBar() const { return m_progress; }
    // Which menu bar shows: 128 without series windows, 130 with.
    int CurrentMenuId() const { return m_menuId; }
    QStringList MenuTitles() const;
    // The extras of the Scout bar: scout views come from here when set.
    void SetScoutViewFactory(ScoutViewFactory factory) { m_scoutViewFactory = std::move(factory); }

    bool autoArrange() const { return m_autoArrange; }
    void SetAutoArrange(bool on);
    // Tiles the series windows side by side (nothing while one is maximised).
    void Arrange();
    // Where Cascade puts `count` windows in `area`, each offset by `step` from the one
    // before: the first window first.
    static std::vector<QRect> CascadeGeometry(QRect area, int count, int step);
    // Opens the user manual window.
    void ShowManual();
    // Opens the window of every key and mouse action (Help > Keyboard and Mouse).
    void ShowKeyboardAndMouse();

    // Window > Link Series (a setting) and View > Reference Lines.
    static constexpr const char* kLinkSeriesKey = "View/LinkSeries";
    bool linkSeries() const { return m_linkSeries; }
    void SetLinkSeries(bool on);
    bool referenceLines() const { return m_referenceLines; }
    void SetReferenceLines(bool on);
    // While linked, the other series windows show their image nearest the active image's
    // plane; while linked or with reference lines, those of the same frame draw its plane.
    // Called whenever the active window or its active image changes.
    void FollowActiveImage();
    // File > Archives...: the archives' settings.
    void ShowArchives();

    // Sources to open: folders, DICOMDIR files, DICOM files, as dropped or chosen.
    using OpenSources = std::function<void(const QStringList& paths)>;
    void SetOpenSources(OpenSources open) { m_openSources = std::move(open); }
    // The recent sources of both File menus, newest first (at most kMaxRecentSources).
    static constexpr int kMaxRecentSources = 8;
    void SetRecentSources(const QStringList& paths);
    QList<QAction*> RecentSourceActions() const { return m_recentActions; }
    // The state of the open source in the status bar ("Scanning: 12 files"); empty for none.
    void SetSourceStatus(const QString& text);
    QString SourceStatus() const;

    // CChildFrameHost
    CCommandRouter& Router() override { return *m_router; }
    UiServices& Ui() override { return m_ui; }
    CMouseModeModel& MouseModes() override { return m_mouseModes; }
    bool HasScoutBar() const override { return m_scoutBar != nullptr; }
    bool IsScoutBarVisible() const override;
    void SetScoutBarVisible(bool visible) override;
    bool IsScoutBarHorizontal() const override;
    CGridSplitter* ScoutGrid() override { return m_scoutGrid; }
    void RecalcLayout() override;
    bool IsAutoArrange() const override { return m_autoArrange; }
    void Cascade() override;
    QWidget* CreateScoutView(CPixraDoc& document, int slot, QWidget* parent) override;

    // CCommandTarget: the main window's commands.
    bool OnCommand(CommandId id) override;
    bool OnUpdateCommand(CommandId id, CCommandState& state) override;

    QMenu* createPopupMenu() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void AddWindowPresetsButton(QAction* action);
    void ToggleFullScreen();
    // The Clip, Measure and Statistic buttons show the tool last chosen from their menus.
    void ShowChosenTools(MouseMode mode);
    // The Window menu's list of the open series windows, made anew as it opens.
    void FillWindowList(QMenu& menu);
    void CreateStatusBar();
    void CreateWorkspaceBar(const CCreateOptions& options, bool& indexRead);
    void CreateScoutBar();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void UpdateMenuBar();
    void OnLoadProgress(int done, int total, bool loading);
    void FillChain(std::vector<CCommandTarget*>& chain);
    // The series windows neither minimised nor hidden, in the order they were opened, and
    // the area they share (above the minimised ones).
    QList<QMdiSubWindow*> RestoredWindows(QRect& area, bool& anyMaximised) const;

    CMediaCatalogue& m_catalogue;
    UiServices& m_ui;
    CMouseModeModel& m_mouseModes;
    CCommandRouter* m_router = nullptr;
    CCommandTarget* m_applicationTarget = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_workspaceBar = nullptr;
    CDicomDirTreeCtrl* m_tree = nullptr;
    QDockWidget* m_scoutBar = nullptr;
    CGridSplitter* m_scoutGrid = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_sourceStatus = nullptr;
    CArchiveSearchBar* m_searchBar = nullptr;
    std::function<void()> m_archivesChanged;
    OpenSources m_openSources;
    QList<QAction*> m_recentActions;
    QAction* m_recentSeparator = nullptr;
    QList<QMenu*> m_menus128;
    QList<QMenu*> m_menus130;
    int m_menuId = 0;
    QPointer<QMdiSubWindow> m_watchedForProgress;
    ScoutViewFactory m_scoutViewFactory;
    QPointer<QWidget> m_manual;
    QPointer<QWidget> m_keyboardAndMouse;

    bool m_autoArrange = true;
    bool m_linkSeries = false;
    bool m_referenceLines = false;
    bool m_following = false;
    // The window's state before F11 made it fill the screen.
    bool m_wasMaximized = false;
    CMouseModeModel::CSubscription m_toolSubscription;
    QList<QAction*> m_windowList;
    bool m_arranging = false;
    bool m_closing = false;
    // The series window the user is pressing the mouse on (its frame or title bar).
    QPointer<QMdiSubWindow> m_userDragging;
};
