/*
 * Keeps one image's viewport record (viewport and zoom) and display record (orientation and zoomed
 * size) in step as the view is fitted, zoomed, panned, oriented, copied or reset, each operation
 * answering which record changed. Apart from InitGeometry, the viewport changes only through
 * Store, which refuses out-of-range or NaN zooms, ignores an unchanged record and recomputes the
 * zoomed size, and the orientation only through SetOrientation. AdjustViewport, shared by zooming,
 * panning and copying, resizes a viewport evenly on all sides, finding the step count by
 * bisection. The saved zoom text is parsed afresh whenever it is needed.
 */
#include "pixels/CDisplayGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "pixels/Orientation.h"
#include "pixels/Resample.h"
#include "pixels/Rounding.h"

namespace {

// Codes 0 and -1 of ClassifyRegion count as the rectangle containing the whole image.
bool ContainsImage(CRect rect, int imageWidth, int imageHeight) {
    CRect clipped;
    const int code = ClassifyRegion(rect, imageWidth, imageHeight, clipped);
    return code == 0 || code == -1;
}

// The smallest k in [low, high] for which test(k) holds; test is monotone and
// test(high) holds. The viewport loops step one pixel at a time; bisecting gives the
// same answer without walking millions of steps for a far-off rectangle.
template <class Test> int FirstTrue(int low, int high, Test test) {
    // Example: low 0, high 4, test true from 3 on: mid 2 fails so low becomes 3, mid 3 holds so
    // high becomes 3, and 3 is returned.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (test(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Zero, negative, NaN and infinite spacings become 1, so the divisions by spacing in ImageToScreen
// and CopyGeometryFrom stay finite.
double SaneSpacing(double v) {
    return std::isfinite(v) && v > 0.0 ? v : 1.0;
}

} // namespace

CRect AdjustViewport(int imageWidth, int imageHeight, CRect viewport, double zoom, int cellWidth,
                     int cellHeight) {
    CRect r;
    const int code = ClassifyRegion(viewport, imageWidth, imageHeight, r);
    r = viewport; // normalised by the classification
    // Example: image 100 by 100, viewport (-10, -5, 120, 130): k is min(10, 5, 20, 30) = 5, giving
    // (-5, 0, 115, 125), which touches the top edge.
    if (code == -1) {
        // Shrinking keeps containing the image up to k; one pixel more either equals
        // the image (kept) or leaves it (grown back): either way k is the answer.
        const int k = std::min({-r.left, -r.top, r.right - imageWidth, r.bottom - imageHeight});
        r = r.Inflated(-k);
    }
    // A cell of no size has nothing to fit to.
    if (cellWidth <= 0 || cellHeight <= 0)
        return r;
    // exceeds is strict on both sides and covers is not, so a viewport exactly the cell's size on
    // one side and larger on the other is neither shrunk nor grown.
    auto exceeds = [&](const CRect& x) {
        return x.Width() * zoom > cellWidth && x.Height() * zoom > cellHeight;
    };
    auto covers = [&](const CRect& x) {
        return x.Width() * zoom >= cellWidth && x.Height() * zoom >= cellHeight;
    };
    if (exceeds(r)) {
        // The largest k whose shrunk viewport still exceeds the cell both ways.
        const int limit = (std::min(r.Width(), r.Height()) + 1) / 2;
        // test(i) asks whether shrinking by i + 1 stops exceeding, so the first such i is the last
        // shrink that still exceeds. Example: zoom 2, cell 100 by 100, viewport 80 by 80:
        // shrinking by 14 leaves 52 (104 screen pixels), by 15 leaves 50 (not above 100), so k is
        // 14.
        const int k = FirstTrue(0, limit, [&](int i) { return !exceeds(r.Inflated(-(i + 1))); });
        r = r.Inflated(-k);
    } else if (r.Width() * zoom < cellWidth || r.Height() * zoom < cellHeight) {
        // Grown until it covers the cell, or sooner once it contains the image.
        const int limit = std::max({0, r.left, r.top, imageWidth - r.right, imageHeight - r.bottom});
        // Growing by limit brings every side to or past the image's edge, so the search ends there
        // at the latest. Example: image 100 by 100, viewport (40, 40, 60, 60), zoom 2, cell 100 by
        // 100: covering needs 50 pixels, so k is 15, giving (25, 25, 75, 75).
        const int k = FirstTrue(0, limit, [&](int i) {
            const CRect grown = r.Inflated(i);
            return covers(grown) || ContainsImage(grown, imageWidth, imageHeight);
        });
        r = r.Inflated(k);
    }
    return r;
}

std::optional<double> MouseZoomFactor(int dy, double zoom, int cellWidth, int cellHeight) {
    if (std::abs(dy) <= 5)
        return std::nullopt;
    if (dy > 0) {
        const double limit = cellWidth >= 200 && cellHeight >= 200 ? 96.4 : 10.1;
        if (zoom <= limit)
            return 1.1;
        return std::nullopt;
    }
    if (zoom >= 0.1)
        return 0.9090909090909091;
    return std::nullopt;
}

double MouseZoomDragFactor(int dy, double startZoom, int cellWidth, int cellHeight) {
    // The smallest move that takes a step.
    constexpr int kStep = 6;
    // Division truncates toward zero, so 17 pixels either way make 2 steps; from zoom 1 two steps
    // up give 1.21. A refused step ends the loop, as every later step would meet the same zoom.
    const int steps = std::abs(dy / kStep);
    double zoom = startZoom;
    for (int i = 0; i < steps; ++i) {
        const auto factor = MouseZoomFactor(dy > 0 ? kStep : -kStep, zoom, cellWidth, cellHeight);
        if (!factor)
            break;
        zoom *= *factor;
    }
    return zoom / startZoom;
}

CDisplayGeometry::CDisplayGeometry(int columns, int rows, std::array<double, 2> pixelSpacing,
                                   std::string zoomText)
    : m_columns(std::max(columns, 0)),
      m_rows(std::max(rows, 0)), m_pixelSpacing{SaneSpacing(pixelSpacing[0]), SaneSpacing(pixelSpacing[1])},
      m_zoomText(std::move(zoomText)) {
    InitGeometry();
}

CZoomPersistentData CDisplayGeometry::SavedState() const {
    CZoomPersistentData saved = CZoomPersistentData::Parse(m_zoomText, m_columns, m_rows);
    if (!saved.HasValidRect())
        saved.rect = {0, 0, m_columns, m_rows};
    if (!saved.HasValidOrientation())
        saved.orientation = orientation::kAsStored;
    return saved;
}

// The working buffer is always the whole image at scale 1, so the saved rectangle is
// only centred on whole pixels: an odd width loses a column.
CRect CDisplayGeometry::ViewportFromSaved(const CRect& saved) const {
    const int centreX = Rnd((static_cast<double>(saved.left) + saved.right) / 2.0);
    const int centreY = Rnd((static_cast<double>(saved.top) + saved.bottom) / 2.0);
    const int halfWidth = saved.Width() / 2;
    const int halfHeight = saved.Height() / 2;
    return {centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight};
}

void CDisplayGeometry::InitGeometry() {
    const CZoomPersistentData saved = SavedState();
    // m_view is set without Store's zoom check or change report, and the pending refit makes the
    // next FitToCell fit afresh instead of scaling.
    m_view = {ViewportFromSaved(saved.rect), 1.0};
    m_display.orientation = saved.orientation;
    UpdateDisplaySize();
    m_refitPending = true;
}

CGeometryChange CDisplayGeometry::FitToCell(int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0)
        return {};
    // Once fitted, a new cell size scales the zoom by the ratio of shorter sides and keeps the
    // viewport: zoom 2, last cell 300 by 200, new cell 400 by 300 gives 2 * 300 / 200 = 3. The
    // remembered size is replaced only on a change, so a refused zoom keeps measuring from the old
    // one.
    if (!m_refitPending && m_lastCellWidth != 0 && m_lastCellHeight != 0) {
        const double newZoom = m_view.zoom * std::min(cellWidth, cellHeight) /
                               static_cast<double>(std::min(m_lastCellWidth, m_lastCellHeight));
        const CGeometryChange change = Store(m_view.viewport, newZoom);
        if (change.Any()) {
            m_lastCellWidth = cellWidth;
            m_lastCellHeight = cellHeight;
        }
        return change;
    }
    // Cleared before fitting, but the scaling path also needs a remembered cell size, so a first
    // fit that changes nothing is tried again on the next call.
    m_refitPending = false;
    const CZoomPersistentData parsed = CZoomPersistentData::Parse(m_zoomText, m_columns, m_rows);
    double factor = 0.0;
    if (parsed.IsUsableForFitting()) {
        double vw = parsed.rect.Width();
        double vh = parsed.rect.Height();
        if (parsed.HasValidOrientation() && orientation::SwapsSides(parsed.orientation))
            std::swap(vw, vh);
        // Example: a saved 200 by 100 rectangle with fills of 1 in a 400 by 300 cell gives min(2,
        // 3) = 2; a transposing orientation swaps the sides first, giving min(4, 1.5) = 1.5.
        factor = std::min(cellWidth * parsed.fillX / vw, cellHeight * parsed.fillY / vh);
    } else {
        // The longer side of the viewport fills the shorter side of the cell.
        const int longer = std::max(m_view.viewport.Width(), m_view.viewport.Height());
        if (longer > 0)
            factor = std::min(cellWidth, cellHeight) / static_cast<double>(longer);
    }
    const CGeometryChange change = ZoomBy(factor, cellWidth, cellHeight);
    if (change.Any()) {
        m_lastCellWidth = cellWidth;
        m_lastCellHeight = cellHeight;
    }
    return change;
}

