#pragma once
// Draws one image cell as the image view shows it, into any QPainter the caller gives:
// the background, the image's bitmap centred in the cell (limited to its clip region),
// the stored annotations, then the text overlay, and the active cell's frame. The view
// paints its off-screen buffer with it and picture export and pixra-render draw their
// pictures with it, so all of them show the same pixels.
//
// The bitmap is drawn at device pixels: on a painter whose device has a device pixel
// ratio r, a cell of w x h logical pixels shows a picture built for (w r) x (h r)
// pixels, copied one to one. The caller fits the image state to DeviceCellSize() of
// the cell before drawing. Annotations and overlay draw in logical coordinates. The
// painter's world transform may translate but not scale or rotate.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include "display/render/CCellAnnotations.h"
#include "display/render/CStateAnnotations.h"

class CImageState;
class CLayoutEngine;
class QPainter;
struct CDisplayBitmap;

enum class CellFrame { None, Focused, Unfocused };

class CCellRenderer final {
public:
    CCellRenderer() = default;
    // The default annotations live in the renderer itself.
    CCellRenderer(const CCellRenderer&) = delete;
    CCellRenderer& operator=(const CCellRenderer&) = delete;

    static inline const QColor kTextColour{255, 255, 0};       // annotations, focused frame
    static inline const QColor kBackColour{0, 0, 0};           // a cell without an image
    static inline const QColor kUnfocusedFrame{192, 192, 192}; // active cell without focus

    // What draws the annotations and the clip of the image: by default those stored in
    // its display state; another (not owned) may stand in, or none.
    void SetAnnotations(CCellAnnotations* annotations) { m_annotations = annotations; }
    // The text overlay drawn over the annotations, or none. Not owned; its host must
    // answer the image and cell drawn next, and its owner chooses the level again
    // whenever the cell's size or image changes.
    void SetOverlay(CLayoutEngine* overlay) { m_overlay = overlay; }
    // The host font the annotations start with.
    void SetFont(const QFont& font) { m_font = font; }

    // Draws the cell; `state` may be null (a cell without an image is filled with
    // kBackColour). Runs the state's pipeline for the bitmap.
    void DrawCell(QPainter& painter, const QRect& cell, CImageState* state,
                  CellFrame frame = CellFrame::None);

    // A new picture of the cell at `dpr` device pixels per logical pixel, drawn with
    // DrawCell. The state must be fitted to DeviceCellSize(size, dpr).
    QImage RenderCell(CImageState* state, QSize size, qreal dpr = 1.0);

    // The size in device pixels a state is fitted to for a cell of `size` logical pixels.
    static QSize DeviceCellSize(QSize size, qreal dpr);
    // Top-left of the displayed picture relative to the cell: the picture is centred,
    // with the cell's own integer halves ((left + right) / 2 - width / 2).
    static QPoint CentringOffset(const CDisplayBitmap& bitmap, QSize deviceCell);

private:
    void DrawBitmap(QPainter& painter, const CCellContext& context, const CDisplayBitmap& bitmap);

    CStateAnnotations m_stateAnnotations;
    CCellAnnotations* m_annotations = &m_stateAnnotations;
    CLayoutEngine* m_overlay = nullptr;
    QFont m_font;
};
