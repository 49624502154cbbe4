#pragma once
// What one frame of a multi-frame image says about itself: the Per-frame Functional
// Groups (5200,9230) item of the frame, else the Shared Functional Groups (5200,9229).
// Each value is absent when neither holds it; the caller then takes the top level.

#include <array>
#include <optional>

namespace dcm {

class CDicomTagStream;

struct CFrameAttributes {
    std::optional<std::array<double, 3>> position;    // Image Position (Patient)
    std::optional<std::array<double, 6>> orientation; // Image Orientation (Patient)
    std::optional<std::array<double, 2>> spacing;     // Pixel Spacing, row then column
    std::optional<double> sliceThickness;
    std::optional<double> windowCenter, windowWidth;
    std::optional<double> rescaleSlope, rescaleIntercept;
    std::optional<double> echoTime; // Effective Echo Time
    std::optional<double> repetitionTime;
    std::optional<double> flipAngle;
    std::optional<int> stackPosition; // In-Stack Position Number

    bool operator==(const CFrameAttributes&) const = default;
};

// `frame` counts from 0.
CFrameAttributes ReadFrameAttributes(const CDicomTagStream& dataSet, int frame);

} // namespace dcm