CGeometryChange CDisplayGeometry::ZoomBy(double factor, int cellWidth, int cellHeight) {
    return Zoomed(m_view, factor, cellWidth, cellHeight);
}

CGeometryChange CDisplayGeometry::ZoomFrom(const CViewportRecord& start, double factor, int cellWidth,
                                           int cellHeight) {
    // A factor of exactly 1 restores the start record unadjusted, so a drag back to the press
    // undoes itself.
    if (factor == 1.0)
        return Store(start.viewport, start.zoom);
    return Zoomed(start, factor, cellWidth, cellHeight);
}

CGeometryChange CDisplayGeometry::Zoomed(const CViewportRecord& start, double factor, int cellWidth,
                                         int cellHeight) {
    const double newZoom = start.zoom * factor;
    if (!(newZoom >= kMinZoom && newZoom <= kMaxZoom))
        return {};
    return Store(AdjustViewport(m_columns, m_rows, start.viewport, newZoom, cellWidth, cellHeight), newZoom);
}

CGeometryChange CDisplayGeometry::Pan(int dx, int dy, int cellWidth, int cellHeight) {
    return PanFrom(m_view, dx, dy, cellWidth, cellHeight);
}

CGeometryChange CDisplayGeometry::PanFrom(const CViewportRecord& start, int dx, int dy, int cellWidth,
                                          int cellHeight) {
    // The pointer's way turned back into the zoomed viewport: the linear part of the
    // inverse only, as the offsets cancel (and may be as large as the picture).
    const orientation::CAffine back =
        orientation::Inverse(m_display.orientation, m_display.displayWidth, m_display.displayHeight);
    const double mx = static_cast<double>(back.xx) * dx + static_cast<double>(back.xy) * dy;
    const double my = static_cast<double>(back.yx) * dx + static_cast<double>(back.yy) * dy;
    // The nearest whole image pixels: the picture lags the pointer by at most half an
    // image pixel.
    const int ex = Rnd(mx / start.zoom);
    const int ey = Rnd(my / start.zoom);
    if (ex == 0 && ey == 0)
        return Store(start.viewport, start.zoom);
    const CRect moved = start.viewport.Offset(-ex, -ey);
    return Store(AdjustViewport(m_columns, m_rows, moved, start.zoom, cellWidth, cellHeight), start.zoom);
}

