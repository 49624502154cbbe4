#include "display/ScoutLines.h"

#include <cmath>

#include "display/CImageState.h"
#include "display/CSeriesImage.h"

namespace {

// How far along the common line the end points start, either side of the point found
// in the image: more than any image is wide, so clipping decides the segment.
constexpr double kFarDistance = 1000.0;
// Below this the row and column directions are taken as parallel.
constexpr double kMinNormalLength = 1e-6;
// The normalised direction of the common line must have length 1 within this.
constexpr double kUnitTolerance = 1e-5;

bool IsFinite(const CVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const CDoublePoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Clips the segment a-b to -w/2 .. w/2 by -h/2 .. h/2 (Liang-Barsky); false when
// nothing of it is left.
bool ClipToRectangle(CDoublePoint& a, CDoublePoint& b, double width, double height) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x + width / 2.0, width / 2.0 - a.x, a.y + height / 2.0, height / 2.0 - a.y};
    double enter = 0.0;
    double leave = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false; // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > leave)
                return false;
            if (t > enter)
                enter = t;
        } else {
            if (t < enter)
                return false;
            if (t < leave)
                leave = t;
        }
    }
    const CDoublePoint start{a.x + enter * dx, a.y + enter * dy};
    const CDoublePoint end{a.x + leave * dx, a.y + leave * dy};
    a = start;
    b = end;
    return true;
}

} // namespace

std::optional<CVector3> UnitNormal(const CImagePlane& plane) {
    if (!IsFinite(plane.Centre()) || !std::isfinite(plane.Width()) || !std::isfinite(plane.Height()))
        return std::nullopt;
    const CVector3 normal = plane.Normal();
    if (!IsFinite(normal))
        return std::nullopt;
    const double length = normal.Length();
    if (!(length > kMinNormalLength) || !std::isfinite(length))
        return std::nullopt;
    return normal * (1.0 / length);
}

std::optional<int> ScoutPlaneClass(const CImagePlane& plane) {
    if (!UnitNormal(plane))
        return std::nullopt;
    return plane.PlaneClass();
}

const char* PlaneLetter(int planeClass, const std::string& speciesText) {
    switch (planeClass) {
    case CImagePlane::kTransverse:
        return "T";
    case CImagePlane::kSagittal:
        return "S";
    default:
        // "D" (dorsal) for an animal: its coronal plane is the dorsal one.
        return speciesText.empty() ? "C" : "D";
    }
}

std::optional<CScoutIntersection> ScoutSegment(const CImagePlane& scout, const CImagePlane& image) {
    const auto scoutNormal = UnitNormal(scout);
    const auto imageNormal = UnitNormal(image);
    if (!scoutNormal || !imageNormal)
        return std::nullopt;

    // The line common to both planes.
    const CVector3 cross = scoutNormal->Cross(*imageNormal);
    const double crossLength = cross.Length();
    if (!(crossLength > 0.0))
        return std::nullopt;
    const CVector3 direction = cross * (1.0 / crossLength);
    if (!(std::fabs(direction.Length() - 1.0) <= kUnitTolerance))
        return std::nullopt; // parallel planes

    // A point on it from three plane equations: both planes, and the plane through the
    // image's centre across the line. The three normals are independent (the third is
    // perpendicular to the other two), and the point is the image centre's foot on the
    // line, so it lies in the image's plane near the image.
    const CVector3& n1 = *scoutNormal;
    const CVector3& n2 = *imageNormal;
    const CVector3& n3 = direction;
    const double b1 = n1.Dot(scout.Centre());
    const double b2 = n2.Dot(image.Centre());
    const double b3 = n3.Dot(image.Centre());
    const double determinant = n1.Dot(n2.Cross(n3));
    if (!(std::fabs(determinant) > 0.0))
        return std::nullopt;
    const CVector3 p0 = (n2.Cross(n3) * b1 + n3.Cross(n1) * b2 + n1.Cross(n2) * b3) * (1.0 / determinant);

    // Far points either side, clipped to the image, then to the scout.
    CDoublePoint a = image.ToPlane(p0 + direction * kFarDistance);
    CDoublePoint b = image.ToPlane(p0 - direction * kFarDistance);
    if (!IsFinite(a) || !IsFinite(b) || !ClipToRectangle(a, b, image.Width(), image.Height()))
        return std::nullopt;
    a = scout.ToPlane(image.ToPatient(a));
    b = scout.ToPlane(image.ToPatient(b));
    if (!IsFinite(a) || !IsFinite(b) || !ClipToRectangle(a, b, scout.Width(), scout.Height()))
        return std::nullopt;

    const double halfWidth = scout.Width() / 2.0;
    const double halfHeight = scout.Height() / 2.0;
    CScoutIntersection result;
    result.first = {a.x + halfWidth, a.y + halfHeight};
    result.second = {b.x + halfWidth, b.y + halfHeight};
    if (!IsFinite(result.first) || !IsFinite(result.second))
        return std::nullopt;
    return result;
}

void ComputeScoutLines(const CImagePlane& scout, const std::vector<std::unique_ptr<CSeriesImage>>& images,
                       const CImageState* active, std::vector<CScoutIntersection>& out) {
    out.clear();
    const auto scoutClass = ScoutPlaneClass(scout);
    if (!scoutClass)
        return;
    for (const auto& entry : images) {
        const CImageState& state = entry->state();
        const auto imageClass = ScoutPlaneClass(state.plane());
        if (!imageClass || *imageClass == *scoutClass)
            continue;
        if (auto segment = ScoutSegment(scout, state.plane())) {
            segment->highlighted = &state == active;
            out.push_back(*segment);
        }
    }
}

CScoutLines ComputeScoutViewLines(const CImageState& scout,
                                  const std::vector<std::unique_ptr<CSeriesImage>>& images,
                                  const CImageState* active) {
    std::vector<CScoutIntersection> intersections;
    ComputeScoutLines(scout.plane(), images, active, intersections);
    CScoutLines lines;
    lines.linePoints.reserve(intersections.size() * 2);
    for (const auto& segment : intersections) {
        if (segment.highlighted)
            lines.highlighted.push_back(static_cast<int>(lines.linePoints.size()));
        lines.linePoints.push_back(scout.ImageToScreen(segment.first));
        lines.linePoints.push_back(scout.ImageToScreen(segment.second));
    }
    return lines;
}
