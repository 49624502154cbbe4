#include "pixels/ReadPixels.h"

#include <algorithm>
#include <span>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"

namespace {
constexpr std::uint32_t kBitsAllocated = dcm::MakeTag(0x0028, 0x0100);
}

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
    const std::uint16_t maxValue = MaxValueFor(BitsStoredOf(image));
    buffer.Resize(0, 0, maxValue);
    const auto* element = dynamic_cast<const dcm::CDicomTag_OW*>(image.FindTag(dcm::tags::PixelData));
    if (!element)
        return false;
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::span<const std::uint16_t> words = element->Words();
    if (words.size() < needed)
        return false;
    if (element->Storage())
        return buffer.Share(width, height, maxValue, words.first(needed), element->Storage());
    buffer.Resize(width, height, maxValue);
    std::copy_n(words.begin(), needed, buffer.data().begin());
    return true;
}