CGeometryChange CDisplayGeometry::ApplyOrientation(int operation, bool absolute) {
    const int next = absolute ? operation : orientation::Compose(m_display.orientation, operation);
    if (!orientation::IsValid(next))
        return {};
    return SetOrientation(next);
}

CGeometryChange CDisplayGeometry::SetViewport(CRect rect, double zoom) {
    // The shorter side grows equally both ways until the rectangle is square, an odd difference
    // giving the right or bottom one pixel more: 10 by 5 grows 2 up and 3 down. No AdjustViewport
    // runs here.
    CRect r = rect.Normalised();
    if (r.Width() < r.Height()) {
        const int d = (r.Height() - r.Width()) / 2;
        r.left -= d;
        r.right += d;
        if (r.Width() < r.Height())
            r.right += 1;
    } else if (r.Height() < r.Width()) {
        const int d = (r.Width() - r.Height()) / 2;
        r.top -= d;
        r.bottom += d;
        if (r.Height() < r.Width())
            r.bottom += 1;
    }
    return Store(r, zoom);
}

CGeometryChange CDisplayGeometry::CopyGeometryFrom(const CDisplayGeometry& source) {
    // The source's cell size is taken only when this image has none, and the pending refit is
    // cancelled so the next FitToCell scales the copied zoom instead of refitting over it.
    if (m_lastCellWidth == 0 || m_lastCellHeight == 0) {
        m_lastCellWidth = source.m_lastCellWidth;
        m_lastCellHeight = source.m_lastCellHeight;
        m_refitPending = false;
    }
    // Example: larger spacings 0.5 at the source and 1 here give ratio 0.5, so a source zoom of 2
    // becomes 4: the same screen pixels per millimetre.
    const double ratio = std::max(source.m_pixelSpacing[0], source.m_pixelSpacing[1]) /
                         std::max(m_pixelSpacing[0], m_pixelSpacing[1]);
    CRect rect = source.m_view.viewport;
    double zoom = source.m_view.zoom;
    if (ratio != 1.0) {
        zoom = source.m_view.zoom / ratio;
        const CRect& from = source.m_view.viewport;
        if (from.Width() > 0 && from.Height() > 0 && source.m_columns > 0 && source.m_rows > 0) {
            // The same part of the field of view on this image's pixel grid.
            const std::int64_t width = std::int64_t{from.Width()} * m_columns / source.m_columns;
            const std::int64_t height = std::int64_t{from.Height()} * m_rows / source.m_rows;
            const std::int64_t left = width * from.left / from.Width();
            const std::int64_t top = height * from.top / from.Height();
            rect = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                    static_cast<int>(top + height)};
        }
        rect = AdjustViewport(m_columns, m_rows, rect, zoom, m_lastCellWidth, m_lastCellHeight);
    }
    CGeometryChange change = SetViewport(rect, zoom);
    int code = source.m_display.orientation;
    if (orientation::SwapsSides(m_display.orientation))
        code = orientation::SwapMirrorFlip(code);
    change |= SetOrientation(code);
    return change;
}

