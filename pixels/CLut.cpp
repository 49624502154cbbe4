#include "pixels/CLut.h"

#include <algorithm>

int CLut::EntryCountFor(int bitsStored) {
    const int count = 1 << std::clamp(bitsStored, 0, 16);
    return count % 2 == 0 ? count : count + 1;
}

CLut::CLut(int entryCount) : m_entryCount(std::max(entryCount, 0)) {
    m_table.resize(static_cast<std::size_t>(m_entryCount));
    Recompute(false);
}

std::pair<int, int> CLut::Bounds(bool isSigned) const {
    const int half = m_width / 2;
    int low = m_centre - half;
    int high = m_centre + half;
    if (isSigned) {
        // The bounds move into index space. They are not wrapped to 16 bits: a wide
        // window whose lower bound lies below the smallest value would otherwise wrap
        // to a huge index and turn the whole table black.
        low += m_entryCount / 2;
        high += m_entryCount / 2;
    }
    return {low, high};
}

int CLut::Ramp(int index, int low, int levels) const {
    const int top = levels - 1;
    const double ramp = static_cast<double>(top) / static_cast<double>(m_width - 1) * (index - low);
    const int v = std::clamp(static_cast<int>(ramp), 0, top);
    return m_inverted ? top - v : v;
}

int CLut::RescaledEntry(double value, int levels) const {
    const int half = m_width / 2;
    const double low = m_centre - half;
    const double high = m_centre + half;
    const int top = levels - 1;
    if (value <= low)
        return m_inverted ? top : 0;
    if (value >= high)
        return m_inverted ? 0 : top;
    const double ramp = static_cast<double>(top) / static_cast<double>(m_width - 1) * (value - low);
    const int v = std::clamp(static_cast<int>(ramp), 0, top);
    return m_inverted ? top - v : v;
}

int CLut::ComputeEntry(int index, int levels, bool isSigned) const {
    if (!m_rescale.IsIdentity())
        return RescaledEntry(m_rescale.Apply(isSigned ? index - m_entryCount / 2 : index), levels);
    const auto [low, high] = Bounds(isSigned);
    const int top = levels - 1;
    if (index <= low)
        return m_inverted ? top : 0;
    if (index >= high)
        return m_inverted ? 0 : top;
    return Ramp(index, low, levels);
}

bool CLut::SetWindow(int centre, int width, bool inverted, bool isSigned, bool force) {
    if (centre < -16384 || centre > 16383 || width < 1 || width > 32767)
        return false;
    if (!force && centre == m_centre && width == m_width && inverted == m_inverted)
        return false;
    m_centre = centre;
    m_width = width;
    m_inverted = inverted;
    Recompute(isSigned);
    return true;
}

// The same entries as ComputeEntry, with the flat parts outside the window filled in
// one go: a 16-bit table has 65536 entries and is recomputed on every window change.
void CLut::SetRescale(const CRescale& rescale, bool isSigned) {
    m_rescale = rescale;
    Recompute(isSigned);
}

void CLut::Recompute(bool isSigned) {
    if (!m_rescale.IsIdentity()) {
        const int offset = isSigned ? m_entryCount / 2 : 0;
        for (int i = 0; i < m_entryCount; ++i)
            m_table[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(RescaledEntry(m_rescale.Apply(i - offset), kLevels));
        return;
    }
    const auto [low, high] = Bounds(isSigned);
    const std::uint8_t below = m_inverted ? 255 : 0;
    const std::uint8_t above = m_inverted ? 0 : 255;
    const int lowEnd = std::clamp(low + 1, 0, m_entryCount);      // entries 0 .. low
    const int highStart = std::clamp(high, lowEnd, m_entryCount); // entries high ..
    std::fill(m_table.begin(), m_table.begin() + lowEnd, below);
    for (int i = lowEnd; i < highStart; ++i)
        m_table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Ramp(i, low, kLevels));
    std::fill(m_table.begin() + highStart, m_table.end(), above);
}
