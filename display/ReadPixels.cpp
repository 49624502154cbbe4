/*
 * Fills a CImageData from an image's 16-bit pixel words. BitsStoredOf and MaxValueFor choose the
 * buffer's ceiling, and ReadPixels copies row by row, bounded by the words that are present.
 */
#include "display/ReadPixels.h"

#include <algorithm>
#include <optional>
#include <span>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"

namespace {
constexpr std::uint32_t kBitsAllocated = dcm::MakeTag(0x0028, 0x0100);
}

// When Bits Stored cannot be read, the first value of Bits Allocated is used. If that is missing
// or has no value, the result is 16.
int BitsStoredOf(const dcm::CDicomImage& image) {
    try {
        return image.GetBitsStored();
    } catch (const dcm::CDicomException&) {
        const auto* allocated = dynamic_cast<const dcm::CDicomTag_US*>(image.FindTag(kBitsAllocated));
        if (allocated && !allocated->Values().empty())
            return allocated->Values().front();
        return 16;
    }
}

// For example, 8 or 12 bits give 4096, 14 bits give 16383, and 16 or more give 65535.
std::uint16_t MaxValueFor(int bitsStored) {
    if (bitsStored <= 12)
        return 4096;
    if (bitsStored >= 16)
        return 65535;
    return static_cast<std::uint16_t>((1u << bitsStored) - 1);
}

bool ReadPixels(const dcm::CDicomImage& image, CImageData& buffer) {
    const int width = image.GetColumns();
    const int height = image.GetRows();
    buffer.Resize(width, height, MaxValueFor(BitsStoredOf(image)));
    // Zero filling first means a failed read, or rows the data does not cover, leave 0 samples.
    buffer.Fill(0);
    std::optional<std::span<const std::uint16_t>> words;
    try {
        words = image.GetPixelData();
    } catch (const dcm::CDicomException&) {
        return false;
    }
    if (!words)
        return false;
    bool complete = true;
    const std::size_t rowLength = static_cast<std::size_t>(buffer.width());
    for (int r = 0; r < buffer.height(); ++r) {
        const std::size_t first = static_cast<std::size_t>(r) * rowLength;
        // The copy is clamped to the words left. With a width of 512 and 512*100+200 words, row
        // 100 gets 200 samples and later rows get none.
        const std::size_t available = first < words->size() ? std::min(rowLength, words->size() - first) : 0;
        if (available > 0)
            std::copy_n(words->begin() + static_cast<std::ptrdiff_t>(first), available,
                        buffer.Row(r).begin());
        // One short row makes the result false, but the loop still copies every row that has data.
        complete = complete && available == rowLength;
    }
    return complete;
}
