#pragma once
// The statistics regions: rectangle, ellipse and free-hand outline. Each draws its
// shape and, in the image view, the average and standard deviation of the pixels
// inside, computed afresh at every paint.

#include <optional>

#include "annotate/CRegionFiller.h"
#include "annotate/CTrackPolyLine.h"
#include "annotate/CTrackRect.h"

// The label texts ("Average:", "Std. Dev.:") and their drawing beside the anchor.
namespace statistics {
inline constexpr const char* kAverage = "Average:";
inline constexpr const char* kDeviation = "Std. Dev.:";
// Millimetres to the image pixel they fall in (nearest pixel corner); none when the
// image has no size.
std::optional<CPixelPoint> ToImagePixel(const CRegionImage& image, CDoublePoint mm);
// The screen point of an image pixel, through the view's conversion.
CPoint PixelToScreen(const CRegionImage& image, const CCoordinateMapper& mapper, CPixelPoint pixel);
void DrawLabels(QPainter& painter, CPoint anchor, const CRegionStatistics& stats);
} // namespace statistics

class CStatisticalRect : public CTrackRect {
    PIXRA_DECLARE_SERIAL()

public:
    using CTrackRect::CTrackRect;
    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CStatisticalRect>(*this); }
    void Draw(const CDrawContext& context) override;
    bool IsStatistical() const override { return true; }
    // The statistics of the pixels inside on this image; none without pixels or size.
    std::optional<CRegionStatistics> Statistics(const CRegionImage& image) const;
};

class CStatisticalOval : public CTrackOval {
    PIXRA_DECLARE_SERIAL()

public:
    using CTrackOval::CTrackOval;
    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CStatisticalOval>(*this); }
    void Draw(const CDrawContext& context) override;
    bool IsStatistical() const override { return true; }
    std::optional<CRegionStatistics> Statistics(const CRegionImage& image) const;
};

class CStatisticalManual : public CTrackPolyLine {
    PIXRA_DECLARE_SERIAL()

public:
    using CTrackPolyLine::CTrackPolyLine;
    std::unique_ptr<CTrackObject> Clone() const override {
        return std::make_unique<CStatisticalManual>(*this);
    }
    void Draw(const CDrawContext& context) override;
    bool IsStatistical() const override { return true; }
    // None while the outline is being drawn or has fewer than 3 vertices.
    std::optional<CRegionStatistics> Statistics(const CRegionImage& image) const;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
};
