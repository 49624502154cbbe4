// RLE Lossless: a header of 16 little-endian words (the number of segments, then
// where each starts), then one PackBits-like segment per byte plane: for each sample
// of a pixel its most significant byte first. Every run is checked against the
// segment and against the plane it fills.

#include <algorithm>
#include <vector>

#include "dcm/codecs/CFrameDecoder.h"

namespace dcm::codecs {

namespace {

constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kMaxSegments = 15;

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

// Decodes one segment into `plane`; false unless it fills the plane. Bytes the
// segment decodes beyond the plane are dropped: some writers pad the last run.
bool DecodeSegment(std::span<const std::uint8_t> segment, std::span<std::uint8_t> plane) {
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < segment.size() && out < plane.size()) {
        const auto header = static_cast<std::int8_t>(segment[in++]);
        if (header >= 0) {
            const std::size_t count = static_cast<std::size_t>(header) + 1;
            if (segment.size() - in < count)
                return false;
            const std::size_t take = std::min(count, plane.size() - out);
            std::copy_n(segment.begin() + static_cast<std::ptrdiff_t>(in), take,
                        plane.begin() + static_cast<std::ptrdiff_t>(out));
            in += count;
            out += take;
        } else if (header != -128) {
            if (in >= segment.size())
                return false;
            const std::size_t count = static_cast<std::size_t>(1 - header);
            const std::size_t take = std::min(count, plane.size() - out);
            std::fill_n(plane.begin() + static_cast<std::ptrdiff_t>(out), take, segment[in++]);
            out += take;
        }
    }
    return out == plane.size();
}

class CRleDecoder final : public CFrameDecoder {
public:
    bool Decode(std::span<const std::uint8_t> frame, const CFrameInfo& info, std::span<std::uint8_t> out,
                std::string& failure) const override {
        const std::size_t bytesPerSample = info.BytesPerSample();
        const std::size_t pixels =
            static_cast<std::size_t>(info.rows) * static_cast<std::size_t>(info.columns);
        if (info.FrameSize() == 0 || out.size() != info.FrameSize()) {
            failure = "RLE: unusable image description";
            return false;
        }
        if (frame.size() < kHeaderSize) {
            failure = "RLE: no segment header";
            return false;
        }
        const std::size_t segments = Le32(frame, 0);
        if (segments != static_cast<std::size_t>(info.samplesPerPixel) * bytesPerSample ||
            segments > kMaxSegments) {
            failure = "RLE: the number of segments does not match the image";
            return false;
        }
        std::vector<std::uint8_t> plane(pixels);
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t start = Le32(frame, 4 + 4 * s);
            const std::size_t end = s + 1 < segments ? Le32(frame, 8 + 4 * s) : frame.size();
            if (start < kHeaderSize || start > end || end > frame.size()) {
                failure = "RLE: segment offsets outside the frame";
                return false;
            }
            if (!DecodeSegment(frame.subspan(start, end - start), plane)) {
                failure = "RLE: a segment ends before its plane is full";
                return false;
            }
            // Segment s holds byte (s % bytesPerSample), most significant first, of sample
            // (s / bytesPerSample) of every pixel.
            const std::size_t sample = s / bytesPerSample;
            const std::size_t byte = s % bytesPerSample;
            const std::size_t spp = static_cast<std::size_t>(info.samplesPerPixel);
            for (std::size_t p = 0; p < pixels; ++p) {
                const std::size_t index = p * spp + sample;
                if (bytesPerSample == 1) {
                    out[index] = plane[p];
                } else {
                    std::uint16_t word;
                    std::memcpy(&word, &out[2 * index], 2);
                    word = byte == 0 ? static_cast<std::uint16_t>((word & 0x00FF) | (plane[p] << 8))
                                     : static_cast<std::uint16_t>((word & 0xFF00) | plane[p]);
                    std::memcpy(&out[2 * index], &word, 2);
                }
            }
        }
        return true;
    }
};

} // namespace

const CFrameDecoder& RleDecoder() {
    static const CRleDecoder decoder;
    return decoder;
}

} // namespace dcm::codecs
