#pragma once
// The windows an image offers to choose from: every pair of Window Center and Width it
// stores, labelled by its Window Center & Width Explanation ("Window 1", "Window 2"
// where it has none), then "Automatic" (the 1st to the 99th percentile of its sample
// values, a background of zeros left out) and "Full Range" (its lowest to its highest
// value). Values are stored sample values, as the grey-level table counts them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pixels/CSampleFormat.h"

class CImageState;
namespace dcm {
class CDicomImage;
}

struct CWindowPreset {
    std::string label;
    int centre = 0;
    int width = 1;
    bool operator==(const CWindowPreset&) const = default;
};

// The stored windows of an image, in file order.
std::vector<CWindowPreset> StoredWindows(const dcm::CDicomImage& image);
// The window from the 1st to the 99th percentile of the samples, zeros left out unless
// every sample is zero; and the window from the lowest to the highest sample.
CWindowPreset AutomaticWindow(std::span<const std::uint16_t> samples, CSampleFormat format);
CWindowPreset FullRangeWindow(std::span<const std::uint16_t> samples, CSampleFormat format);
// The whole list for the image a state shows.
std::vector<CWindowPreset> WindowPresets(const CImageState& state);
// How a menu shows a preset: "Brain (C 40, W 80)".
std::string PresetText(const CWindowPreset& preset);
