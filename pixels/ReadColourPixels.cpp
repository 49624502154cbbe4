// Colour frames read into three planes: red, green and blue.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"
#include "dcm/codecs/CFrameDecoder.h"
#include "pixels/ReadPixels.h"

namespace {

// The green and blue descriptors and tables follow the red ones by one tag number, which
// ReadPalette reaches by adding the channel index 0, 1 or 2.
constexpr std::uint32_t kPlanarConfiguration = dcm::MakeTag(0x0028, 0x0006);
constexpr std::uint32_t kRedDescriptor = dcm::MakeTag(0x0028, 0x1101);
constexpr std::uint32_t kRedData = dcm::MakeTag(0x0028, 0x1201);

// Turns a failed attribute read into the given fallback, and lets any other exception through.
template <class Value, class Read> Value OrDefault(Read read, Value fallback) {
    try {
        return read();
    } catch (const dcm::CDicomException&) {
        return fallback;
    }
}

// The first values of a US, SS or OW element as unsigned 16-bit numbers (the palette
// descriptors are US or SS by the sign of the samples; implicit files may give OW).
std::vector<std::uint16_t> WordsOf(const dcm::CDicomTag* tag) {
    // A US or SS element is read first. Otherwise an OW element is used, then raw bytes, and
    // anything else gives an empty list, which callers treat as too short.
    if (const auto* us = dynamic_cast<const dcm::CDicomTag_US*>(tag))
        return {us->Values().begin(), us->Values().end()};
    if (const auto* ss = dynamic_cast<const dcm::CDicomTag_SS*>(tag)) {
        std::vector<std::uint16_t> words;
        for (const std::int16_t v : ss->Values())
            words.push_back(static_cast<std::uint16_t>(v));
        return words;
    }
    if (const auto* ow = dynamic_cast<const dcm::CDicomTag_OW*>(tag))
        return {ow->Words().begin(), ow->Words().end()};
    // Bytes pair up little-endian, low byte first. An odd last byte is dropped.
    if (const auto* ob = dynamic_cast<const dcm::CDicomByteTag*>(tag)) {
        std::vector<std::uint16_t> words;
        const auto bytes = ob->Bytes();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            words.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return words;
    }
    return {};
}

// One palette table expanded to `count` 8-bit entries.
struct CPalette {
    int count = 0;
    int first = 0;
    std::array<std::vector<std::uint8_t>, 3> entries;
};

// Fails on a descriptor with fewer than three values, on channels whose counts differ, or on a
// table shorter than its count. The bit depth and first mapped value come from the red descriptor
// only.
bool ReadPalette(const dcm::CDicomImage& image, bool isSigned, CPalette& palette) {
    std::array<std::vector<std::uint16_t>, 3> tables;
    int bits = 0;
    for (std::uint32_t c = 0; c < 3; ++c) {
        const auto descriptor = WordsOf(image.FindTag(kRedDescriptor + c));
        if (descriptor.size() < 3)
            return false;
        // A count of 0 stands for 65536 entries.
        const int count = descriptor[0] == 0 ? 65536 : descriptor[0];
        if (c == 0) {
            palette.count = count;
            // The first mapped value is read as signed when the pixels are signed, so that signed
            // samples below zero can index the table.
            palette.first = isSigned ? static_cast<std::int16_t>(descriptor[1]) : descriptor[1];
            bits = descriptor[2];
        } else if (count != palette.count) {
            return false;
        }
        const dcm::CDicomTag* data = image.FindTag(kRedData + c);
        const auto* bytes = dynamic_cast<const dcm::CDicomByteTag*>(data);
        auto& table = tables[c];
        if (bits == 8 && bytes && bytes->Bytes().size() >= static_cast<std::size_t>(count)) {
            table.assign(bytes->Bytes().begin(), bytes->Bytes().begin() + count);
        } else {
            auto words = WordsOf(data);
            // 8-bit entries packed two to a word: the first entry in the low byte.
            if (bits == 8 && words.size() * 2 >= static_cast<std::size_t>(count) &&
                words.size() < static_cast<std::size_t>(count)) {
                for (int i = 0; i < count; ++i)
                    table.push_back(static_cast<std::uint16_t>(
                        (words[static_cast<std::size_t>(i / 2)] >> (8 * (i % 2))) & 0xFF));
            } else {
                if (words.size() < static_cast<std::size_t>(count))
                    return false;
                words.resize(static_cast<std::size_t>(count));
                table = std::move(words);
            }
        }
    }
    // 16-bit entries are brought to 8 bits; some writers declare 16 bits and store
    // values of 8, which are kept as they are.
    std::uint16_t largest = 0;
    for (const auto& table : tables)
        for (const std::uint16_t v : table)
            largest = std::max(largest, v);
    // Example: 16-bit tables reaching 65535 shift by 8, so 0xFF00 becomes 255, while tables whose
    // largest value is 200 keep their values unshifted.
    const int shift = bits > 8 && largest > 255 ? 8 : 0;
    for (std::size_t c = 0; c < 3; ++c) {
        palette.entries[c].resize(tables[c].size());
        std::transform(tables[c].begin(), tables[c].end(), palette.entries[c].begin(),
                       [&](std::uint16_t v) { return static_cast<std::uint8_t>(std::min(v >> shift, 255)); });
    }
    return true;
}

// The samples of one frame as stored (or as decoded), widened to words.
bool FrameSamples(const dcm::CDicomImage& image, int frame, const dcm::codecs::CFrameInfo& info,
                  std::size_t count, std::vector<std::uint16_t>& out) {
    const dcm::CDicomTag* pixelData = image.FindTag(dcm::tags::PixelData);
    if (!pixelData)
        return false;
    // Compressed frames are decoded whole, and `count` is not used. The output size comes from the
    // frame info instead.
    if (image.GetEncapsulatedPixelData()) {
        const auto* decoder = dcm::codecs::FrameDecoderFor(image.GetTransferSyntax());
        if (!decoder || info.FrameSize() == 0)
            return false;
        std::vector<std::uint8_t> scratch;
        std::span<const std::uint8_t> bytes;
        try {
            bytes = image.GetFrameBytes(static_cast<std::size_t>(frame), scratch);
        } catch (const dcm::CDicomException&) {
            return false;
        }
        std::vector<std::uint8_t> decoded(info.FrameSize());
        std::string failure;
        if (!decoder->Decode(bytes, info, decoded, failure))
            return false;
        out.resize(info.SampleCount());
        // One-byte samples are widened one by one, and two-byte samples are copied as the decoder
        // wrote them.
        if (info.BytesPerSample() == 1)
            std::copy(decoded.begin(), decoded.end(), out.begin());
        else
            std::memcpy(out.data(), decoded.data(), decoded.size());
        return true;
    }
    const auto* words = dynamic_cast<const dcm::CDicomTag_OW*>(pixelData);
    const auto* bytes = dynamic_cast<const dcm::CDicomTag_OB*>(pixelData);
    // Stored frames lie one after another, `count` samples each, so frame n starts at n x count.
    const std::size_t first = count * static_cast<std::size_t>(frame);
    if (info.bitsAllocated == 8) {
        const std::size_t available = words ? words->Words().size() * 2 : bytes ? bytes->Bytes().size() : 0;
        if (available < first + count)
            return false;
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = first + i;
            // In an OW element two 8-bit samples share a word, the even-numbered one in the low
            // byte.
            out[i] = words ? static_cast<std::uint16_t>((words->Words()[at / 2] >> (8 * (at % 2))) & 0xFF)
                           : bytes->Bytes()[at];
        }
        return true;
    }
    // 16-bit samples in an OB element (some writers do so) are little-endian words.
    if (bytes && !words) {
        const auto b = bytes->Bytes();
        if (b.size() < 2 * (first + count))
            return false;
        out.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint16_t>(b[2 * (first + i)] | (b[2 * (first + i) + 1] << 8));
        return true;
    }
    // Anything else needs an OW element holding the whole frame.
    if (!words || words->Words().size() < first + count)
        return false;
    out.assign(words->Words().begin() + static_cast<std::ptrdiff_t>(first),
               words->Words().begin() + static_cast<std::ptrdiff_t>(first + count));
    return true;
}

