#pragma once
// The integer geometry of box placement: anchors as percentages of the cell, computed
// in 64 bits and held within a sane coordinate range, and the overlap test.

#include <array>
#include <cstdint>
#include <optional>

#include "display/overlay/LayoutModel.h"

namespace overlaygeometry {

// Coordinates and sizes stay within +-kMaxCoordinate.
inline constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 24;

int Clamp(std::int64_t value);

// A box of measured size w x h placed by its "Width", "Height" and anchor attributes
// in a cell of W x H (percentages, integer arithmetic truncating toward zero).
CBoxPlacement Anchor(const std::array<std::optional<int>, kAnchorNames.size()>& anchors,
                     std::int64_t cellWidth, std::int64_t cellHeight, std::int64_t w, std::int64_t h);

// Half-open rectangles sharing an area; touching ones and empty ones never do.
bool Overlap(const CBoxPlacement& a, const CBoxPlacement& b);

} // namespace overlaygeometry