CGeometryChange CDisplayGeometry::ResetViewport() {
    m_refitPending = true;
    // The pending refit makes the next FitToCell fit the restored viewport; the report is Store's,
    // so it is empty when that viewport at zoom 1 is already current.
    return Store(ViewportFromSaved(SavedState().rect), 1.0);
}

CGeometryChange CDisplayGeometry::ResetOrientation() {
    // Always reports an orientation change, even when the code was already the saved one, so the
    // caller rebuilds the bitmap.
    SetOrientation(SavedState().orientation);
    UpdateDisplaySize();
    return {false, true};
}

void CDisplayGeometry::SetLastCellSize(int width, int height) {
    m_lastCellWidth = width;
    m_lastCellHeight = height;
}

CPoint CDisplayGeometry::ImageToScreen(CDoublePoint mm) const {
    const double x = mm.x / m_pixelSpacing[0];
    const double y = mm.y / m_pixelSpacing[1];
    // Example: spacing 0.5 and mm.x 10 give pixel 20; with viewport left 5 and zoom 2 that is 30
    // zoomed pixels before orientation.
    const CPoint zoomed{RoundToScreen((x - m_view.viewport.left) * m_view.zoom),
                        RoundToScreen((y - m_view.viewport.top) * m_view.zoom)};
    return orientation::ToDisplay(m_display.orientation, zoomed, m_display.displayWidth,
                                  m_display.displayHeight);
}

CDoublePoint CDisplayGeometry::ScreenToImage(CPoint point) const {
    const CPoint zoomed = orientation::FromDisplay(m_display.orientation, point, m_display.displayWidth,
                                                   m_display.displayHeight);
    const double x = zoomed.x / m_view.zoom + m_view.viewport.left;
    const double y = zoomed.y / m_view.zoom + m_view.viewport.top;
    return {x * m_pixelSpacing[0], y * m_pixelSpacing[1]};
}

CGeometryChange CDisplayGeometry::Store(const CRect& viewport, double zoom) {
    if (!(zoom >= kMinZoom && zoom <= kMaxZoom))
        return {};
    const CViewportRecord next{viewport, zoom};
    if (next == m_view)
        return {};
    m_view = next;
    UpdateDisplaySize();
    return {true, false};
}

CGeometryChange CDisplayGeometry::SetOrientation(int code) {
    if (!orientation::IsValid(code) || code == m_display.orientation)
        return {};
    m_display.orientation = code;
    return {false, true};
}

void CDisplayGeometry::UpdateDisplaySize() {
    m_display.displayWidth = Rnd(m_view.viewport.Width() * m_view.zoom);
    m_display.displayHeight = Rnd(m_view.viewport.Height() * m_view.zoom);
}
