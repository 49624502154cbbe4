/*
 * Builds the two annotation payloads a demonstration image stores. DemoSuperImposedData puts a
 * line, an angle, an arrow, a text and a statistics rectangle on a CTrackManager, and DemoClip
 * sets an oval clip on a CClipManager; each result is serialised with SaveToText. Positions are
 * fractions of the image's extent in millimetres, taken from ScaleOf, so the same layout fits any
 * plane size or spacing.
 */
#include "authoring/media/DemoAnnotations.h"

#include "annotate/CClipManager.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/CTrackText.h"
#include "annotate/archive/ArchiveText.h"

namespace authoring {

namespace {

// A point at a fraction of the image's width and height, in millimetres.
struct CPlaneScale {
    double width, height;
    // With a 240 mm square image, At(0.5, 0.5) gives (120, 120).
    CDoublePoint At(double fx, double fy) const { return {fx * width, fy * height}; }
};

CPlaneScale ScaleOf(const SlicePlane& plane) {
    // Full extent, not the span between pixel centres: 256 × 0.9375 = 240 mm.
    return {plane.columns * plane.pixelSpacing, plane.rows * plane.pixelSpacing};
}

} // namespace

dcm::Variant DemoSuperImposedData(const SlicePlane& plane) {
    const CPlaneScale s = ScaleOf(plane);
    CTrackManager manager;
    manager.Append(std::make_unique<CTrackLine>(s.At(0.30, 0.30), s.At(0.70, 0.30)));
    manager.Append(std::make_unique<CTrackAngle>(s.At(0.25, 0.75), s.At(0.40, 0.60), s.At(0.55, 0.75)));
    // The tail 6 pixels below the tip: the arrow points up.
    manager.Append(std::make_unique<CTrackArrow>(
        s.At(0.50, 0.45), CDoublePoint{0.50 * s.width, 0.45 * s.height + 6 * plane.pixelSpacing}));
    manager.Append(std::make_unique<CTrackText>(s.At(0.50, 0.15), "Demonstration\nnot for diagnosis\n"));
    manager.Append(std::make_unique<CStatisticalRect>(CDoubleRect{s.At(0.60, 0.55), s.At(0.75, 0.70)}));
    return SaveToText(manager);
}

dcm::Variant DemoClip(const SlicePlane& plane) {
    const CPlaneScale s = ScaleOf(plane);
    CClipManager manager;
    // The box runs from 0.18 to 0.82 of each extent, so on a square image the oval is a circle
    // centred in the image.
    manager.SetClip(std::make_unique<CClipOval>(CDoubleRect{s.At(0.18, 0.18), s.At(0.82, 0.82)}, true));
    return SaveToText(manager);
}

} // namespace authoring
