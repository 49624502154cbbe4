/*
 * Caches cubic resampling weight tables in a fixed ring of entries keyed by exact step and output
 * count, evicting the least recently stamped entry on a miss. Get looks for a match, otherwise
 * picks a victim, resizes its table and fills it with ComputeTable. Tables and the scratch row are
 * owned by the cache, and each returned reference stays valid only until a later call reuses that
 * entry.
 */
#include "pixels/CubicWeightCache.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace {
// Below this the fraction counts as 0 (or 1): float epsilon.
constexpr float kEpsilon = 1.192092896e-7f;

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

// An empty clock is replaced by the system clock, so m_clock can always be called.
CubicWeightCache::CubicWeightCache(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SystemSeconds)) {}

const std::vector<CubicTap>& CubicWeightCache::Get(float step, int length) {
    const std::int64_t now = m_clock();
    for (Entry& entry : m_entries) {
        if (entry.length == length && entry.step == step) {
            entry.stamp = now;
            ++m_hits;
            return entry.table;
        }
    }
    // Strict less-than keeps the first entry on ties, so unused entries fill in order from index
    // 0.
    Entry* oldest = &m_entries[0];
    for (Entry& entry : m_entries)
        if (entry.stamp < oldest->stamp)
            oldest = &entry;
    // ComputeTable rewrites every element, so a table of the right length is reused without
    // clearing.
    if (oldest->length != length)
        oldest->table.resize(static_cast<std::size_t>(length));
    oldest->step = step;
    oldest->length = length;
    oldest->stamp = now;
    ComputeTable(step, oldest->table);
    ++m_computations;
    return oldest->table;
}

// The row only grows, so it may be longer than asked.
std::vector<float>& CubicWeightCache::Scratch(std::size_t size) {
    if (m_scratch.size() < size)
        m_scratch.resize(size);
    return m_scratch;
}

double CubicWeightCache::Kernel(double d) {
    if (d > 0.0 && d < 1.0)
        return 1.4 * d * d * d - 2.4 * d * d + 1.0;
    if (d > 1.0 && d < 2.0)
        return -0.6 * d * d * d + 3.0 * d * d - 4.8 * d + 2.4;
    return 0.0;
}

void CubicWeightCache::ComputeTable(float step, std::vector<CubicTap>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const float position = static_cast<float>(i) * step;
        const float whole = std::trunc(position);
        const float t = position - whole;
        CubicTap& tap = table[i];
        tap.offset = static_cast<std::int32_t>(whole);
        tap.direct = false;
        if (std::fabs(t) < kEpsilon) {
            tap.weight = {0.0f, 1.0f, 0.0f, 0.0f};
            tap.direct = true;
        } else if (std::fabs(1.0f - t) < kEpsilon) {
            tap.weight = {0.0f, 0.0f, 1.0f, 0.0f};
        } else {
            // Evaluated in double: the polynomials cancel heavily near the ends.
            const double f = t;
            // Example: step 0.5, i = 3 gives position 1.5, offset 1, t 0.5, weights -0.075, 0.575,
            // 0.575, -0.075, which sum to 1.
            tap.weight = {static_cast<float>(Kernel(f + 1.0)), static_cast<float>(Kernel(f)),
                          static_cast<float>(Kernel(1.0 - f)), static_cast<float>(Kernel(2.0 - f))};
        }
    }
}
