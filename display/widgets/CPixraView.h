#pragma once
// One cell of a series window: shows the image of the series document at its image
// index, with the image's annotations and the text overlay, through the shared cell
// renderer, painted off-screen and copied in one block. It turns mouse input into
// display-state changes according to the application's mouse mode (window/level, zoom
// and pan through its interaction model; measurements, statistics and clip through the
// annotation trackers), shows the mode's cursor, handles the commands that act on the
// shown image, and passes every change on to the other images through the document.
//
// "The shown image" exists only when the index lies inside the series: before the
// window numbers the cell (-1), past the images loaded so far, or after the series got
// shorter, the cell is black, its commands are disabled and the overlay shows nothing.

#include <QImage>
#include <QLine>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <span>

#include "annotate/CCoordinateMapper.h"
#include "annotate/CTracker.h"
#include "commands/CCommandRouter.h"
#include "display/CCineModel.h"
#include "display/CDocumentView.h"
#include "display/CMouseModeModel.h"
#include "display/CViewInteraction.h"
#include "display/CWheelModel.h"
#include "display/WindowPresets.h"
#include "display/overlay/CLayoutHost.h"
#include "display/render/CCellMapper.h"
#include "display/render/CCellRenderer.h"
#include "pixels/CImagePlane.h"

class CImageState;
class QMenu;
class QTimer;
class CLayoutEngine;
class CPixraDoc;
class CPixraViewFrame;
class CSeriesImage;
class CTrackEdit;
class CTrackText;
struct CViewKey;

