#pragma once
// The input of the frame decoder target: an 8-byte header saying which decoder and
// what the data set describes, then the frame's bytes.
#include <cstdint>
#include <span>
#include <vector>

namespace fuzzseeds {

enum class Decoder : std::uint8_t { Jpeg = 0, JpegLs = 1, Jpeg2000 = 2, Rle = 3 };

inline std::vector<std::uint8_t> FrameInput(Decoder decoder, int rows, int columns, int bitsAllocated,
                                            int bitsStored, bool isSigned,
                                            std::span<const std::uint8_t> frame) {
    std::vector<std::uint8_t> input = {
        static_cast<std::uint8_t>(decoder),
        static_cast<std::uint8_t>((bitsAllocated == 16 ? 1 : 0) | (isSigned ? 2 : 0)),
        static_cast<std::uint8_t>(rows),
        static_cast<std::uint8_t>(rows >> 8),
        static_cast<std::uint8_t>(columns),
        static_cast<std::uint8_t>(columns >> 8),
        static_cast<std::uint8_t>(bitsStored),
        0};
    input.insert(input.end(), frame.begin(), frame.end());
    return input;
}

} // namespace fuzzseeds
