#pragma once
// What the stored annotations of an image add to its cell: the clip region that limits
// the bitmap, and the measurements and statistics regions drawn over it. The
// annotation managers implement it; a cell without annotations passes none.

#include <optional>

#include <QPainterPath>
#include <QPoint>
#include <QRect>

class CImageState;
class QPainter;

// Where a cell and its picture lie while it is drawn.
struct CCellContext {
    CImageState* state = nullptr;
    QRect cell;       // the cell in the painter's (logical) coordinates
    QRect deviceCell; // the same cell in device pixels of the target
    qreal devicePixelRatio = 1.0;
    QPoint centring; // top-left of the displayed picture relative to the device cell
};

class CCellAnnotations {
public:
    virtual ~CCellAnnotations() = default;
    // The clip region in device pixels of the target, or none when the image has no
    // clip. The bitmap is drawn only inside it.
    virtual std::optional<QPainterPath> ClipPath(const CCellContext& context) const = 0;
    // Draws the measurements and statistics regions. The painter works in the cell's
    // logical coordinates with the annotation pen (yellow, 1 pixel) and the host font.
    virtual void DrawAnnotations(QPainter& painter, const CCellContext& context) = 0;
};
