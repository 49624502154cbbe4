/*
 * Builds synthetic MR slices from an analytic anatomy. PropertiesOf gives each tissue its T1, T2
 * and proton density, and SpinEchoSignal turns them into a signal for a given TR and TE. CPhantom
 * keeps an ordered list of ellipsoids in which the last one holding a point decides its tissue.
 * The Head, Knee and CanineHead factories fill that list from outer to inner, so inner structures
 * overwrite their surroundings. RenderSlice samples a SlicePlane's pixel corners in patient
 * coordinates, averages four corners per pixel, adds seeded noise on two channels and stores the
 * clamped 12-bit magnitude.
 */
#include "authoring/media/CPhantom.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace authoring {

namespace {

// Used only for the Box-Muller angle.
constexpr double kPi = 3.14159265358979323846;

// A standard normal value from two raw generator outputs (Box-Muller), so that the
// noise does not depend on a library's distribution code.
double Gaussian(std::mt19937& generator) {
    // generator() yields 0 to 4294967295, so adding 1 and dividing by one more than that count
    // keeps u1 strictly between 0 and 1, and log(u1) stays finite. A raw 0 gives u1 ≈ 2.3e-10 and
    // a radius of about 6.7.
    const double u1 = (static_cast<double>(generator()) + 1.0) / 4294967297.0;
    // u2 lies in [0, 1), so the angle covers one full turn. Each call consumes exactly two
    // generator outputs, which fixes the noise sequence for a given seed.
    const double u2 = static_cast<double>(generator()) / 4294967296.0;
    // Only the cosine branch is used; the matching sine value is not computed.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

} // namespace

// Returns {T1, T2, PD} in the field order of TissueProperties. Air has PD 0, so its signal is
// zero, and T1 and T2 of 1 keep SpinEchoSignal's divisions finite.
TissueProperties PropertiesOf(Tissue tissue) {
    switch (tissue) {
    case Tissue::Air:
        return {1, 1, 0};
    case Tissue::Fat:
        return {260, 80, 0.9};
    case Tissue::Bone:
        return {1000, 1, 0.03};
    case Tissue::Marrow:
        return {320, 90, 0.85};
    case Tissue::Csf:
        return {4000, 2000, 1.0};
    case Tissue::GreyMatter:
        return {950, 100, 0.8};
    case Tissue::WhiteMatter:
        return {600, 80, 0.7};
    case Tissue::Muscle:
        return {870, 45, 0.75};
    case Tissue::Cartilage:
        return {1050, 40, 0.7};
    case Tissue::Fluid:
        return {3000, 1500, 1.0};
    case Tissue::Vitreous:
        return {3500, 1800, 0.98};
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it falls back to
    // Air's properties, so the signal is zero.
    return {1, 1, 0};
}

double SpinEchoSignal(Tissue tissue, double repetitionTime, double echoTime) {
    const auto p = PropertiesOf(tissue);
    // With the default TR 500 and TE 15, white matter (T1 600, T2 80, PD 0.7) gives 0.7 × (1 −
    // e^−0.833) × e^−0.1875 ≈ 0.7 × 0.565 × 0.829 ≈ 0.33. CSF gives only about 0.12 because its
    // long T1 barely recovers in 500 ms.
    return p.pd * (1.0 - std::exp(-repetitionTime / p.t1)) * std::exp(-echoTime / p.t2);
}

// Appends without any check and returns *this so that the factories can chain calls. Order
// matters, because TissueAt lets a later part win.
CPhantom& CPhantom::Add(const Vec3& centre, const Vec3& semiAxes, Tissue tissue) {
    m_parts.push_back({centre, semiAxes, tissue});
    return *this;
}

Tissue CPhantom::TissueAt(const Vec3& point) const {
    // Scans from the most recently added part backwards, so a structure nested inside an earlier
    // one wins. A point inside no part is Air.
    for (auto part = m_parts.rbegin(); part != m_parts.rend(); ++part) {
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            // Normalised distance along each axis: the point is inside when the squared sum is at
            // most 1. For example, (0, 0, 50) against centre 0 and semi-axes (73, 93, 100) sums to
            // 0.25, which is inside.
            const double d = (point[i] - part->centre[i]) / part->semiAxes[i];
            sum += d * d;
        }
        if (sum <= 1.0)
            return part->tissue;
    }
    return Tissue::Air;
}

// Multiplies every centre and semi-axis by the same per-axis factors, so parts keep their order
// and nesting. The scalp's semi-axes (78, 98, 105) scaled by (0.62, 0.78, 0.55) become (48.36,
// 76.44, 57.75).
CPhantom CPhantom::Scaled(const Vec3& factors) const {
    CPhantom scaled;
    for (auto part : m_parts) {
        for (int i = 0; i < 3; ++i) {
            part.centre[i] *= factors[i];
            part.semiAxes[i] *= factors[i];
        }
        scaled.m_parts.push_back(part);
    }
    return scaled;
}

CPhantom CPhantom::Head() {
    CPhantom head;
    // The jaw and nose muscle come first, so the scalp overwrites them where they overlap. After
    // that, each shell (fat, bone, CSF, cortex, white matter) is a slightly smaller ellipsoid
    // carving its tissue out of the one before, leaving a rim a few millimetres thick.
    head.Add({0, -35, -85}, {48, 48, 32}, Tissue::Muscle) // tongue and jaw muscles below the skull
        .Add({0, -98, -45}, {11, 14, 24}, Tissue::Muscle) // nose
        .Add({0, 0, 0}, {78, 98, 105}, Tissue::Fat)       // scalp
        .Add({0, 0, 0}, {73, 93, 100}, Tissue::Bone)      // skull
        .Add({-32, -76, -25}, {17, 17, 15}, Tissue::Fat)  // orbits
        .Add({32, -76, -25}, {17, 17, 15}, Tissue::Fat)
        .Add({-32, -80, -25}, {12, 12, 12}, Tissue::Vitreous) // eyes
        .Add({32, -80, -25}, {12, 12, 12}, Tissue::Vitreous)
        .Add({0, 0, 4}, {68, 87, 92}, Tissue::Csf)        // subarachnoid space
        .Add({0, 0, 5}, {65, 84, 89}, Tissue::GreyMatter) // cortex
        .Add({0, 0, 14}, {53, 70, 68}, Tissue::WhiteMatter)
        .Add({-20, -4, 6}, {8, 13, 10}, Tissue::GreyMatter) // basal ganglia
        .Add({20, -4, 6}, {8, 13, 10}, Tissue::GreyMatter)
        .Add({-9, -2, 20}, {5, 26, 11}, Tissue::Csf) // lateral ventricles
        .Add({9, -2, 20}, {5, 26, 11}, Tissue::Csf)
        .Add({0, 55, -52}, {46, 28, 24}, Tissue::GreyMatter)  // cerebellum
        .Add({0, 55, -50}, {30, 16, 13}, Tissue::WhiteMatter) // its white matter
        .Add({0, 24, -52}, {13, 13, 36}, Tissue::WhiteMatter) // brain stem
        .Add({0, 38, -40}, {4, 6, 6}, Tissue::Csf);           // fourth ventricle
    return head;
}

CPhantom CPhantom::Knee() {
    CPhantom knee;
    // Bone followed by a smaller marrow ellipsoid at the same centre leaves a cortical rim. For
    // the femur shaft, semi-axes 26 and 21 give a 5 mm wall, and the condyles' cartilage is
    // likewise a shell around their bone.
    knee.Add({0, 0, 0}, {62, 62, 220}, Tissue::Fat) // subcutaneous fat
        .Add({0, 2, 0}, {56, 56, 215}, Tissue::Muscle)
        .Add({0, 0, 85}, {26, 26, 110}, Tissue::Bone) // femur shaft
        .Add({0, 0, 85}, {21, 21, 107}, Tissue::Marrow)
        .Add({-19, 4, -8}, {18, 23, 21}, Tissue::Cartilage) // femoral condyles
        .Add({19, 4, -8}, {18, 23, 21}, Tissue::Cartilage)
        .Add({-19, 4, -6}, {16, 21, 19}, Tissue::Bone)
        .Add({19, 4, -6}, {16, 21, 19}, Tissue::Bone)
        .Add({-19, 4, -5}, {13, 18, 16}, Tissue::Marrow)
        .Add({19, 4, -5}, {13, 18, 16}, Tissue::Marrow)
        .Add({0, -2, -34}, {40, 30, 6}, Tissue::Fluid)      // joint space
        .Add({0, 0, -110}, {34, 30, 75}, Tissue::Cartilage) // tibial plateau cartilage
        .Add({0, 0, -112}, {32, 28, 74}, Tissue::Bone)      // tibia
        .Add({0, 0, -112}, {27, 23, 71}, Tissue::Marrow)
        .Add({0, -38, 4}, {19, 8, 21}, Tissue::Cartilage) // patella with its cartilage
        .Add({0, -40, 4}, {17, 6, 19}, Tissue::Bone)
        .Add({0, -40, 4}, {13, 4, 15}, Tissue::Marrow)
        .Add({0, -28, 30}, {22, 4, 14}, Tissue::Fluid); // suprapatellar recess
    return knee;
}

CPhantom CPhantom::CanineHead() {
    // The muzzle is added after scaling, so it keeps its stated size. Because it comes last, it
    // overwrites the scaled head where they overlap, and the fluid inside the muzzle muscle is
    // added after that muscle.
    CPhantom dog = Head().Scaled({0.62, 0.78, 0.55});
    // The muzzle runs forward from below the eyes.
    dog.Add({0, -95, -32}, {24, 48, 22}, Tissue::Muscle).Add({0, -100, -30}, {14, 40, 10}, Tissue::Fluid);
    return dog;
}

SlicePlane SlicePlane::Centred(const Vec3& centre, const Vec3& row, const Vec3& column, double spacing,
                               int rows, int columns) {
    SlicePlane plane;
    plane.rowDirection = row;
    plane.columnDirection = column;
    plane.pixelSpacing = spacing;
    plane.rows = rows;
    plane.columns = columns;
    // firstPixel is the centre of pixel (0, 0), so the plane's centre lies (n − 1)/2 spacings
    // away. With 256 columns at 0.9375 mm, halfColumns = 127.5 × 0.9375 ≈ 119.53 mm. The row
    // direction steps across columns and the column direction steps down rows.
    const double halfColumns = (columns - 1) / 2.0 * spacing;
    const double halfRows = (rows - 1) / 2.0 * spacing;
    for (int i = 0; i < 3; ++i)
        plane.firstPixel[i] = centre[i] - row[i] * halfColumns - column[i] * halfRows;
    return plane;
}

std::vector<std::uint16_t> RenderSlice(const CPhantom& phantom, const SlicePlane& plane,
                                       const Acquisition& acquisition, std::uint32_t seed) {
    // The signal at every pixel corner; a pixel is the mean of its four corners, which
    // smooths the tissue edges like a 2 x 2 sampling at a quarter of its cost.
    const std::size_t cornerColumns = static_cast<std::size_t>(plane.columns) + 1;
    // Holds (rows + 1) × (columns + 1) corner signals in row-major order. Each one is sampled once
    // and shared by up to four pixels.
    std::vector<double> corners(cornerColumns * (static_cast<std::size_t>(plane.rows) + 1));
    for (int r = 0; r <= plane.rows; ++r)
        for (int c = 0; c <= plane.columns; ++c) {
            Vec3 point;
            for (int i = 0; i < 3; ++i)
                point[i] = plane.firstPixel[i] + plane.rowDirection[i] * (c - 0.5) * plane.pixelSpacing +
                           plane.columnDirection[i] * (r - 0.5) * plane.pixelSpacing;
            corners[static_cast<std::size_t>(r) * cornerColumns + c] =
                SpinEchoSignal(phantom.TissueAt(point), acquisition.repetitionTime, acquisition.echoTime);
        }

    // Noise is drawn in row-major pixel order, two values per pixel, so the image depends only on
    // the seed, the plane and the acquisition.
    std::mt19937 generator(seed);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(plane.rows) * plane.columns);
    for (int r = 0; r < plane.rows; ++r)
        for (int c = 0; c < plane.columns; ++c) {
            // Index of the pixel's top-left corner; the other three corners are at +1,
            // +cornerColumns and +cornerColumns + 1.
            const std::size_t top = static_cast<std::size_t>(r) * cornerColumns + c;
            const double signal = (corners[top] + corners[top + 1] + corners[top + cornerColumns] +
                                   corners[top + cornerColumns + 1]) /
                                  4.0;
            // Magnitude of a complex signal with noise on both channels.
            const double real = signal + acquisition.noise * Gaussian(generator);
            const double imaginary = acquisition.noise * Gaussian(generator);
            // Noise on both channels keeps the background above zero. For a signal of 0, the
            // magnitude averages about 1.25 × noise, which is about 23 grey levels at the
            // defaults.
            const double value = std::hypot(real, imaginary) * acquisition.scale;
            // Rounded, then clamped to 0 to 4095 so the value fits 12 bits. White matter at about
            // 0.33 becomes about 984.
            pixels[static_cast<std::size_t>(r) * plane.columns + c] =
                static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 4095L));
        }
    return pixels;
}

} // namespace authoring
