#pragma once
// The grey-level look-up table: stored sample values to 8-bit grey under a window
// (centre, width) and an inversion flag. Whether the image is signed is not kept
// here: every caller passes it (in signed mode index i stands for the value
// i - entryCount / 2). The window is in the units of the modality rescale: a stored
// value v stands for slope x v + intercept.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Rescale Slope and Intercept: stored values to the image's units.
struct CRescale {
    double slope = 1.0;
    double intercept = 0.0;
    bool IsIdentity() const { return slope == 1.0 && intercept == 0.0; }
    double Apply(double stored) const { return stored * slope + intercept; }
    bool operator==(const CRescale&) const = default;
};

class CLut {
public:
    static constexpr int kDefaultCentre = 2048;
    static constexpr int kDefaultWidth = 4096;
    static constexpr int kLevels = 256;

    // 2 to the power Bits Stored, made even. Samples are 16-bit words, so Bits Stored
    // is taken within 0 .. 16: a larger (damaged) value cannot ask for a table of
    // billions of entries.
    static int EntryCountFor(int bitsStored);

    // Centre 2048, width 4096, not inverted, computed at once in unsigned mode.
    explicit CLut(int entryCount);

    int ComputeEntry(int index, int levels, bool isSigned) const;
    // False, changing nothing, for a centre outside -16384 .. 16383, a width outside
    // 1 .. 32767, or (without force) the same centre, width and inversion as now.
    [[nodiscard]] bool SetWindow(int centre, int width, bool inverted, bool isSigned, bool force);

    // Sets the rescale and recomputes the table.
    void SetRescale(const CRescale& rescale, bool isSigned);
    const CRescale& rescale() const { return m_rescale; }

    int centre() const { return m_centre; }
    int width() const { return m_width; }
    int entryCount() const { return m_entryCount; }
    bool inverted() const { return m_inverted; }
    std::span<const std::uint8_t> table() const { return m_table; }

private:
    // The window's lower and upper bound in table indices.
    std::pair<int, int> Bounds(bool isSigned) const;
    int Ramp(int index, int low, int levels) const;
    void Recompute(bool isSigned);
    // The entry of a rescaled value under the window.
    int RescaledEntry(double value, int levels) const;

    int m_centre = kDefaultCentre;
    int m_width = kDefaultWidth;
    int m_entryCount = 0;
    bool m_inverted = false;
    CRescale m_rescale;
    std::vector<std::uint8_t> m_table;
};
