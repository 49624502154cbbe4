#pragma once
// The orders of a series: by slice and by echo. The comparisons are three-way and
// deliberately not strict weak orders (two images whose series dates cannot be
// compared answer "the first stays first" both ways round), so they are only ever
// given to StableOrder below, never to std::sort.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace dcm {
class CDicomImage;
}

enum class SeriesOrderMode { BySlice = 0, ByEcho = 1 };

// (Image_Progr, -1 read as 0) / Number_of_Echos + 1. An image without a number of
// echoes (0) counts as one echo.
int SliceIndexOf(const dcm::CDicomImage& image);

// Negative: `a` comes first; positive: `b` comes first; 0: no preference.
int CompareEchoKey(const dcm::CDicomImage& a, const dcm::CDicomImage& b);
int CompareSeriesDate(const dcm::CDicomImage& a, const dcm::CDicomImage& b);
int CompareSeriesTime(const dcm::CDicomImage& a, const dcm::CDicomImage& b);
int CompareBySlice(const dcm::CDicomImage& a, const dcm::CDicomImage& b);
int CompareByEcho(const dcm::CDicomImage& a, const dcm::CDicomImage& b);
int Compare(SeriesOrderMode mode, const dcm::CDicomImage& a, const dcm::CDicomImage& b);

// A bottom-up merge sort that asks only `compare(left, right)` with `left` from the
// earlier run, and moves `right` ahead only when the answer is positive: entries with
// no preference keep their order, and so do pairs the comparison cannot order.
template <class T, class Compare> void StableOrder(std::vector<T>& items, Compare compare) {
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> scratch;
    scratch.reserve(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        scratch.clear();
        for (std::size_t start = 0; start < n; start += 2 * width) {
            const std::size_t middle = std::min(start + width, n);
            const std::size_t end = std::min(start + 2 * width, n);
            std::size_t left = start;
            std::size_t right = middle;
            while (left < middle && right < end) {
                if (std::invoke(compare, std::as_const(items[left]), std::as_const(items[right])) > 0)
                    scratch.push_back(std::move(items[right++]));
                else
                    scratch.push_back(std::move(items[left++]));
            }
            while (left < middle)
                scratch.push_back(std::move(items[left++]));
            while (right < end)
                scratch.push_back(std::move(items[right++]));
        }
        items.swap(scratch);
    }
}
