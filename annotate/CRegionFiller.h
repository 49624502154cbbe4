#pragma once
// The scan-line engine of the statistics regions: a polygon on a grid of W x H pixels
// is scan-converted and every pixel inside is handed to the filler's operation. The
// pixels inside are those of the classic integer walk: each edge is active from its
// lower line up to (not including) its upper line, its x on a line is the exact x
// rounded to the nearest integer with halves toward its lower end, pixels on the
// crossings are outside, and line 0 is left out when the outline starts on it.
// Edges are computed in 64 bits and only the lines inside the grid are visited; the
// active edges are sorted again on every line, so self-crossing outlines fill even-odd.

#include <cstdint>
#include <span>
#include <vector>

#include "annotate/TrackTypes.h"

struct CPixelPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const CPixelPoint&) const = default;
};

class CRegionFiller {
public:
    CRegionFiller(int width, int height) : m_width(width), m_height(height) {}
    virtual ~CRegionFiller() = default;

    // The closed polygon P(0) -> ... -> P(n-1) -> P(0).
    void FillPolygon(std::span<const CPixelPoint> vertices);

protected:
    // Every pixel x0 <= x <= x1 of line y is inside; by default one OnPixel each.
    virtual void FillSpan(int y, int x0, int x1);
    virtual void OnPixel(int x, int y) = 0;

    int m_width;
    int m_height;
};

// Collects the true sample values (signed when the image is) of the pixels inside,
// reading the image's pixel grid in place.
class CStatFiller : public CRegionFiller {
public:
    explicit CStatFiller(const CRegionImage& image);
    const std::vector<int>& Values() const { return m_values; }

protected:
    void FillSpan(int y, int x0, int x1) override;
    void OnPixel(int x, int y) override;
    int ValueAt(int x, int y) const;

    const CRegionImage& m_image;
    std::vector<int> m_values;
};

// Keeps only the pixels inside the ellipse of centre (cx, cy) and half-axes (hw, hh).
class CStatFillerOval final : public CStatFiller {
public:
    // Corners in image pixels, in stored order: left = x1, top = y1, right = x2, bottom = y2.
    CStatFillerOval(const CRegionImage& image, CPixelPoint first, CPixelPoint second);

protected:
    void FillSpan(int y, int x0, int x1) override;
    void OnPixel(int x, int y) override;

private:
    std::int64_t m_cx, m_cy, m_hw, m_hh;
};

struct CRegionStatistics {
    std::size_t count = 0;
    double average = 0.0;
    double deviation = 0.0; // the sample standard deviation (n - 1)
};

// In double precision on the true values; never negative, never NaN.
CRegionStatistics ComputeRegionStatistics(std::span<const int> values);
