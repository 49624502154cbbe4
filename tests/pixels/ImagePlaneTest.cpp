/*
 * Checks that CImagePlane places a width x height rectangle in patient space from an origin
 * corner, a row direction and a column direction. It converts points between patient space and
 * plane coordinates measured from the plane's centre, and classifies the plane by the dominant
 * component of its normal.
 */
#include <gtest/gtest.h>

#include "pixels/CImagePlane.h"

namespace {

TEST(ImagePlane, DefaultIsATransverseSquareAtTheOrigin) {
    const CImagePlane plane;
    EXPECT_EQ(plane.Centre(), (CVector3{50, 50, 0}));
    EXPECT_EQ(plane.Width(), 100.0);
    EXPECT_EQ(plane.PlaneClass(), CImagePlane::kTransverse);
}

TEST(ImagePlane, CentreLiesHalfTheSizeAlongRowsAndColumns) {
    // A sagittal slice: rows along y, columns along -z.
    const CImagePlane plane({10, -100, 80}, {0, 1, 0}, {0, 0, -1}, 200, 120);
    // The centre is the origin plus half of 200 along the row direction and half of 120 along the
    // column direction: (10, -100, 80) + (0, 100, 0) + (0, 0, -60).
    EXPECT_EQ(plane.Centre(), (CVector3{10, 0, 20}));
    EXPECT_EQ(plane.PlaneClass(), CImagePlane::kSagittal);
    // Plane coordinates are measured from the centre, so the origin corner sits at minus half of
    // each size.
    const CDoublePoint corner = plane.ToPlane({10, -100, 80});
    EXPECT_DOUBLE_EQ(corner.x, -100);
    EXPECT_DOUBLE_EQ(corner.y, -60);
    EXPECT_EQ(plane.ToPatient({-100, -60}), (CVector3{10, -100, 80}));
}

struct ClassCase {
    const char* name;
    CVector3 row, column;
    int planeClass;
};

TEST(ImagePlane, ClassFollowsTheDominantAxisOfTheNormal) {
    // Each normal is row x column: the transverse pair gives z, the sagittal pair -x and the
    // coronal pair y. The tie cases give (0.6, 0, -0.6) and (0, -0.6, 0.6), so x wins a tie with
    // z, and z wins a tie with y.
    const ClassCase cases[] = {
        {"transverse", {1, 0, 0}, {0, 1, 0}, CImagePlane::kTransverse},
        {"sagittal", {0, 1, 0}, {0, 0, -1}, CImagePlane::kSagittal},
        {"coronal", {1, 0, 0}, {0, 0, -1}, CImagePlane::kCoronal},
        {"tie between x and z counts as sagittal", {0, 1, 0}, {0.6, 0, 0.6}, CImagePlane::kSagittal},
        {"tie between y and z counts as transverse", {1, 0, 0}, {0, 0.6, 0.6}, CImagePlane::kTransverse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CImagePlane({0, 0, 0}, c.row, c.column, 10, 10).PlaneClass(), c.planeClass);
    }
}

TEST(ImagePlane, NormalisesOnlyDirectionsThatNeedIt) {
    // (3, 0, 4) has length 5. The zero vector comes back unchanged rather than being divided by
    // its zero length, and an exact unit vector comes back equal.
    EXPECT_EQ(CImagePlane::NormaliseDirection({3, 0, 4}), (CVector3{0.6, 0, 0.8}));
    EXPECT_EQ(CImagePlane::NormaliseDirection({0, 0, 0}), (CVector3{0, 0, 0}));
    EXPECT_EQ(CImagePlane::NormaliseDirection({0, 1, 0}), (CVector3{0, 1, 0}));
}

} // namespace
