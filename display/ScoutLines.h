#pragma once
// Where the images of a series cut a scout (localiser) image: for each image whose
// plane is not of the scout's plane class, the segment of the line common to both
// planes that lies inside both image rectangles. Segments are found in millimetres
// from the scout's top-left corner and then mapped to the cell points of a scout view
// with the scout state's ImageToScreen.
//
// An image whose orientation gives no plane normal (row and column directions zero,
// parallel or not finite) cuts nothing and, as a scout, is cut by nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pixels/CDoublePoint.h"
#include "pixels/CImagePlane.h"
#include "pixels/Rect.h"

class CImageState;
class CSeriesImage;

// One segment on a scout, in millimetres from its top-left corner along its row and
// column directions.
struct CScoutIntersection {
    CDoublePoint first;
    CDoublePoint second;
    bool highlighted = false;
    bool operator==(const CScoutIntersection&) const = default;
};

// The segments of one scout view in cell points: two points per segment, and for each
// highlighted segment the index in `linePoints` of its first point.
struct CScoutLines {
    std::vector<CPoint> linePoints;
    std::vector<int> highlighted;
    bool operator==(const CScoutLines&) const = default;
};

// The plane's unit normal, or none when its orientation gives no plane.
std::optional<CVector3> UnitNormal(const CImagePlane& plane);

// The plane class (CImagePlane::kTransverse, kSagittal, kCoronal) of an image that has
// a plane normal, else none.
std::optional<int> ScoutPlaneClass(const CImagePlane& plane);

// The label of a scout's plane class: "T", "S", "C", or "D" for a coronal scout of a
// veterinary patient (a non-empty species text).
const char* PlaneLetter(int planeClass, const std::string& speciesText);

// Where `image` cuts `scout` inside both rectangles, or none (parallel planes, no
// normal, a line that misses either rectangle).
std::optional<CScoutIntersection> ScoutSegment(const CImagePlane& scout, const CImagePlane& image);

// The segments of every image of `images` whose plane class differs from the scout's,
// in the order of `images`; the segment of the image whose state is `active` (may be
// null) is highlighted. `out` is emptied first.
void ComputeScoutLines(const CImagePlane& scout, const std::vector<std::unique_ptr<CSeriesImage>>& images,
                       const CImageState* active, std::vector<CScoutIntersection>& out);

// The cell points of a scout view showing `scout`: its segments mapped with the scout
// state's ImageToScreen (cell points before the centring offset).
CScoutLines ComputeScoutViewLines(const CImageState& scout,
                                  const std::vector<std::unique_ptr<CSeriesImage>>& images,
                                  const CImageState* active);
