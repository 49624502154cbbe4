#pragma once
// The window of one open series, an MDI child. Its client area is an image grid whose
// cells hold image views; it browses the images across the cells, moves to the next
// or previous series of the study, chooses the grid layout, switches the overlay mode,
// and lends its four scout views to the main window's Scout bar while it is active.
//
// It owns the series document and keeps the document's progressive load running: the
// loader's notifications arrive here as queued calls, the grid fills as images arrive,
// and closing the window cancels the load at once.

#include <QMdiSubWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "commands/CCommandRouter.h"
#include "display/CBrowseModel.h"
#include "display/CDocumentView.h"
#include "display/CMouseModeModel.h"
#include "display/LinkedSeries.h"
#include "display/widgets/CPixraViewFrame.h"
#include "display/widgets/PictureExport.h"

class CChildFrameHost;
class CGridFormatCtrl;
class CGridSplitter;
class CPixraDoc;
class CPixraView;
class CQueuedDelivery;
class QMenu;
class QToolButton;

class CChildFrame final : public QMdiSubWindow,
                          public CPixraViewFrame,
                          public CCommandTarget,
                          public CDocumentView {
    Q_OBJECT
public:
    static constexpr int kMaxCells = 100;
    static constexpr int kMaxRows = 10;
    static constexpr int kMaxColumns = 10;

    // Takes an opened document (one image at least; none for a new document). The window
    // starts with a 1 x 1 layout showing image 0.
    // `delivery`, made before the document opened, keeps a progressive load running.
    CChildFrame(std::unique_ptr<CPixraDoc> document, CChildFrameHost& host, QWidget* parent = nullptr,
                std::unique_ptr<CQueuedDelivery> delivery = {});
    ~CChildFrame() override;

    CPixraDoc& GetDocument() const { return *m_document; }
    CChildFrameHost& Host() const { return m_host; }
    CGridSplitter& Grid() const { return *m_grid; }
    int rows() const;
    int columns() const;
    // The active view, or none.
    CPixraView* GetActiveView() const;
    CPixraView* GetView(int row, int column) const;
    // The image number of the view in a cell; -1 for an empty cell.
    int ImageIndexAt(int row, int column) const;

    // The document adapter of the command chain (order commands).
    CCommandTarget& DocumentTarget() const { return *m_documentTarget; }
    // Appends this window's part of the command chain: the active view, the window,
    // its document.
    void AppendCommandTargets(std::vector<CCommandTarget*>& chain);

    // Layouts.
    void SetLayout(int rows, int columns);
    // The proposal of the custom layout dialog for N images; false when there is none.
    static bool ProposeLayout(int imageCount, int& rows, int& columns);
    void OnCustomLayout();
    // The layout picker (created on first use), opened below `anchor` (global point).
    void ShowLayoutPicker(QPoint globalTopLeft);
    CGridFormatCtrl* LayoutPicker() const { return m_layoutPicker; }

    // Browsing, as the browse model answers it; false (after a repaint and the error beep)
    // when it cannot move.
    bool Browse(BrowseOp op);
    bool OnNextSeries();
    bool OnPreviousSeries();
    // After the document was reloaded with another series: cells start at image 0.
    void RenumberViews();

    // Overlay mode (32842): 1 automatic, 2 capped; the cap is -1 until set.
    void OnDicomInfo();
    int overlayMode() const { return m_overlayMode; }
    int levelCap() const { return m_levelCap; }

    // The drop-down menus of the tool bar buttons 32797 ... 32832, built on the
    // router's actions: 166 clip, 168 rotation, 169 measure, 171 statistic, 173 reset.
    QMenu* DropDownMenu(int menuId);
    // The tool bar's drop-down of a button: opens what belongs to it at `globalPoint`.
    void OnToolbarDropDown(CommandId button, QPoint globalPoint);
    // The drop-down menu of a tool bar button with one (166 Clip, 168 Rotation, 169 Measure,
    // 171 Statistic, 173 Reset); 0 for any other button.
    static int MenuOfButton(CommandId button);

    // The window title of the document's series: the patient and the series' date and
    // time, then its description where it has one.
    QString ComputeTitle() const;
    void UpdateTitle();

    // The save dialog of Save As (the platform's unless replaced).
    void SetSaveDialog(CSaveDialog dialog) { m_saveDialog = std::move(dialog); }

    // Linked series: what this window's active image is to the others (none without one),
    // the same of each of its images, and showing image `index` in the active cell's place
    // as a browse would (a cell that shows it already becomes the active one). Showing
    // does not activate the window.
    std::optional<CLinkedPlane> ActiveLinkedPlane() const;
    std::vector<CLinkedPlane> LinkedPlanes() const;
    void ShowLinkedImage(int index);
    // The plane every view of this window draws as a reference line; none for none.
    void SetReferencePlane(const std::optional<CImagePlane>& plane);
    const std::optional<CImagePlane>& ReferencePlane() const { return m_referencePlane; }

    // Scout slots, in order (slot 0 to 3).
    const std::vector<QPointer<QWidget>>& ScoutViews() const { return m_scoutViews; }

    // CCommandTarget
    bool OnCommand(CommandId id) override;
    bool OnUpdateCommand(CommandId id, CCommandState& state) override;
    // CPixraViewFrame
    void HandleBrowseKey(CPixraView& view, int key) override;
    void ActivateView(CPixraView& view) override;
    bool IsTopLeftView(const CPixraView& view) const override;
    CCommandRouter* Router() const override;
    void ViewStateChanged() override;
    void ToggleSingleCell(CPixraView& view) override;
    // Whether a double click showed one image alone (a second one goes back).
    bool ShowsSingleCell() const { return m_singleCellReturn.has_value(); }
    // CDocumentView
    void OnUpdate(CDocumentView* sender, UpdateHint hint) override;

    // The mode command of the Clip, Measure or Statistic button's menu that is `mode`,
    // or none (also for other buttons).
    static std::optional<CommandId> ToolOfButton(CommandId button, MouseMode mode);

signals:
    // Loading progress: `done` of `total` files read; loading ended when they are equal
    // or `loading` is false.
    void loadProgress(int done, int total, bool loading);
    void activeViewChanged();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class CDocumentCommands;
    QString ComputePatientTitle() const;
    void OnActivated(bool active);
    void LendScoutViews();
    void TakeBackScoutViews();
    void SetActiveView(CPixraView* view);
    CPixraView* CreateView(int row, int column, int imageIndex);
    void DeleteView(int row, int column);
    void ShowProperties(CPixraView* view);
    void SaveAs(CPixraView* view);
    // The views show the browse model's images: views made, set and deleted in reading order.
    void ShowCells(const std::vector<int>& cells);
    void AfterRefill();
    bool Fail();
    void FillEmptyCells();
    void ApplyOverlay(CPixraView& view) const;
    void ReportProgress();
    // Frees the display caches of the images no cell shows.
    void ReleaseHiddenCaches();
    // After another series came in: every view starts anew, the window is activated.
    void InitialUpdateAgain();

    CChildFrameHost& m_host;
    std::unique_ptr<CPixraDoc> m_document;
    std::unique_ptr<CQueuedDelivery> m_delivery;
    std::unique_ptr<CCommandTarget> m_documentTarget;
    CGridSplitter* m_grid = nullptr;
    std::vector<QPointer<QWidget>> m_scoutViews;
    CGridFormatCtrl* m_layoutPicker = nullptr;
    int m_overlayMode = 1;
    int m_levelCap = -1;
    QPointer<CPixraView> m_activeView;
    bool m_lent = false;
    std::map<int, QPointer<QMenu>> m_dropDowns;
    CSaveDialog m_saveDialog = ShowSaveDialog;
    // The layout a double click left for one image alone: back on the next double click.
    struct CSavedLayout {
        int rows = 1;
        int columns = 1;
        std::vector<int> cells;
        std::optional<CGridCell> active;
    };
    std::optional<CSavedLayout> m_singleCellReturn;
    std::optional<CImagePlane> m_referencePlane;
};
