/*
 * Computes and labels the sample-value statistics of the rectangle, ellipse and free-hand
 * measurement regions. Each Statistics converts the stored millimetre points to image pixels with
 * ToImagePixel, scan-converts the resulting outline with a CStatFiller and reduces the values with
 * ComputeRegionStatistics. The ellipse uses an oval filler, which keeps only the pixels inside the
 * ellipse of its corners. Draw first lets the base class draw the shape. Then, when an image is
 * present and the region holds pixels, it writes average and deviation lines beside a screen
 * anchor found by mapping an image pixel back through the mapper.
 */
#include "annotate/CStatisticalRect.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "annotate/AnnotationText.h"
#include "annotate/archive/CArchive.h"

namespace statistics {

namespace {
// Far enough outside any image, small enough for 64-bit edge products.
constexpr double kPixelLimit = 1073741824.0;
} // namespace

std::optional<CPixelPoint> ToImagePixel(const CRegionImage& image, CDoublePoint mm) {
    // Without a positive grid and physical size no pixel can be computed; writing the tests as
    // negations also rejects NaN sizes.
    if (image.columns <= 0 || image.rows <= 0 || !(image.physicalWidth > 0) || !(image.physicalHeight > 0))
        return std::nullopt;
    const auto convert = [](double cells, double v, double size) {
        return static_cast<std::int64_t>(
            std::clamp(std::floor(cells * v / size + 0.5), -kPixelLimit, kPixelLimit));
    };
    return CPixelPoint{convert(image.columns, mm.x, image.physicalWidth),
                       convert(image.rows, mm.y, image.physicalHeight)};
}

CPoint PixelToScreen(const CRegionImage& image, const CCoordinateMapper& mapper, CPixelPoint pixel) {
    // The pixel index is scaled back to millimetres by the inverse factor, without rounding, and
    // the mapper then places it on the screen.
    CMapEntry entry{{},
                    {static_cast<double>(pixel.x) * image.physicalWidth / image.columns,
                     static_cast<double>(pixel.y) * image.physicalHeight / image.rows}};
    mapper.MmToPixel({&entry, 1});
    return entry.screen;
}

void DrawLabels(QPainter& painter, CPoint anchor, const CRegionStatistics& stats) {
    const auto line = [](const char* label, double value) {
        // Each value gets two decimals without regard to locale, so 15 appears as 15.00.
        return QString::fromLatin1(label) + QLatin1Char(' ') + QString::fromStdString(FormatFixed(value, 2));
    };
    // The text starts two pixels to the right of the anchor.
    CTrackObject::DrawTextAt(painter, {anchor.x + 2, anchor.y}, line(kAverage, stats.average));
    // One line of the font below, so that the lines never overlap whatever the font.
    CTrackObject::DrawTextAt(painter, {anchor.x + 2, anchor.y + painter.fontMetrics().height()},
                             line(kDeviation, stats.deviation));
}

} // namespace statistics

namespace {

// The outline of a rectangle or ellipse: (x1, y1), (x2, y1), (x2, y2), (x1, y2).
std::optional<std::array<CPixelPoint, 4>> RectOutline(const CRegionImage& image, const CDoubleRect& corners) {
    const auto a = statistics::ToImagePixel(image, corners.first);
    const auto b = statistics::ToImagePixel(image, corners.second);
    if (!a || !b)
        return std::nullopt;
    return std::array<CPixelPoint, 4>{*a, CPixelPoint{b->x, a->y}, *b, CPixelPoint{a->x, b->y}};
}

void DrawIfAny(const CDrawContext& context, const std::optional<CRegionStatistics>& stats, CPoint anchor) {
    // Statistics that could not be computed, or that cover no pixel, draw no label.
    if (stats && stats->count > 0)
        statistics::DrawLabels(context.painter, anchor, *stats);
}

// The label of a rectangle or ellipse region, at the outline's top-right corner.
template <typename Region>
void DrawBoxLabel(const CDrawContext& context, const CDoubleRect& corners, const Region& region) {
    // Without image data there is nothing to measure, so only the shape is drawn.
    if (context.image == nullptr)
        return;
    if (const auto outline = RectOutline(*context.image, corners))
        DrawIfAny(context, region.Statistics(*context.image),
                  statistics::PixelToScreen(*context.image, context.mapper, (*outline)[1]));
}

} // namespace

std::optional<CRegionStatistics> CStatisticalRect::Statistics(const CRegionImage& image) const {
    const auto outline = RectOutline(image, m_corners);
    if (!outline)
        return std::nullopt;
    CStatFiller filler(image);
    filler.FillPolygon(*outline);
    return ComputeRegionStatistics(filler.Values());
}

void CStatisticalRect::Draw(const CDrawContext& context) {
    CTrackRect::Draw(context);
    DrawBoxLabel(context, m_corners, *this);
}

std::optional<CRegionStatistics> CStatisticalOval::Statistics(const CRegionImage& image) const {
    const auto outline = RectOutline(image, m_corners);
    if (!outline)
        return std::nullopt;
    // The filler walks the bounding rectangle and keeps only the pixels inside the ellipse of its
    // first and third corners.
    CStatFillerOval filler(image, (*outline)[0], (*outline)[2]);
    filler.FillPolygon(*outline);
    return ComputeRegionStatistics(filler.Values());
}

void CStatisticalOval::Draw(const CDrawContext& context) {
    CTrackOval::Draw(context);
    DrawBoxLabel(context, m_corners, *this);
}

std::optional<CRegionStatistics> CStatisticalManual::Statistics(const CRegionImage& image) const {
    // There are no statistics while IsTracking and IsNew both hold, nor for an outline with fewer
    // than three vertices.
    if (m_vertices.size() < 3 || (IsTracking() && IsNew()))
        return std::nullopt;
    std::vector<CPixelPoint> outline;
    outline.reserve(m_vertices.size());
    for (const CDoublePoint& v : m_vertices) {
        const auto p = statistics::ToImagePixel(image, v);
        // A single vertex that cannot be converted voids the whole region.
        if (!p)
            return std::nullopt;
        outline.push_back(*p);
    }
    CStatFiller filler(image);
    filler.FillPolygon(outline);
    return ComputeRegionStatistics(filler.Values());
}

void CStatisticalManual::Draw(const CDrawContext& context) {
    CTrackPolyLine::Draw(context);
    if (context.image == nullptr)
        return;
    const auto stats = Statistics(*context.image);
    if (!stats || stats->count == 0)
        return;
    // The anchor is the vertex furthest right on screen (the first of several).
    std::optional<CPoint> anchor;
    for (const CDoublePoint& v : m_vertices) {
        // Each ToImagePixel here succeeds, because Statistics returned a value only after
        // converting every vertex against the same image.
        const CPoint p = statistics::PixelToScreen(*context.image, context.mapper,
                                                   *statistics::ToImagePixel(*context.image, v));
        if (!anchor || p.x > anchor->x)
            anchor = p;
    }
    statistics::DrawLabels(context.painter, *anchor, *stats);
}

void CStatisticalManual::Store(CArchive& ar) const {
    CTrackPolyLine::Store(ar);
    // A 32-bit zero follows the polyline's data in the archive; Load reads it and ignores it,
    // keeping the layout aligned.
    ar.Bytes().WriteU32(0);
}

void CStatisticalManual::Load(CArchive& ar) {
    CTrackPolyLine::Load(ar);
    (void)ar.Bytes().ReadU32();
}
