#include "pixels/ReadPixels.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"
#include "dcm/codecs/CFrameDecoder.h"

namespace {
constexpr std::uint32_t kBitsAllocated = dcm::MakeTag(0x0028, 0x0100);

template <class Value, class Read> Value OrDefault(Read read, Value fallback) {
    try {
        return read();
    } catch (const dcm::CDicomException&) {
        return fallback;
    }
}

CStoredBits StoredBitsOf(const dcm::CDicomImage& image, int bitsStored) {
    CStoredBits bits;
    bits.bitsAllocated = OrDefault([&] { return image.GetBitsAllocated(); }, 16);
    bits.bitsStored = bitsStored;
    bits.highBit = OrDefault([&] { return image.GetHighBit(); }, bitsStored - 1);
    bits.isSigned = OrDefault([&] { return image.GetPixelRepresentation(); }, 0) == 1;
    return bits;
}

// Where the stored bits of a sample are and how they become a normal word.
struct CBitLayout {
    int shift = 0;
    std::uint32_t mask = 0xFFFF;
    std::uint32_t sign = 0x8000;
    bool isSigned = false;

    std::uint16_t Normal(std::uint16_t w) const {
        std::uint32_t v = (std::uint32_t{w} >> shift) & mask;
        if (isSigned && (v & sign))
            v |= ~mask;
        return static_cast<std::uint16_t>(v);
    }
};

CBitLayout LayoutOf(const CStoredBits& bits) {
    const int stored = std::clamp(bits.bitsStored, 1, 16);
    // A High Bit that cannot hold Bits Stored bits is ignored.
    const int highBit = bits.highBit >= stored - 1 && bits.highBit < std::min(bits.bitsAllocated, 16)
                            ? bits.highBit
                            : stored - 1;
    CBitLayout layout;
    layout.shift = highBit + 1 - stored;
    layout.mask = (1u << stored) - 1;
    layout.sign = 1u << (stored - 1);
    layout.isSigned = bits.isSigned;
    return layout;
}

// The frame decoded into the buffer, one word per sample.
bool ReadCompressed(const dcm::CDicomImage& image, int frameIndex, int width, int height,
                    std::uint16_t maxValue, const CStoredBits& bits, CImageData& buffer) {
    const auto* decoder = dcm::codecs::FrameDecoderFor(image.GetTransferSyntax());
    if (!decoder)
        return false;
    dcm::codecs::CFrameInfo info;
    info.rows = height;
    info.columns = width;
    info.samplesPerPixel = 1;
    info.bitsAllocated = bits.bitsAllocated;
    info.bitsStored = bits.bitsStored;
    info.pixelRepresentation = bits.isSigned ? 1 : 0;
    info.photometric = image.GetPhotometricInterpretation();
    if (info.FrameSize() == 0)
        return false;
    std::vector<std::uint8_t> scratch;
    std::span<const std::uint8_t> frame;
    try {
        frame = image.GetFrameBytes(static_cast<std::size_t>(frameIndex), scratch);
    } catch (const dcm::CDicomException&) {
        return false;
    }
    std::string failure;
    if (info.BytesPerSample() == 2) {
        // 16-bit samples decode straight into the buffer's words.
        buffer.Resize(width, height, maxValue);
        const auto words = buffer.data();
        const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(words.data()),
                                            words.size_bytes());
        if (!decoder->Decode(frame, info, bytes, failure)) {
            buffer.Resize(0, 0);
            return false;
        }
        NormaliseSamples(words, bits);
        return true;
    }
    std::vector<std::uint8_t> decoded(info.FrameSize());
    if (!decoder->Decode(frame, info, decoded, failure))
        return false;
    buffer.Resize(width, height, maxValue);
    const auto words = buffer.data();
    std::copy(decoded.begin(), decoded.end(), words.begin());
    NormaliseSamples(words, bits);
    return true;
}

} // namespace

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

bool NormaliseSamples(std::span<std::uint16_t> words, const CStoredBits& bits) {
    const CBitLayout layout = LayoutOf(bits);
    // Most frames need no change. They are looked at a block at a time, with no branch
    // per sample and a fixed count per block so that the look vectorises at -O2 (whose
    // cost model takes no loop of unknown length); changes start at the first block that
    // needs one.
    constexpr std::size_t kBlock = 4096;
    const auto unchanged = [&](const std::uint16_t* block, std::size_t count) {
        if (layout.shift == 0 && !layout.isSigned) {
            // The usual layout: unchanged when no word has a bit above the stored ones.
            unsigned any = 0;
            for (std::size_t i = 0; i < count; ++i)
                any |= block[i];
            return (any & ~layout.mask) == 0;
        }
        unsigned differs = 0;
        for (std::size_t i = 0; i < count; ++i)
            differs |= static_cast<unsigned>(layout.Normal(block[i]) ^ block[i]);
        return differs == 0;
    };
    std::size_t from = 0;
    while (from + kBlock <= words.size() && unchanged(words.data() + from, kBlock))
        from += kBlock;
    if (from + kBlock > words.size() && unchanged(words.data() + from, words.size() - from))
        return false;
    std::transform(words.begin() + static_cast<std::ptrdiff_t>(from), words.end(),
                   words.begin() + static_cast<std::ptrdiff_t>(from),
                   [&](std::uint16_t w) { return layout.Normal(w); });
    return true;
}

