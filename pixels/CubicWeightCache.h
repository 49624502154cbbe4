#pragma once
// Weight tables of the cubic resampler, kept for reuse. A table depends only on the
// step between output samples and on the number of outputs: it holds, per output, the
// whole-sample offset from the start of the pass and the four kernel weights. Where
// the pass starts and how long its source is are applied when the table is used, so
// panning (which only moves the start) and browsing images of one size at a steady
// zoom find their tables here.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct CubicTap {
    std::int32_t offset = 0; // trunc(i x step)
    // The four kernel weights. They sum to one; the resampler applies them as the second
    // tap plus weighted differences to it, so a flat area keeps its value exactly.
    std::array<float, 4> weight{};
    // The fraction was 0: the output is the sample at the offset itself.
    bool direct = false;
};

class CubicWeightCache {
public:
    static constexpr int kEntries = 10;
    using Clock = std::function<std::int64_t()>;

    // The clock answers seconds; by default the system clock.
    explicit CubicWeightCache(Clock clock = {});

    // The table for `length` outputs spaced `step` source samples apart. A hit refreshes
    // the entry's time stamp; a miss recomputes the entry with the oldest stamp (the
    // lowest-numbered on ties, unused entries counting as stamp 0).
    const std::vector<CubicTap>& Get(float step, int length);

    std::uint64_t Computations() const { return m_computations; }
    std::uint64_t Hits() const { return m_hits; }

    // Scratch rows for the resampler, kept so that a repaint allocates nothing.
    std::vector<float>& Scratch(std::size_t size);

    // The cubic convolution kernel with a = -0.6.
    static double Kernel(double distance);
    static void ComputeTable(float step, std::vector<CubicTap>& table);

private:
    struct Entry {
        float step = 0.0f;
        int length = -1; // -1: never used
        std::int64_t stamp = 0;
        std::vector<CubicTap> table;
    };

    Clock m_clock;
    std::array<Entry, kEntries> m_entries;
    std::vector<float> m_scratch;
    std::uint64_t m_computations = 0;
    std::uint64_t m_hits = 0;
};
