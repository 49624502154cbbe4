#pragma once
// How one image sits in its cell: the viewport (the part of the image shown, in image
// pixels, which may reach beyond the image), the zoom (screen pixels per image pixel)
// and the orientation, with the operations that fit, zoom, pan, orient and copy them,
// and the mappings between millimetres of the image plane and cell pixels.

#include <array>
#include <optional>
#include <string>

#include "pixels/CDoublePoint.h"
#include "pixels/CZoomPersistentData.h"
#include "pixels/Rect.h"

// What an operation changed: the viewport record (the zoomed buffer is stale) and the
// orientation (the bitmap is stale).
struct CGeometryChange {
    bool viewport = false;
    bool orientation = false;
    bool Any() const { return viewport || orientation; }
    CGeometryChange& operator|=(const CGeometryChange& other) {
        viewport = viewport || other.viewport;
        orientation = orientation || other.orientation;
        return *this;
    }
    bool operator==(const CGeometryChange&) const = default;
};

struct CViewportRecord {
    CRect viewport;
    double zoom = 1.0;
    bool operator==(const CViewportRecord&) const = default;
};

// The zoomed viewport's size before orientation, and the orientation code.
struct CDisplayRecord {
    int orientation = 0;
    int displayWidth = 0;
    int displayHeight = 0;
    // The displayed picture: the sides swap for the transposing codes.
    int DisplayedWidth() const { return orientation % 2 != 0 ? displayHeight : displayWidth; }
    int DisplayedHeight() const { return orientation % 2 != 0 ? displayWidth : displayHeight; }
    bool operator==(const CDisplayRecord&) const = default;
};

// Brings a viewport to the cell: a viewport larger than the image on every side
// shrinks until it touches it; one that overflows the cell both ways shrinks while it
// still does; one narrower or lower than the cell grows until it covers the cell or
// contains the image. Growing and shrinking act on all four sides alike.
CRect AdjustViewport(int imageWidth, int imageHeight, CRect viewport, double zoom, int cellWidth,
                     int cellHeight);

// The zoom factor of one mouse-zoom step for a vertical move dy (start y - current y),
// or none: moves of 5 pixels or less do nothing; up zooms in by 1.1 while the zoom is
// at most 96.4 (10.1 in cells below 200 pixels on a side), down zooms out by 1/1.1
// while the zoom is at least 0.1.
std::optional<double> MouseZoomFactor(int dy, double zoom, int cellWidth, int cellHeight);

// The zoom factor of a mouse-zoom drag dy pixels up from the press (down when
// negative), for the zoom at the press: one step of MouseZoomFactor for every six
// pixels, as a mouse that reports every pixel would take them, so that the result
// does not depend on how many moves the mouse sends. 1 when no step is taken.
double MouseZoomDragFactor(int dy, double startZoom, int cellWidth, int cellHeight);

class CDisplayGeometry {
public:
    // Zooms outside this range are refused: below it one screen pixel spans more image
    // than any pan can count, above it one image pixel outgrows any screen.
    static constexpr double kMinZoom = 1e-4;
    static constexpr double kMaxZoom = 1e3;

    CDisplayGeometry() = default;
    // Spacing in file order: the first value for x, the second for y. Calls InitGeometry.
    CDisplayGeometry(int columns, int rows, std::array<double, 2> pixelSpacing, std::string zoomText);

    // Viewport from the saved text (or the whole image), zoom 1, orientation from the
    // text, refit pending.
    void InitGeometry();
    CGeometryChange FitToCell(int cellWidth, int cellHeight);
    CGeometryChange ZoomBy(double factor, int cellWidth, int cellHeight);
    // Moves the picture by (dx, dy) screen pixels, rounded to whole image pixels.
    CGeometryChange Pan(int dx, int dy, int cellWidth, int cellHeight);
    // A drag works from the viewport record it started with and the whole offset or
    // factor since the press, so that the picture ends where the pointer ends however
    // many moves arrive; (0, 0) or a factor of 1 brings the start back.
    CGeometryChange PanFrom(const CViewportRecord& start, int dx, int dy, int cellWidth, int cellHeight);
    CGeometryChange ZoomFrom(const CViewportRecord& start, double factor, int cellWidth, int cellHeight);
    CGeometryChange ApplyOrientation(int operation, bool absolute);
    CGeometryChange SetViewport(CRect rect, double zoom);
    CGeometryChange CopyGeometryFrom(const CDisplayGeometry& source);
    // Restoring what the file saved: viewport and zoom 1 (the caller refits), and the
    // orientation of the text with the current viewport's size.
    CGeometryChange ResetViewport();
    CGeometryChange ResetOrientation();
    // Takes another image's remembered cell size (propagation with the cell size).
    void SetLastCellSize(int width, int height);

    // Millimetres of the image plane to a point of the displayed picture, and back. A
    // picture point is found in the image without snapping to whole image pixels, so
    // that picture -> millimetres -> picture gives the same point back.
    CPoint ImageToScreen(CDoublePoint mm) const;
    CDoublePoint ScreenToImage(CPoint point) const;

    // The saved text parsed against this image, with its invalid parts replaced.
    CZoomPersistentData SavedState() const;

    const CViewportRecord& ViewportRecord() const { return m_view; }
    const CRect& viewport() const { return m_view.viewport; }
    double zoom() const { return m_view.zoom; }
    const CDisplayRecord& DisplayRecord() const { return m_display; }
    int orientation() const { return m_display.orientation; }
    int lastCellWidth() const { return m_lastCellWidth; }
    int lastCellHeight() const { return m_lastCellHeight; }
    bool refitPending() const { return m_refitPending; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    const std::array<double, 2>& pixelSpacing() const { return m_pixelSpacing; }
    const std::string& zoomText() const { return m_zoomText; }

private:
    CRect ViewportFromSaved(const CRect& saved) const;
    CGeometryChange Zoomed(const CViewportRecord& start, double factor, int cellWidth, int cellHeight);
    // Stores a viewport record when its zoom is within range; answers what changed.
    CGeometryChange Store(const CRect& viewport, double zoom);
    CGeometryChange SetOrientation(int code);
    void UpdateDisplaySize();

    int m_columns = 0;
    int m_rows = 0;
    std::array<double, 2> m_pixelSpacing{1.0, 1.0};
    std::string m_zoomText;
    CViewportRecord m_view;
    CDisplayRecord m_display;
    int m_lastCellWidth = 0;
    int m_lastCellHeight = 0;
    bool m_refitPending = true;
};
