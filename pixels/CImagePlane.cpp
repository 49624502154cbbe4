/*
 * Computes the centre from the first-pixel position by moving half the width along the row
 * direction and half the height along the column direction, then maps points between patient and
 * plane coordinates about that centre. With the defaults the centre is (50, 50, 0).
 */
#include "pixels/CImagePlane.h"

CImagePlane::CImagePlane() : CImagePlane({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 100.0, 100.0) {}

CImagePlane::CImagePlane(const CVector3& position, const CVector3& rowDirection,
                         const CVector3& columnDirection, double width, double height)
    : m_centre(position + rowDirection * (width / 2.0) + columnDirection * (height / 2.0)),
      m_row(rowDirection), m_column(columnDirection), m_width(width), m_height(height) {}

CVector3 CImagePlane::NormaliseDirection(const CVector3& v) {
    const double length = v.Length();
    // A zero length is returned unchanged, so there is no division by zero.
    if (length == 0.0 || length == 1.0)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

int CImagePlane::PlaneClass() const {
    const CVector3 n = Normal();
    const double ax = std::fabs(n.x);
    const double ay = std::fabs(n.y);
    const double az = std::fabs(n.z);
    // Ties go to sagittal, then to transverse: a normal of (1, 0, 1) is sagittal.
    if (ax >= ay && ax >= az)
        return kSagittal;
    if (az >= ax && az >= ay)
        return kTransverse;
    return kCoronal;
}

CDoublePoint CImagePlane::ToPlane(const CVector3& patient) const {
    const CVector3 d = patient - m_centre;
    return {d.Dot(m_row), d.Dot(m_column)};
}

// This undoes ToPlane only when the row and column directions are orthonormal.
CVector3 CImagePlane::ToPatient(const CDoublePoint& plane) const {
    return m_centre + m_row * plane.x + m_column * plane.y;
}
