// The encapsulated pixel data parser and the frame rules, fed arbitrary bytes: the
// first byte is the number of frames, the rest the item sequence.
#include <cstdint>
#include <span>
#include <vector>

#include "dcm/CDicomException.h"
#include "dcm/CEncapsulatedPixelData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    try {
        const auto items = dcm::ParseEncapsulatedItems(bytes, 0);
        const auto frames = dcm::SplitFrames(bytes, items, {}, {}, data[0]);
        std::vector<std::uint8_t> scratch;
        for (const auto& frame : frames)
            (void)dcm::FrameBytes(bytes, frame, scratch);
    } catch (const dcm::CDicomException&) {
    }
    return 0;
}
