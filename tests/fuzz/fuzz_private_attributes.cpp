// Feeds arbitrary bytes to the decoder of the scanner's private attribute block.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dcm/PrivateAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dcm::PrivateAttributeSet set;
    dcm::DecodePrivateAttributes(std::span<const std::uint8_t>(data, size), set);
    return 0;
}
