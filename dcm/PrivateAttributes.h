#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "dcm/Variant.h"

namespace dcm {

// Name (8-bit text, compared byte by byte) -> value.
using PrivateAttributeSet = std::map<std::string, Variant, std::less<>>;

// Class identifiers in their binary layout (32-bit, 16-bit, 16-bit fields little
// endian, then 8 bytes). The attribute set: {A9FE3339-7D73-11D4-8DB4-006097E3F65E}.
inline constexpr std::array<std::uint8_t, 16> kPrivateBlockClassId = {
    0x39, 0x33, 0xFE, 0xA9, 0x73, 0x7D, 0xD4, 0x11, 0x8D, 0xB4, 0x00, 0x60, 0x97, 0xE3, 0xF6, 0x5E};
// An object reference of this class carries a framed string after its identifier:
// {73E83A70-3536-11D4-B019-0000E214190E}.
inline constexpr std::array<std::uint8_t, 16> kFramedObjectClassId = {
    0x70, 0x3A, 0xE8, 0x73, 0x36, 0x35, 0xD4, 0x11, 0xB0, 0x19, 0x00, 0x00, 0xE2, 0x14, 0x19, 0x0E};
// Opens and closes the pair list, and frames the string of such an object.
inline constexpr std::uint32_t kPrivateBlockMagic = 0xFE12AB90;
// A stored string holds at most this many bytes, its terminator included.
inline constexpr std::uint32_t kMaxStoredStringBytes = 0x100000;
// Arrays of variants may hold arrays of variants; deeper nesting ends the decoding.
inline constexpr int kMaxVariantNesting = 16;

// Bytes a value of a fixed-size type takes in the block (1, 2, 4 or 8); 0 for the
// types stored otherwise (object references, text) or not at all.
std::size_t StoredValueSize(std::uint16_t type);

// Decodes the scanner's serialised (name, variant) block. Never fails: a foreign
// class identifier, a wrong magic or a malformed pair ends the decoding, and the
// pairs stored until then stay in the set. The set is emptied first, unless the
// class identifier is a foreign one.
void DecodePrivateAttributes(std::span<const std::uint8_t> block, PrivateAttributeSet& set);

} // namespace dcm
