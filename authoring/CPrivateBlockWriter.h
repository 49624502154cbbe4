#pragma once
// Builds the scanner's private attribute block (a list of named automation
// variants) for tests, fuzz seeds and the media authoring tool, and on purpose
// also broken ones: foreign class identifier, wrong magics, a wrong pair count,
// bad string lengths and raw bytes. A truncated block is a prefix of Finish().

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dcm/PrivateAttributes.h"
#include "dcm/Variant.h"

namespace authoring {

class CPrivateBlockWriter {
public:
    // A pair; the name is 8-bit (Windows-1252) text or UTF-16 as it is to be stored.
    CPrivateBlockWriter& Add(std::string_view name, const dcm::Variant& value);
    CPrivateBlockWriter& Add(std::u16string_view name, const dcm::Variant& value);
    // A pair whose name is the null string.
    CPrivateBlockWriter& AddWithNullName(const dcm::Variant& value);
    // Starts a pair with a name of nothing but this length field; counts as a pair.
    CPrivateBlockWriter& AddBadString(std::uint32_t length);
    // Bytes written where the next pair would start; not counted as a pair.
    CPrivateBlockWriter& AppendRaw(std::span<const std::uint8_t> bytes);

    CPrivateBlockWriter& SetClassId(const std::array<std::uint8_t, 16>& classId);
    CPrivateBlockWriter& SetMagic(std::uint32_t magic);
    CPrivateBlockWriter& SetClosingMagic(std::uint32_t magic);
    // Written instead of the number of pairs added.
    CPrivateBlockWriter& SetCount(std::uint32_t count);

    std::vector<std::uint8_t> Finish() const;

    // A stored string: byte length (text and terminator), UTF-16LE text, two zero bytes.
    static std::vector<std::uint8_t> EncodeString(std::u16string_view text);
    static std::vector<std::uint8_t> EncodeString(std::string_view text);
    static std::vector<std::uint8_t> EncodeNullString();
    // A variant as the block stores it. Scalars take their data bytes, padded with
    // zeros or cut to the type's size; VT_BSTR takes `wide` (or else `text`);
    // VT_I8 and VT_UI8 are written as their decimal text, every other type without
    // a fixed size as `text`. Object references take their class identifier from
    // `data` (16 bytes; otherwise an all-zero identifier), and the framed kind
    // carries `text` as its string. Arrays write the bounds and the elements given.
    static std::vector<std::uint8_t> EncodeVariant(const dcm::Variant& value);

private:
    std::array<std::uint8_t, 16> m_classId = dcm::kPrivateBlockClassId;
    std::uint32_t m_magic = dcm::kPrivateBlockMagic;
    std::uint32_t m_closingMagic = dcm::kPrivateBlockMagic;
    std::optional<std::uint32_t> m_count;
    std::uint32_t m_pairs = 0;
    std::vector<std::uint8_t> m_body;
};

} // namespace authoring