class CPixraView final : public QWidget,
                         public CDocumentView,
                         public CCommandTarget,
                         public CCoordinateMapper,
                         private CLayoutHost {
    Q_OBJECT
public:
    static inline const QColor textColour = CCellRenderer::kTextColour;
    static inline const QColor backColour = CCellRenderer::kBackColour;

    // `modes` is the application's mouse mode; it must outlive the view's use of it.
    CPixraView(CPixraDoc& document, CMouseModeModel& modes, QWidget* parent = nullptr);
    ~CPixraView() override;

    CPixraDoc& GetDocument() const { return m_document; }
    // The series window the view reports to (found among its ancestors), or none.
    CPixraViewFrame* Frame() const;
    // Stops listening to the document; the view is about to be deleted later.
    void Detach();

    // The image shown: an index into the document's images; -1 on creation.
    int imageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    // The initial update: the drag starts from the shown image's window, the overlay
    // chooses its level again, the cell repaints.
    void InitialUpdate();
    // Whether this cell is its window's active view (the frame is drawn).
    bool isActive() const { return m_isActive; }
    void SetActive(bool active);
    // The shown image's entry, image and display state; null when the cell shows none.
    CSeriesImage* GetCurrentEntry() const;
    CImageState* GetCurrentImageState() const override;
    const dcm::CDicomImage* GetCurrentDicomImage() const override;
    bool ShowsImage() const { return GetCurrentEntry() != nullptr; }

    // The mouse mode this view follows, shared with every view of the application.
    CMouseModeModel& MouseModes() const { return m_modes; }
    // The mode command of a mode and back (none for MouseMode::None / other ids).
    static bool ModeOfCommand(CommandId id, MouseMode& mode);

    // Millimetres of the image plane to cell pixels and back, in place.
    void MmToPixel(std::span<CMapEntry> entries) const override;
    void PixelToMm(std::span<CMapEntry> entries) const override;
    double Zoom() const override;

    // The overlay of this cell: mode 1 (automatic) or 2 (capped at `cap`; -1 keeps the
    // cap); the layouts are loaded and the level chosen again, and the view repaints.
    void SetOverlayMode(int mode, int cap);
    int OverlayMode() const;
    int LevelCap() const;
    // Reads the layouts again and chooses the level (Ctrl + double click).
    void ReloadOverlay();
    CLayoutEngine& Overlay() { return *m_overlay; }

    // The cell as a picture of `size` logical pixels at `dpr` device pixels per pixel,
    // without the active-cell frame: the image is fitted to that size as a size change
    // of the cell would fit it, for the picture only (the cell keeps its zoom and pan).
    QImage RenderCell(QSize size, qreal dpr = 1.0);
    // The frame this cell would draw now.
    CellFrame ActiveFrame() const;

    // Commands on the shown image and the mouse modes.
    bool OnCommand(CommandId id) override;
    bool OnUpdateCommand(CommandId id, CCommandState& state) override;
    // A reset with a state mask: the shown image restored, then passed on.
    void ResetWithMask(int mask);
    // The tracking in progress (a measurement, statistics region or clip being drawn,
    // moved or edited), or none; cancelling it ends it as Escape would.
    CTracker* ActiveTracker() const { return m_tracker.get(); }
    void CancelTracking() override;

    void OnUpdate(CDocumentView* sender, UpdateHint hint) override;

    // Window presets (display/WindowPresets.h) of the shown image: the window set on it
    // and its difference passed on as a window drag passes it. `number` 1 to 9 picks
    // that entry of the list, 0 the image's own first window; false when there is none.
    bool ApplyPresetNumber(int number);
    void ApplyWindow(int centre, int width);
    // The shown image's presets as a menu's actions (label and values), into `menu`.
    void FillWindowMenu(QMenu& menu);
    // Inverts the shown image and passes the inversion on; the windows stay.
    void ToggleInversion();
    bool IsInverted() const;

    // View > Fit (the whole image in the cell) or Actual Pixels (one image pixel to one
    // screen pixel), passed on as a zoom drag passes its zoom.
    void FitOrActual(bool actualPixels);
    // Ctrl+C: the cell as the picture export draws it, to the clipboard.
    void CopyToClipboard();

    // Cine: the series plays in this cell from its image on, looping, until stopped.
    void StartCine();
    void StopCine();
    bool IsPlaying() const { return m_cine.has_value(); }
    const std::optional<CCineModel>& Cine() const { return m_cine; }
    // The status bar's text while the pointer is over the image, or while cine plays.
    QString StatusText() const { return m_statusText; }

    // A reference line: where the plane of another window's active image cuts the shown
    // image, drawn over the cell as a scout line; none draws nothing.
    void SetReferencePlane(const std::optional<CImagePlane>& plane);
    const std::optional<CImagePlane>& ReferencePlane() const { return m_referencePlane; }
    // Its end points in logical cell pixels; none when it misses the shown image or is
    // parallel to it.
    std::optional<QLine> ReferenceLine() const;

signals:
    // Commands 32829 (properties) and 32843 (save as) on the shown image; the dialogs
    // that answer them connect here.
    void propertiesRequested(CPixraView* view);
    void saveAsRequested(CPixraView* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // CLayoutHost
    QRect GetLayoutClientRect() const override;
    QFont HostFont() const override;
    int GetSeriesImageCount() const override;
    double DevicePixelRatio() const override;

    // Fits the shown image when nothing has fitted it yet (the first image to arrive).
    void FitIfPending(CImageState& state, QSize deviceCell);
    void PaintCell(QPainter& painter, const QRect& cell, CellFrame frame);
    void PaintReferenceLine(QPainter& painter) const;
    void Rotate(int operation, bool absolute);
    // A key of the view's table other than the browsing ones (presets, inversion, cine, fit).
    void HandleHabitKey(const CViewKey& binding);
    void CineTick();
    // Frees the buffers of image `index` when no cell of the series shows it.
    void ReleaseIfHidden(int index);
    void ShowCineRate();
    // The pixel under `point` to the status bar.
    void ProbeAt(QPoint point);
    void ShowStatus(const QString& text);
    // Zooms the shown image by `factor` keeping the image point under `point` (logical
    // cell pixels) where it is, and passes the zoom on as a zoom drag does.
    void ZoomAt(QPoint point, double factor);
    void UpdateCursor();
    void StateChanged();

    CPixraDoc& m_document;
    CMouseModeModel& m_modes;
    CMouseModeModel::CSubscription m_modeSubscription;
    int m_imageIndex = -1;
    bool m_isActive = false;
    // The window/level, zoom and pan drags.
    CViewInteraction m_interaction;
    CWheelModel m_wheel;
    std::optional<CCineModel> m_cine;
    QTimer* m_cineTimer = nullptr;
    QString m_statusText;
    bool m_detached = false;
    std::unique_ptr<CTracker> m_tracker;
    bool m_trackingClip = false;
    QPointer<CTrackEdit> m_edit;

    // Measurement, statistics and clip tracking: a press in those modes starts a
    // tracker, which then gets every mouse and key event until it ends.
    bool BeginTracking(QPoint point);
    void FeedTracker(const CTrackEvent& event);
    void EndTracking();
    // A text note is typed into an edit box at the rectangle its tracker gives; the box
    // and the tracker are kept in step after every event.
    CTrackText* EditedNote() const;
    void SyncEditBox();
    void EditTextChanged();
    void CloseEditBox();
    static QFont AnnotationFont();
    // The mapper of the shown image in this cell (logical coordinates); none without one.
    std::optional<CCellMapper> CellMapper() const;
    void OnProperties();
    void OnSaveAs();

    CCellRenderer m_renderer;
    // The overlay's client size and pixel ratio while a picture of another size is drawn.
    QSize m_layoutSize;
    std::optional<qreal> m_layoutDpr;
    // The state the overlay's level was chosen for.
    const CImageState* m_levelChosenFor = nullptr;
    std::unique_ptr<CLayoutEngine> m_overlay;
    QImage m_buffer;
    std::optional<CImagePlane> m_referencePlane;
};