bool ReadPixels(const dcm::CDicomImage& image, CImageData& buffer, int frame) {
    const int width = image.GetColumns();
    const int height = image.GetRows();
    const int bitsStored = BitsStoredOf(image);
    const std::uint16_t maxValue = MaxValueFor(bitsStored);
    buffer.Resize(0, 0, maxValue);
    const dcm::CDicomTag* pixelData = image.FindTag(dcm::tags::PixelData);
    if (!pixelData)
        return false;
    const CStoredBits bits = StoredBitsOf(image, bitsStored);
    // Grey only: one sample per pixel, in 8 or 16 bits.
    if (OrDefault([&] { return image.GetSamplesPerPixel(); }, 1) != 1 || IsColourImage(image) ||
        (bits.bitsAllocated != 8 && bits.bitsAllocated != 16))
        return false;
    if (frame < 0 || frame >= image.GetNumberOfFrames())
        return false;
    if (image.GetEncapsulatedPixelData())
        return ReadCompressed(image, frame, width, height, maxValue, bits, buffer);

    // The frames follow each other, each Columns x Rows samples.
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t first = needed * static_cast<std::size_t>(frame);
    const auto* words = dynamic_cast<const dcm::CDicomTag_OW*>(pixelData);
    const auto* bytes = dynamic_cast<const dcm::CDicomTag_OB*>(pixelData);
    if (bits.bitsAllocated == 8) {
        // Bytes in file order; in words (implicit VR) two samples a word, the first in
        // the low byte.
        const std::size_t available = words ? words->Words().size() * 2 : bytes ? bytes->Bytes().size() : 0;
        if (available < first + needed)
            return false;
        buffer.Resize(width, height, maxValue);
        const auto out = buffer.data();
        for (std::size_t i = 0; i < needed; ++i) {
            const std::size_t at = first + i;
            out[i] = words ? static_cast<std::uint16_t>((words->Words()[at / 2] >> (8 * (at % 2))) & 0xFF)
                           : bytes->Bytes()[at];
        }
        NormaliseSamples(out, bits);
        return true;
    }
    if (!words)
        return false;
    if (words->Words().size() < first + needed)
        return false;
    const std::span<const std::uint16_t> samples = words->Words().subspan(first, needed);
    // Words that need no change are shared, the others copied once. Signed words whose
    // stored bits are at the bottom count as unchanged: the sample format reads those
    // bits only, whatever the bits above them hold.
    const CBitLayout layout = LayoutOf(bits);
    const bool clean =
        layout.shift == 0 &&
        (bits.isSigned || std::all_of(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(needed),
                                      [&](std::uint16_t w) { return w <= layout.mask; }));
    if (clean && words->Storage())
        return buffer.Share(width, height, maxValue, samples.first(needed), words->Storage());
    buffer.Resize(width, height, maxValue);
    std::copy_n(samples.begin(), needed, buffer.data().begin());
    NormaliseSamples(buffer.data(), bits);
    return true;
}

CFramePixels ReadFramePixels(const dcm::CDicomImage& image, int frame) {
    CFramePixels pixels;
    try {
        pixels.read = IsColourImage(image) ? ReadColourPixels(image, pixels.colour, frame)
                                           : ReadPixels(image, pixels.grey, frame);
    } catch (const dcm::CDicomException&) {
        pixels.read = false;
    }
    return pixels;
}

void PrepareConcurrentReads(const dcm::CDicomImage& image) {
    const auto quietly = [](auto read) {
        try {
            (void)read();
        } catch (const dcm::CDicomException&) {
        }
    };
    quietly([&] { return image.GetRows(); });
    quietly([&] { return image.GetColumns(); });
    quietly([&] { return image.GetBitsStored(); });
    quietly([&] { return image.GetBitsAllocated(); });
    quietly([&] { return image.GetHighBit(); });
    quietly([&] { return image.GetPixelRepresentation(); });
    quietly([&] { return image.GetSamplesPerPixel(); });
    quietly([&] { return image.GetPhotometricInterpretation(); });
    quietly([&] { return image.GetNumberOfFrames(); });
    quietly([&] { return image.GetPixelData(); });
    if (image.GetEncapsulatedPixelData())
        quietly([&] { return image.GetFrames().size(); });
}
