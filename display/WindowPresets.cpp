/*
 * Builds the windows an image offers. First come the centre and width pairs stored in its header,
 * labelled by their explanations, then an automatic window taken from percentiles of the decoded
 * samples, then a window over their whole range. Every value is truncated toward zero and clamped
 * to plus or minus one billion before it becomes an int.
 */
#include "display/WindowPresets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "dcm/CharacterSets.h"
#include "dcm/image.h"
#include "dcm/tags.h"
#include "display/CImageState.h"

namespace {

constexpr std::uint32_t kWindowCenter = dcm::MakeTag(0x0028, 0x1050);
constexpr std::uint32_t kWindowWidth = dcm::MakeTag(0x0028, 0x1051);
constexpr std::uint32_t kWindowExplanation = dcm::MakeTag(0x0028, 0x1055);

std::vector<double> DecimalValues(const dcm::CDicomImage& image, std::uint32_t tag) {
    // A tag stored with another value representation gives no values, just as an absent tag does.
    const auto* element = dynamic_cast<const dcm::CDicomTag_DS*>(image.FindTag(tag));
    return element ? element->Values() : std::vector<double>{};
}

std::vector<std::string> Explanations(const dcm::CDicomImage& image) {
    const auto* element = dynamic_cast<const dcm::CDicomTag_LO*>(image.FindTag(kWindowExplanation));
    if (!element)
        return {};
    // Decoded whole first: a backslash byte may be half of a character before.
    return dcm::SplitDecodedValues(dcm::DecodeText(element->RawText(), image.GetSpecificCharacterSet()));
}

// Example: 40.9 becomes 40 and -3.7 becomes -3. The clamp keeps the cast inside the range of int.
int Truncated(double v) {
    return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

// The midpoint is summed in double so that low + high cannot overflow int. The width counts both
// ends: low 10 and high 20 give centre 15 and width 11, and low 0 and high 0 give width 1.
CWindowPreset Spanning(std::string label, int low, int high) {
    return {std::move(label), Truncated((static_cast<double>(low) + high) / 2.0), high - low + 1};
}

} // namespace

std::vector<CWindowPreset> StoredWindows(const dcm::CDicomImage& image) {
    const std::vector<double> centres = DecimalValues(image, kWindowCenter);
    const std::vector<double> widths = DecimalValues(image, kWindowWidth);
    const std::vector<std::string> labels = Explanations(image);
    std::vector<CWindowPreset> presets;
    // Centres or widths without a partner are dropped. A missing or empty explanation is replaced
    // by "Window N", counting from 1.
    const std::size_t count = std::min(centres.size(), widths.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::string label = i < labels.size() ? labels[i] : std::string();
        if (label.empty())
            label = "Window " + std::to_string(i + 1);
        // A stored width of 0 or below becomes 1.
        presets.push_back({std::move(label), Truncated(centres[i]), std::max(1, Truncated(widths[i]))});
    }
    return presets;
}

CWindowPreset AutomaticWindow(std::span<const std::uint16_t> samples, CSampleFormat format) {
    std::vector<int> values;
    values.reserve(samples.size());
    // Samples that decode to zero are left out as background. When every sample is zero, the
    // window is centre 0, width 1.
    for (std::uint16_t s : samples)
        if (const int v = format.Decode(s); v != 0)
            values.push_back(v);
    if (values.empty())
        return Spanning("Automatic", 0, 0);
    // The index is the fraction of (size - 1), rounded: for 201 values, 0.01 gives index 2 and
    // 0.99 gives index 198. nth_element reorders `values`, but each call still finds the right
    // element whatever order the call before left.
    const auto at = [&](double fraction) {
        const auto index =
            static_cast<std::ptrdiff_t>(std::lround(fraction * static_cast<double>(values.size() - 1)));
        std::nth_element(values.begin(), values.begin() + index, values.end());
        return values[static_cast<std::size_t>(index)];
    };
    const int low = at(0.01);
    const int high = at(0.99);
    return Spanning("Automatic", low, high);
}

CWindowPreset FullRangeWindow(std::span<const std::uint16_t> samples, CSampleFormat format) {
    // Unlike the automatic window, this one includes zeros. An empty image gives centre 0, width
    // 1.
    if (samples.empty())
        return Spanning("Full Range", 0, 0);
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    for (std::uint16_t s : samples) {
        const int v = format.Decode(s);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return Spanning("Full Range", low, high);
}

std::vector<CWindowPreset> WindowPresets(const CImageState& state) {
    std::vector<CWindowPreset> presets = StoredWindows(state.image());
    // The same samples and format feed both computed windows, which follow the stored ones.
    const auto samples = state.sourcePixels().data();
    presets.push_back(AutomaticWindow(samples, state.SampleFormat()));
    presets.push_back(FullRangeWindow(samples, state.SampleFormat()));
    return presets;
}

std::string PresetText(const CWindowPreset& preset) {
    return preset.label + " (C " + std::to_string(preset.centre) + ", W " + std::to_string(preset.width) +
           ")";
}
