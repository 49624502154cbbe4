/*
 * Scan-converts an integer polygon into the pixels of a grid and gathers the region statistics.
 * FillPolygon builds one edge for each side that is not horizontal, then walks the lines clipped
 * to the grid. On each line it takes the rounded x of every active edge, pairs the sorted
 * crossings and hands each interior span to FillSpan. CStatFiller overrides FillSpan to decode
 * whole spans of an image row, while CStatFillerOval sends spans back through OnPixel so each
 * pixel can be tested against the ellipse. ComputeRegionStatistics reduces the collected values to
 * a count, a mean and a sample deviation.
 */
#include "annotate/CRegionFiller.h"

#include <algorithm>
#include <cmath>

namespace {

struct Edge {
    std::int64_t xa, ya, yb, dx, dy;
    // x on line y: xa + k dx / dy rounded to nearest, an exact half toward xa.
    std::int64_t XAt(std::int64_t y) const {
        // Since dy is positive, q truncates toward zero and r takes n's sign; when |r| exceeds
        // half of dy, q steps one further from xa. For example, dx 3, dy 2 and k 1 give n 3, q 1
        // and r 1; 2 > 2 fails, so x is xa + 1, with the half rounded toward xa.
        const std::int64_t n = (y - ya) * dx;
        std::int64_t q = n / dy;
        const std::int64_t r = n - q * dy;
        if (2 * (r < 0 ? -r : r) > dy)
            q += dx > 0 ? 1 : -1;
        return xa + q;
    }
};

struct Active {
    std::int64_t x;
    const Edge* edge;
};

} // namespace

void CRegionFiller::FillPolygon(std::span<const CPixelPoint> vertices) {
    if (vertices.empty() || m_width <= 0 || m_height <= 0)
        return;
    std::vector<Edge> edges;
    std::int64_t ymin = vertices[0].y, ymax = vertices[0].y;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const CPixelPoint& a = vertices[i];
        const CPixelPoint& b = vertices[(i + 1) % vertices.size()];
        ymin = std::min(ymin, a.y);
        ymax = std::max(ymax, a.y);
        // Horizontal sides add no crossings, but their endpoints still widen the range of lines.
        if (a.y == b.y)
            continue;
        const CPixelPoint& low = a.y < b.y ? a : b;
        const CPixelPoint& high = a.y < b.y ? b : a;
        // Each edge is stored from its lower end, so dy is positive and XAt rounds halves toward
        // that end.
        edges.push_back({low.x, low.y, high.y, high.x - low.x, high.y - low.y});
    }
    // Sorting by starting line lets the walk add edges with the single forward index next.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.ya < r.ya; });

    // Line 0 is left out when the outline starts on it.
    const std::int64_t first = std::max<std::int64_t>(ymin == 0 ? 1 : ymin, 0);
    const std::int64_t last = std::min<std::int64_t>(ymax, m_height - 1);
    std::vector<const Edge*> active;
    std::vector<Active> crossings;
    std::size_t next = 0;
    for (std::int64_t y = first; y <= last; ++y) {
        // An edge leaves on its upper line, so at a vertex where one edge ends and the next
        // begins, only the starting edge crosses that line.
        std::erase_if(active, [y](const Edge* e) { return e->yb <= y; });
        for (; next < edges.size() && edges[next].ya <= y; ++next)
            if (edges[next].yb > y)
                active.push_back(&edges[next]);
        crossings.clear();
        for (const Edge* e : active)
            crossings.push_back({e->XAt(y), e});
        std::sort(crossings.begin(), crossings.end(), [](const Active& l, const Active& r) {
            if (l.x != r.x)
                return l.x < r.x;
            // Equal x: the smaller slope first, as the walk inserts them.
            return l.edge->dx * r.edge->dy < r.edge->dx * l.edge->dy;
        });
        // Crossings pair up from left to right; an odd crossing left over at the end is ignored.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const std::int64_t xl = crossings[i].x, xr = crossings[i + 1].x;
            // Spans lying wholly right of the grid or left of column 0 are skipped before
            // clamping.
            if (xl >= m_width || xr < 0)
                continue;
            // The crossing pixels themselves are excluded; for example, crossings at 3 and 7 fill
            // columns 4 to 6, and crossings at 3 and 4 fill nothing.
            const std::int64_t x0 = std::max<std::int64_t>(0, xl + 1);
            const std::int64_t x1 = std::min<std::int64_t>(xr - 1, m_width - 1);
            if (x0 <= x1)
                FillSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
        }
    }
}

