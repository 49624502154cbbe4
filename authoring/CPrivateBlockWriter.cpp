/*
 * Serializes named variants into the private block layout, with every integer in little endian.
 * Add and its relatives append encoded pairs to m_body and count them, and the setters replace
 * header fields. Finish joins class identifier, magic, the pair count or its override, the body
 * and the closing magic. EncodeVariant writes a 16-bit type and then one of four things: array
 * bounds and elements, fixed-size data, an object reference, or a length-prefixed UTF-16 string.
 * Array elements go through AppendElement, which can recurse back into EncodeVariant.
 */
#include "authoring/CPrivateBlockWriter.h"

#include <algorithm>
#include <string>

#include "dcm/TextCodec.h"

namespace authoring {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Low byte first whatever the host's order, so 0x1234 is written 34 12.
void AppendU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A non-empty wide string wins; otherwise the 8-bit text is read as Windows-1252.
std::u16string StoredText(const dcm::Variant& value) {
    return value.wide.empty() ? dcm::Windows1252ToUtf16(value.text) : value.wide;
}

bool IsObjectReference(std::uint16_t type) {
    return type == dcm::VT_DISPATCH || type == dcm::VT_UNKNOWN;
}

// Data is cut or zero-padded to the type's size: 2 data bytes for an 8-byte type give those bytes
// and six zeros.
void AppendFixed(Bytes& out, const dcm::Variant& value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < value.data.size() ? value.data[i] : 0);
}

void AppendObjectReference(Bytes& out, const dcm::Variant& value) {
    std::array<std::uint8_t, 16> classId{};
    // Any data length other than 16 leaves the identifier all zero.
    if (value.data.size() == classId.size())
        std::copy(value.data.begin(), value.data.end(), classId.begin());
    Append(out, classId);
    // Only the framed class identifier carries a magic-enclosed string. Other references are the
    // 16 bytes alone.
    if (classId == dcm::kFramedObjectClassId) {
        AppendU32(out, dcm::kPrivateBlockMagic);
        Append(out, CPrivateBlockWriter::EncodeString(StoredText(value)));
        AppendU32(out, dcm::kPrivateBlockMagic);
    }
}

// Array elements have no type prefix of their own, except VT_VARIANT elements, which carry a full
// variant.
void AppendElement(Bytes& out, std::uint16_t base, const dcm::Variant& element) {
    if (const std::size_t size = dcm::StoredValueSize(base))
        AppendFixed(out, element, size);
    else if (base == dcm::VT_BSTR)
        Append(out, CPrivateBlockWriter::EncodeString(StoredText(element)));
    else if (base == dcm::VT_VARIANT)
        Append(out, CPrivateBlockWriter::EncodeVariant(element));
    else if (IsObjectReference(base))
        AppendObjectReference(out, element);
    // Elements of any other base type are not stored.
}

} // namespace

CPrivateBlockWriter& CPrivateBlockWriter::Add(std::string_view name, const dcm::Variant& value) {
    return Add(dcm::Windows1252ToUtf16(name), value);
}

CPrivateBlockWriter& CPrivateBlockWriter::Add(std::u16string_view name, const dcm::Variant& value) {
    Append(m_body, EncodeString(name));
    Append(m_body, EncodeVariant(value));
    ++m_pairs;
    return *this;
}

CPrivateBlockWriter& CPrivateBlockWriter::AddWithNullName(const dcm::Variant& value) {
    Append(m_body, EncodeNullString());
    Append(m_body, EncodeVariant(value));
    ++m_pairs;
    return *this;
}

// Only the length is written, with no text after it, so whatever follows is read as the string.
CPrivateBlockWriter& CPrivateBlockWriter::AddBadString(std::uint32_t length) {
    AppendU32(m_body, length);
    ++m_pairs;
    return *this;
}

CPrivateBlockWriter& CPrivateBlockWriter::AppendRaw(std::span<const std::uint8_t> bytes) {
    Append(m_body, bytes);
    return *this;
}

CPrivateBlockWriter& CPrivateBlockWriter::SetClassId(const std::array<std::uint8_t, 16>& classId) {
    m_classId = classId;
    return *this;
}

CPrivateBlockWriter& CPrivateBlockWriter::SetMagic(std::uint32_t magic) {
    m_magic = magic;
    return *this;
}

CPrivateBlockWriter& CPrivateBlockWriter::SetClosingMagic(std::uint32_t magic) {
    m_closingMagic = magic;
    return *this;
}

CPrivateBlockWriter& CPrivateBlockWriter::SetCount(std::uint32_t count) {
    m_count = count;
    return *this;
}

std::vector<std::uint8_t> CPrivateBlockWriter::Finish() const {
    Bytes out;
    Append(out, m_classId);
    AppendU32(out, m_magic);
    // AppendRaw bytes never add to m_pairs, so raw data does not change the count.
    AppendU32(out, m_count.value_or(m_pairs));
    Append(out, m_body);
    AppendU32(out, m_closingMagic);
    return out;
}

std::vector<std::uint8_t> CPrivateBlockWriter::EncodeString(std::u16string_view text) {
    Bytes out;
    // The length counts the text bytes plus the 2-byte terminator: "AB" gives 06 00 00 00, then 41
    // 00 42 00 00 00.
    AppendU32(out, static_cast<std::uint32_t>(text.size() * 2 + 2));
    for (const char16_t unit : text)
        AppendU16(out, unit);
    AppendU16(out, 0);
    return out;
}

std::vector<std::uint8_t> CPrivateBlockWriter::EncodeString(std::string_view text) {
    return EncodeString(dcm::Windows1252ToUtf16(text));
}

std::vector<std::uint8_t> CPrivateBlockWriter::EncodeNullString() {
    // A zero length field with no text or terminator.
    return Bytes(4, 0);
}

std::vector<std::uint8_t> CPrivateBlockWriter::EncodeVariant(const dcm::Variant& value) {
    Bytes out;
    AppendU16(out, value.type);
    if (value.IsArray()) {
        // Dimension count, then lower and upper bound per dimension as 32 bits each; a negative
        // bound keeps its two's-complement pattern.
        AppendU32(out, static_cast<std::uint32_t>(value.bounds.size()));
        for (const dcm::VariantBounds& bounds : value.bounds) {
            AppendU32(out, static_cast<std::uint32_t>(bounds.lower));
            AppendU32(out, static_cast<std::uint32_t>(bounds.upper));
        }
        for (std::size_t i = 0; i < value.ElementCount(); ++i)
            AppendElement(out, value.BaseType(), value.ElementAt(i));
        return out;
    }
    // Empty and null variants are the 2-byte type alone.
    if (value.type == dcm::VT_EMPTY || value.type == dcm::VT_NULL)
        return out;
    if (const std::size_t size = dcm::StoredValueSize(value.type))
        AppendFixed(out, value, size);
    else if (IsObjectReference(value.type))
        AppendObjectReference(out, value);
    else if (value.type == dcm::VT_I8 || value.type == dcm::VT_UI8)
        Append(out, EncodeString(value.ToText().value_or(std::string())));
    else
        Append(out, EncodeString(StoredText(value)));
    return out;
}

} // namespace authoring
