/*
 * Gives the geometric tests for linking series: parallelism from unit normals, frame match by UID
 * string, and the nearest image along the active image's normal. NearestLinkedImage uses the first
 * two tests as filters before it measures any distance.
 */
#include "display/LinkedSeries.h"

#include <cmath>
#include <numbers>

#include "dcm/image.h"
#include "dcm/tags.h"
#include "display/ScoutLines.h"

namespace {

// Positions are stored as decimal strings: a slab exactly one thickness away may come
// out a hair farther.
constexpr double kDistanceSlack = 1e-6;

} // namespace

bool PlanesParallel(const CImagePlane& a, const CImagePlane& b, double degrees) {
    const auto na = UnitNormal(a);
    const auto nb = UnitNormal(b);
    if (!na || !nb)
        return false;
    // Taking the absolute value lets opposite normals count as parallel. At 5 degrees the cosine
    // must be at least about 0.9962.
    const double cosine = std::fabs(na->Dot(*nb));
    return cosine >= std::cos(degrees * std::numbers::pi / 180.0);
}

bool SameFrameOfReference(const CLinkedPlane& a, const CLinkedPlane& b) {
    // Two empty UIDs never match, so images without a frame link with nothing.
    return !a.frameOfReference.empty() && a.frameOfReference == b.frameOfReference;
}

std::optional<int> NearestLinkedImage(const CLinkedPlane& active, const std::vector<CLinkedPlane>& images) {
    const auto normal = UnitNormal(active.plane);
    if (!normal)
        return std::nullopt;
    std::optional<int> nearest;
    double nearestDistance = 0.0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const CLinkedPlane& image = images[i];
        if (!SameFrameOfReference(active, image) || !PlanesParallel(active.plane, image.plane))
            continue;
        // Only the offset along the active image's normal counts, so a shift within the plane does
        // not change the distance.
        const double distance = std::fabs((image.plane.Centre() - active.plane.Centre()).Dot(*normal));
        // When both thicknesses are 0, only planes within the slack of each other can match.
        const double thickness = image.sliceThickness > 0.0 ? image.sliceThickness : active.sliceThickness;
        // The negated test also rejects a NaN thickness, because any comparison with NaN is false.
        if (!std::isfinite(distance) || !(distance <= thickness + kDistanceSlack))
            continue;
        // The strict comparison keeps the earlier index when two images are equally near.
        if (!nearest || distance < nearestDistance) {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

std::string FrameOfReferenceOf(const dcm::CDicomImage& image) {
    // Only the first value of a UI element counts. A missing tag or an element of another type
    // gives the empty string.
    const auto* element = dynamic_cast<const dcm::CDicomTag_UI*>(image.FindTag(dcm::MakeTag(0x0020, 0x0052)));
    if (!element || element->Values().empty())
        return {};
    return element->Values().front();
}
