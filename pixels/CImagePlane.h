#pragma once
// Where an image lies in patient space: its centre, the row and column directions and
// its size in millimetres, with the transforms between patient coordinates and plane
// coordinates. Plane coordinates of a patient point P are ((P - centre) . row,
// (P - centre) . column); the image covers -width/2 .. width/2 by -height/2 .. height/2.

#include <cmath>

#include "pixels/CDoublePoint.h"

struct CVector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    CVector3 operator+(const CVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    CVector3 operator-(const CVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    CVector3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const CVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    CVector3 Cross(const CVector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double Length() const { return std::sqrt(Dot(*this)); }
    bool operator==(const CVector3&) const = default;
};

class CImagePlane {
public:
    // Plane classes by the dominant axis of the normal.
    static constexpr int kTransverse = 0;
    static constexpr int kSagittal = 1;
    static constexpr int kCoronal = 2;

    // Origin (0, 0, 0), rows along x, columns along y, 100 x 100 millimetres.
    CImagePlane();
    // `position` is that of the first pixel; the directions are taken as given.
    CImagePlane(const CVector3& position, const CVector3& rowDirection, const CVector3& columnDirection,
                double width, double height);

    // A direction divided by its length, unless that length is 0 or already 1.
    static CVector3 NormaliseDirection(const CVector3& v);

    const CVector3& Centre() const { return m_centre; }
    const CVector3& RowDirection() const { return m_row; }
    const CVector3& ColumnDirection() const { return m_column; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }

    CVector3 Normal() const { return m_row.Cross(m_column); }
    // 1 (sagittal) when |nx| is at least both others, else 0 (transverse) when |nz| is,
    // else 2 (coronal).
    int PlaneClass() const;
    CDoublePoint ToPlane(const CVector3& patient) const;
    CVector3 ToPatient(const CDoublePoint& plane) const;
    bool operator==(const CImagePlane&) const = default;

private:
    CVector3 m_centre;
    CVector3 m_row{1.0, 0.0, 0.0};
    CVector3 m_column{0.0, 1.0, 0.0};
    double m_width = 100.0;
    double m_height = 100.0;
};