// Full-range YCbCr to RGB, for samples of `bits` bits.
std::array<int, 3> RgbOf(int y, int cb, int cr, int bits) {
    // Half the range is the chroma zero point. Example: at 8 bits half is 128, so y 100, cb 128,
    // cr 200 gives red lround(100 + 1.402 x 72) = 201, green 50 and blue 100.
    const double half = static_cast<double>(1 << (bits - 1));
    const int top = (1 << bits) - 1;
    const auto clamp = [&](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, top); };
    return {clamp(y + 1.402 * (cr - half)), clamp(y - 0.344136 * (cb - half) - 0.714136 * (cr - half)),
            clamp(y + 1.772 * (cb - half))};
}

} // namespace

// When the photometric interpretation cannot be read, the image counts as grey.
bool IsColourImage(const dcm::CDicomImage& image) {
    const std::string photometric =
        OrDefault([&] { return image.GetPhotometricInterpretation(); }, std::string("MONOCHROME2"));
    return photometric == "RGB" || photometric.starts_with("YBR") || photometric == "PALETTE COLOR";
}

// The planes are emptied first, so every false return leaves three empty planes.
bool ReadColourPixels(const dcm::CDicomImage& image, std::array<CImageData, 3>& rgb, int frame) {
    const int width = image.GetColumns();
    const int height = image.GetRows();
    for (auto& plane : rgb)
        plane.Resize(0, 0);
    const std::string photometric = image.GetPhotometricInterpretation();
    const bool palette = photometric == "PALETTE COLOR";
    const int spp = OrDefault([&] { return image.GetSamplesPerPixel(); }, palette ? 1 : 3);
    CStoredBits bits;
    bits.bitsAllocated = OrDefault([&] { return image.GetBitsAllocated(); }, 8);
    bits.bitsStored = BitsStoredOf(image);
    bits.highBit = OrDefault([&] { return image.GetHighBit(); }, bits.bitsStored - 1);
    bits.isSigned = OrDefault([&] { return image.GetPixelRepresentation(); }, 0) == 1;
    // Palette images need one sample per pixel, and the others need three. Depth must be 8 or 16
    // bits, the frame must exist, and both sides must be positive.
    if ((palette ? spp != 1 : spp != 3) || (bits.bitsAllocated != 8 && bits.bitsAllocated != 16) ||
        frame < 0 || frame >= image.GetNumberOfFrames() || width <= 0 || height <= 0)
        return false;

    const bool compressed = image.GetEncapsulatedPixelData() != nullptr;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Uncompressed YBR_FULL_422 keeps two luminance samples and one pair of
    // chrominance samples per two pixels of a row.
    const bool pairs = photometric == "YBR_FULL_422" && !compressed;
    // Example: 4 x 2 pixels need 8 samples as palette indices, 16 as uncompressed 4:2:2 pairs and
    // 24 otherwise.
    const std::size_t count = palette ? pixels : pairs ? 2 * pixels : 3 * pixels;

    dcm::codecs::CFrameInfo info;
    info.rows = height;
    info.columns = width;
    info.samplesPerPixel = spp;
    info.bitsAllocated = bits.bitsAllocated;
    info.bitsStored = bits.bitsStored;
    info.pixelRepresentation = bits.isSigned ? 1 : 0;
    info.photometric = photometric;
    std::vector<std::uint16_t> samples;
    if (!FrameSamples(image, frame, info, count, samples))
        return false;
    // Samples are normalised before the palette lookup, so signed indices arrive sign-extended.
    NormaliseSamples(samples, bits);

    CPalette table;
    if (palette && !ReadPalette(image, bits.isSigned, table))
        return false;

    // The JPEG decoder converts YBR to RGB itself, and JPEG 2000 codestreams carry their
    // colour transform; what the other decoders give is as the data set describes it.
    const auto* decoder = compressed ? dcm::codecs::FrameDecoderFor(image.GetTransferSyntax()) : nullptr;
    // For these two decoders the output is used as RGB even when the photometric interpretation
    // names YBR.
    const bool decodedAsRgb =
        decoder == &dcm::codecs::JpegDecoder() || decoder == &dcm::codecs::Jpeg2000Decoder();
    const bool ybr = photometric.starts_with("YBR") && !decodedAsRgb;
    // Decoded frames are always interleaved; stored ones as Planar Configuration says.
    bool planar = false;
    // Planar configuration 1 means all red samples, then all green, then all blue.
    if (!compressed && !pairs) {
        const auto* config = dynamic_cast<const dcm::CDicomTag_US*>(image.FindTag(kPlanarConfiguration));
        planar = config && !config->Values().empty() && config->Values().front() == 1;
    }

    // Palette entries are already 8 bits, whatever the stored depth of the indices.
    const int sampleBits = palette ? 8 : std::clamp(bits.bitsStored, 1, 16);
    // A screen shows 8 bits a channel: deeper samples keep their top 8 bits, so that
    // every colour image is windowed in the same 0 .. 255 range.
    const int drop = std::max(sampleBits - 8, 0);
    const std::uint16_t maxValue = MaxValueFor(sampleBits - drop);
    for (auto& plane : rgb)
        plane.Resize(width, height, maxValue);
    std::array<std::uint16_t*, 3> out{rgb[0].data().data(), rgb[1].data().data(), rgb[2].data().data()};
    for (std::size_t p = 0; p < pixels; ++p) {
        std::array<int, 3> v{};
        if (palette) {
            const int stored = bits.isSigned ? static_cast<std::int16_t>(samples[p]) : samples[p];
            // Example: with a first mapped value of 100 and 256 entries, a stored 50 takes entry 0
            // and a stored 400 takes entry 255.
            const int index = std::clamp(stored - table.first, 0, table.count - 1);
            for (std::size_t c = 0; c < 3; ++c)
                v[c] = table.entries[c][static_cast<std::size_t>(index)];
        } else if (pairs) {
            // Each group of four samples holds Y of the even pixel, Y of the odd pixel, then the
            // shared Cb and Cr. Example: p = 5 gives group 8, so it reads samples 9, 10 and 11.
            const std::size_t group = 4 * (p / 2);
            v = {samples[group + p % 2], samples[group + 2], samples[group + 3]};
        } else {
            for (std::size_t c = 0; c < 3; ++c)
                v[c] = planar ? samples[c * pixels + p] : samples[3 * p + c];
        }
        // Uncompressed pairs are converted too, since `pairs` already excludes compressed frames.
        if (ybr || pairs)
            v = RgbOf(v[0], v[1], v[2], sampleBits);
        // The conversion works at the full sample depth, and the top 8 bits are kept only
        // afterwards.
        for (std::size_t c = 0; c < 3; ++c)
            out[c][p] = static_cast<std::uint16_t>(v[c] >> drop);
    }
    return true;
}
