#pragma once
// Which image of another series window follows the active image while series are linked,
// and which series a reference line may be drawn on. Series follow each other only in the
// same Frame of Reference (0020,0052): positions from different frames do not compare,
// whatever their numbers say. Parallel means normals within kParallelDegrees of each other
// (either sense), since scanners tilt stacks slightly between series of one examination.

#include <optional>
#include <string>
#include <vector>

#include "pixels/CImagePlane.h"

namespace dcm {
class CDicomImage;
}

// An image as linking sees it: where its plane is, in which frame, and how thick a slab.
struct CLinkedPlane {
    std::string frameOfReference; // empty: links with nothing
    CImagePlane plane;
    double sliceThickness = 0.0; // 0: not known
};

inline constexpr double kParallelDegrees = 5.0;

// Whether both planes have normals and these are within `degrees` of each other.
bool PlanesParallel(const CImagePlane& a, const CImagePlane& b, double degrees = kParallelDegrees);

// Whether both name the same non-empty Frame of Reference.
bool SameFrameOfReference(const CLinkedPlane& a, const CLinkedPlane& b);

// The index in `images` of the image whose plane is nearest to the active one along the
// active plane's normal, among those of the same frame with parallel planes and no
// farther than one slice thickness (the image's, else the active image's); none when no
// image qualifies. The first of equally near images wins.
std::optional<int> NearestLinkedImage(const CLinkedPlane& active, const std::vector<CLinkedPlane>& images);

// The Frame of Reference UID of an image, empty when it has none.
std::string FrameOfReferenceOf(const dcm::CDicomImage& image);
