#pragma once
// Decoders of compressed frames: bytes of one codestream in, samples out. Each wraps
// one codec library (RLE is decoded here); the toolkit finds the frame, these only
// decode it. Sign and bit depth come from the data set: a codestream only has to
// describe the same number of rows, columns and samples, and one that describes
// another image is an error, never a write outside the output.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace dcm::codecs {

// No frame of a viewer's image is larger; a description beyond it is damage.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{256} << 20;

// What the data set says about a frame.
struct CFrameInfo {
    int rows = 0;
    int columns = 0;
    int samplesPerPixel = 1;
    int bitsAllocated = 16;
    int bitsStored = 16;
    int pixelRepresentation = 0;
    std::string photometric = "MONOCHROME2";

    bool operator==(const CFrameInfo&) const = default;

    // 1 for Bits Allocated 8, 2 for 16; 0 for any other (not decoded).
    std::size_t BytesPerSample() const { return bitsAllocated == 8 ? 1 : bitsAllocated == 16 ? 2 : 0; }
    std::size_t SampleCount() const {
        if (rows <= 0 || columns <= 0 || samplesPerPixel <= 0 || rows > 65535 || columns > 65535 ||
            samplesPerPixel > 4)
            return 0;
        return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) *
               static_cast<std::size_t>(samplesPerPixel);
    }
    // The bytes of the decoded frame, 0 when the description is unusable.
    std::size_t FrameSize() const {
        const std::size_t size = SampleCount() * BytesPerSample();
        if (size > kMaxFrameBytes || bitsStored < 1 || bitsStored > bitsAllocated)
            return 0;
        return size;
    }
};

class CFrameDecoder {
public:
    virtual ~CFrameDecoder() = default;

    // Decodes `frame` into `out`, which holds exactly info.FrameSize() bytes: samples of
    // one byte, or 16-bit words in the machine's order, the samples of a pixel together.
    // Values are the codestream's bits as they are (no masking, no sign extension).
    // False, with `failure` set, for a damaged codestream or one of another image;
    // `out` may then hold anything.
    [[nodiscard]] virtual bool Decode(std::span<const std::uint8_t> frame, const CFrameInfo& info,
                                      std::span<std::uint8_t> out, std::string& failure) const = 0;
};

// The decoder of a transfer syntax; null for an uncompressed or unsupported one.
const CFrameDecoder* FrameDecoderFor(std::string_view transferSyntax);

// The decoders themselves, for tests and fuzz targets. JPEG, JPEG-LS and JPEG 2000 live
// in a module of their own with the codec libraries, loaded when the first frame is
// decoded, so that a program that never meets one does not pay for loading them; when
// the module cannot be loaded, Decode fails and says why.
const CFrameDecoder& JpegDecoder();
const CFrameDecoder& JpegLsDecoder();
const CFrameDecoder& Jpeg2000Decoder();
const CFrameDecoder& RleDecoder();

// Stores `value` as sample `index` of `out`, one or two bytes wide.
inline void StoreSample(std::span<std::uint8_t> out, std::size_t index, std::size_t bytesPerSample,
                        std::uint32_t value) {
    if (bytesPerSample == 1) {
        out[index] = static_cast<std::uint8_t>(value);
    } else {
        const auto word = static_cast<std::uint16_t>(value);
        std::uint8_t bytes[2];
        static_assert(sizeof(word) == sizeof(bytes));
        std::memcpy(bytes, &word, 2);
        out[2 * index] = bytes[0];
        out[2 * index + 1] = bytes[1];
    }
}

} // namespace dcm::codecs
