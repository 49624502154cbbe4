/*
 * ProbeAt turns millimetres into a pixel by floor-dividing by the pixel spacing, then checks the
 * bounds and decodes the stored sample. It applies Rescale Slope and Intercept only when they
 * differ from 1 and 0. It also maps the pixel's position to patient coordinates through the image
 * plane. ProbeText formats the result for the status bar.
 */
#include "display/PixelProbe.h"

#include <cmath>
#include <cstdio>

#include "dcm/image.h"
#include "dcm/tags.h"
#include "display/CImageState.h"

namespace {

constexpr std::uint32_t kRescaleIntercept = dcm::MakeTag(0x0028, 0x1052);
constexpr std::uint32_t kRescaleSlope = dcm::MakeTag(0x0028, 0x1053);

// A missing tag, a tag that is not DS, or one with no values gives none, so the caller's defaults
// of 1 and 0 apply.
std::optional<double> FirstDecimal(const dcm::CDicomImage& image, std::uint32_t tag) {
    const auto* element = dynamic_cast<const dcm::CDicomTag_DS*>(image.FindTag(tag));
    if (!element || element->Values().empty())
        return std::nullopt;
    return element->Values().front();
}

} // namespace

std::optional<CPixelProbe> ProbeAt(const CImageState& state, CDoublePoint mm) {
    const auto& spacing = state.pixelSpacing();
    const auto samples = state.sourcePixels().data();
    // A non-positive spacing or a non-finite point would make the division meaningless, so no
    // probe is given.
    if (spacing[0] <= 0 || spacing[1] <= 0 || !std::isfinite(mm.x) || !std::isfinite(mm.y))
        return std::nullopt;
    // Floor maps the whole first spacing to index 0. For example, with a spacing of 0.5, mm.x 1.2
    // gives 2.4, which is column 2.
    const double x = std::floor(mm.x / spacing[0]);
    const double y = std::floor(mm.y / spacing[1]);
    if (x < 0 || y < 0 || x >= state.columns() || y >= state.rows())
        return std::nullopt;
    CPixelProbe probe;
    probe.column = static_cast<int>(x);
    probe.row = static_cast<int>(y);
    const std::size_t at = static_cast<std::size_t>(probe.row) * static_cast<std::size_t>(state.columns()) +
                           static_cast<std::size_t>(probe.column);
    // Guards against a sample buffer shorter than rows times columns.
    if (at >= samples.size())
        return std::nullopt;
    probe.stored = state.SampleFormat().Decode(samples[at]);
    const double slope = FirstDecimal(state.image(), kRescaleSlope).value_or(1.0);
    const double intercept = FirstDecimal(state.image(), kRescaleIntercept).value_or(0.0);
    // The comparison is exact, so an identity rescale leaves rescaled empty and the text leaves
    // out the Rescaled part.
    if (slope != 1.0 || intercept != 0.0)
        probe.rescaled = probe.stored * slope + intercept;
    // The plane counts from the image's centre, measured from the first pixel's
    // position, which is where the pixel's centre lies.
    const CImagePlane& plane = state.plane();
    // The pixel's corner offset is shifted by half the plane's size, because the plane counts from
    // its centre. For example, column 2 at a spacing of 0.5 is 1.0 mm minus half the width.
    probe.patient =
        plane.ToPatient({x * spacing[0] - plane.Width() / 2.0, y * spacing[1] - plane.Height() / 2.0});
    return probe;
}

std::string ProbeText(const CPixelProbe& probe) {
    char text[200];
    // snprintf returns the length it wrote, and each later part is appended at that offset.
    int n = std::snprintf(text, sizeof text, "X %d  Y %d  Value %d", probe.column, probe.row, probe.stored);
    if (probe.rescaled)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  Rescaled %.6g",
                           *probe.rescaled);
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  Patient (%.1f, %.1f, %.1f) mm",
                  probe.patient.x, probe.patient.y, probe.patient.z);
    return text;
}
