#pragma once
// An analytic anatomy for synthetic MR images: nested ellipsoids of tissue classes in
// patient coordinates (millimetres; x towards the patient's left, y towards the back,
// z towards the head). Every slice plane samples the same volume, so slices of
// different orientations show the same anatomy and cut each other consistently.

#include <array>
#include <cstdint>
#include <vector>

namespace authoring {

using Vec3 = std::array<double, 3>;

enum class Tissue : std::uint8_t {
    Air,
    Fat,
    Bone,
    Marrow,
    Csf,
    GreyMatter,
    WhiteMatter,
    Muscle,
    Cartilage,
    Fluid,
    Vitreous,
};

// Relaxation times (milliseconds) and proton density (0..1) at 1.5 T, rounded.
struct TissueProperties {
    double t1 = 0, t2 = 0, pd = 0;
};
TissueProperties PropertiesOf(Tissue tissue);

// Spin-echo signal: PD * (1 - exp(-TR/T1)) * exp(-TE/T2).
double SpinEchoSignal(Tissue tissue, double repetitionTime, double echoTime);

struct Ellipsoid {
    Vec3 centre{};
    Vec3 semiAxes{};
    Tissue tissue = Tissue::Air;
};

class CPhantom {
public:
    // Later ellipsoids lie inside earlier ones: the last that holds a point decides.
    CPhantom& Add(const Vec3& centre, const Vec3& semiAxes, Tissue tissue);
    Tissue TissueAt(const Vec3& point) const;
    // The same anatomy stretched about the origin.
    CPhantom Scaled(const Vec3& factors) const;

    static CPhantom Head();
    static CPhantom Knee();
    // A dog's head: the head narrowed, flattened and drawn out into a muzzle.
    static CPhantom CanineHead();

private:
    std::vector<Ellipsoid> m_parts;
};

// One image plane: the centre of its first pixel, the unit directions of increasing
// column and row index, square pixels.
struct SlicePlane {
    Vec3 firstPixel{};
    Vec3 rowDirection{};    // along a row (increasing column index)
    Vec3 columnDirection{}; // down a column (increasing row index)
    double pixelSpacing = 1.0;
    int rows = 256, columns = 256;

    // A plane of rows x columns pixels centred on `centre`.
    static SlicePlane Centred(const Vec3& centre, const Vec3& row, const Vec3& column, double spacing,
                              int rows, int columns);
};

struct Acquisition {
    double repetitionTime = 500;
    double echoTime = 15;
    double noise = 0.006; // standard deviation of each quadrature channel, in signal units
    double scale = 3000;  // grey level of signal 1
};

// 12-bit magnitude image of the plane, edges smoothed over each pixel, with Rician noise from a
// generator seeded with `seed` (the same seed gives the same image on every platform).
std::vector<std::uint16_t> RenderSlice(const CPhantom& phantom, const SlicePlane& plane,
                                       const Acquisition& acquisition, std::uint32_t seed);

} // namespace authoring
