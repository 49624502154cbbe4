#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "dcm/Variant.h"

namespace dcm {

// Name (8-bit text, compared byte by byte) -> value.
using PrivateAttributeSet = std::map<std::string, Variant, std::less<>>;

// Decodes the scanner's serialised (name, variant) block. Never fails: a foreign
// class identifier, a wrong magic or a malformed pair ends the decoding, and the
// pairs stored until then stay in the set.
void DecodePrivateAttributes(std::span<const std::uint8_t> block, PrivateAttributeSet& set);

} // namespace dcm