void CRegionFiller::FillSpan(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
        OnPixel(x, y);
}

namespace {

// The grid is the smaller of the declared size and the pixel buffer's size, so the filler visits
// only pixels that the buffer holds; without pixels it is 0, and FillPolygon returns at once.
int GridWidth(const CRegionImage& image) {
    return image.pixels == nullptr ? 0 : std::min(image.columns, image.pixels->width());
}
int GridHeight(const CRegionImage& image) {
    return image.pixels == nullptr ? 0 : std::min(image.rows, image.pixels->height());
}

} // namespace

CStatFiller::CStatFiller(const CRegionImage& image)
    : CRegionFiller(GridWidth(image), GridHeight(image)), m_image(image) {}

int CStatFiller::ValueAt(int x, int y) const {
    // Decode turns the stored sample into its true value according to the image's format.
    return m_image.format.Decode(m_image.pixels->Row(y)[static_cast<std::size_t>(x)]);
}

void CStatFiller::FillSpan(int y, int x0, int x1) {
    const auto row = m_image.pixels->Row(y);
    // The row is fetched once and the whole span is decoded from it, avoiding one virtual OnPixel
    // call per pixel.
    for (int x = x0; x <= x1; ++x)
        m_values.push_back(m_image.format.Decode(row[static_cast<std::size_t>(x)]));
}

void CStatFiller::OnPixel(int x, int y) {
    m_values.push_back(ValueAt(x, y));
}

// The centre and half-axes are integer halves of the corners; for example, x values 10 and 21 give
// a centre of 15 and a half-width of 5.
CStatFillerOval::CStatFillerOval(const CRegionImage& image, CPixelPoint first, CPixelPoint second)
    : CStatFiller(image), m_cx((first.x + second.x) / 2), m_cy((first.y + second.y) / 2),
      m_hw((second.x - first.x) / 2), m_hh((second.y - first.y) / 2) {}

void CStatFillerOval::FillSpan(int y, int x0, int x1) {
    // The span goes back through the per-pixel walk, because CStatFiller's span shortcut would
    // skip the ellipse test.
    CRegionFiller::FillSpan(y, x0, x1);
}

void CStatFillerOval::OnPixel(int x, int y) {
    // An ellipse with a zero half-height keeps no pixels.
    if (m_hh == 0)
        return;
    const double dx = static_cast<double>(x - m_cx), dy = static_cast<double>(y - m_cy);
    const double hw = static_cast<double>(m_hw), hh = static_cast<double>(m_hh);
    // A pixel is kept when its normalised distance from the centre is at most 1, so pixels on the
    // border are included.
    if (dx * dx / (hw * hw) + dy * dy / (hh * hh) <= 1.0)
        m_values.push_back(ValueAt(x, y));
}

CRegionStatistics ComputeRegionStatistics(std::span<const int> values) {
    CRegionStatistics result;
    // The count is set even for an empty input, so an empty region reads as count 0 with average
    // and deviation both 0.
    result.count = values.size();
    if (values.empty())
        return result;
    double sum = 0.0;
    for (const int v : values)
        sum += v;
    result.average = sum / static_cast<double>(values.size());
    // A single value has no sample deviation, so the deviation stays 0.
    if (values.size() < 2)
        return result;
    double squares = 0.0;
    for (const int v : values) {
        const double d = v - result.average;
        squares += d * d;
    }
    // The sum is divided by n - 1; for example, values 2 and 4 give an average of 3, a sum of
    // squares of 2 and a deviation of sqrt(2).
    result.deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
    return result;
}
