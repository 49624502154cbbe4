// The pixel format attributes of the image object and the frames of compressed pixel data.

#include <cstring>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/ImageCache.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

// Each constant packs a group and an element number with MakeTag; FindTag looks elements up by
// these packed keys.
constexpr std::uint32_t kSamplesPerPixel = MakeTag(0x0028, 0x0002),
                        kPhotometricInterpretation = MakeTag(0x0028, 0x0004),
                        kNumberOfFrames = MakeTag(0x0028, 0x0008), kBitsAllocated = MakeTag(0x0028, 0x0100),
                        kHighBit = MakeTag(0x0028, 0x0102);

// The first value of the element at `tag`, or none when the element is absent, is of another class
// than Class, or holds no values; Class must provide a Value type and a Values() container.
template <class Class>
std::optional<typename Class::Value> FirstOf(const CDicomTagStream& ds, std::uint32_t tag) {
    const auto* e = dynamic_cast<const Class*>(ds.FindTag(tag));
    if (!e || e->Values().empty())
        return std::nullopt;
    return e->Values().front();
}

// The 64-bit little-endian values of an extended offset table element, kept as bytes.
std::vector<std::uint64_t> QWordsOf(const CDicomTag* e) {
    const auto* bytes = dynamic_cast<const CDicomByteTag*>(e);
    std::vector<std::uint64_t> values;
    // An absent element, or one that is not a byte element, gives an empty table.
    if (!bytes)
        return values;
    const auto b = bytes->Bytes();
    // A length that is not a whole number of 8-byte values throws rather than dropping the tail.
    if (b.size() % 8 != 0)
        throw CDicomException(msg::kBadOffsetTable);
    values.resize(b.size() / 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t v = 0;
        for (int k = 7; k >= 0; --k)
            v = (v << 8) | b[8 * i + static_cast<std::size_t>(k)];
        values[i] = v;
    }
    return values;
}

} // namespace

int CDicomImage::GetBitsAllocated() const {
    return Once(m_cache->bitsAllocated, [&] {
        const auto v = FirstOf<CDicomTag_US>(*this, kBitsAllocated);
        // Unlike the other attributes read here, bits allocated has no default: an image without
        // it throws.
        if (!v)
            throw CDicomException("image with no BITS_ALLOCATED tag");
        return int{*v};
    });
}

int CDicomImage::GetHighBit() const {
    return Once(m_cache->highBit, [&] {
        if (const auto v = FirstOf<CDicomTag_US>(*this, kHighBit))
            return int{*v};
        // Without a high bit element the value follows from bits stored: 12 bits stored gives 11.
        return GetBitsStored() - 1;
    });
}

int CDicomImage::GetSamplesPerPixel() const {
    return Once(m_cache->samplesPerPixel,
                [&] { return int{FirstOf<CDicomTag_US>(*this, kSamplesPerPixel).value_or(1)}; });
}

std::string CDicomImage::GetPhotometricInterpretation() const {
    return Once(m_cache->photometricInterpretation, [&] {
        return FirstOf<CDicomTag_CS>(*this, kPhotometricInterpretation).value_or("MONOCHROME2");
    });
}

int CDicomImage::GetNumberOfFrames() const {
    return Once(m_cache->numberOfFrames, [&] {
        const auto v = FirstOf<CDicomTag_IS>(*this, kNumberOfFrames);
        // A missing, empty, zero or negative frame count counts as one frame.
        return v && *v > 0 ? static_cast<int>(*v) : 1;
    });
}

std::string CDicomImage::GetTransferSyntax() const {
    // An empty string when the data holds no transfer syntax UID.
    return FirstOf<CDicomTag_UI>(*this, tags::TransferSyntaxUID).value_or("");
}

const CDicomEncapsulatedTag* CDicomImage::GetEncapsulatedPixelData() const {
    // Null when there is no pixel data or when it had a defined length, since the factory builds
    // this class only for pixel data of undefined length.
    return dynamic_cast<const CDicomEncapsulatedTag*>(FindTag(tags::PixelData));
}

const std::vector<CFrameRanges>& CDicomImage::GetFrames() const {
    // The split is computed on the first call and stored in the cache; later calls return the
    // stored vector.
    if (!m_cache->frames) {
        const auto* pixels = GetEncapsulatedPixelData();
        if (!pixels)
            throw CDicomException("image with no encapsulated PIXEL_DATA tag");
        // Both tables are optional and read empty when absent; one whose size is not a multiple of
        // 8 throws.
        const auto offsets = QWordsOf(FindTag(tags::ExtendedOffsetTable));
        const auto lengths = QWordsOf(FindTag(tags::ExtendedOffsetTableLengths));
        m_cache->frames = SplitFrames(pixels->Bytes(), pixels->Items(), offsets, lengths,
                                      static_cast<std::size_t>(GetNumberOfFrames()));
    }
    return *m_cache->frames;
}

std::span<const std::uint8_t> CDicomImage::GetFrameBytes(std::size_t index,
                                                         std::vector<std::uint8_t>& scratch) const {
    const auto& frames = GetFrames();
    // An index past the last frame throws instead of reading out of range.
    if (index >= frames.size())
        throw CDicomException(msg::kFramesNotFound);
    return FrameBytes(GetEncapsulatedPixelData()->Bytes(), frames[index], scratch);
}

} // namespace dcm
