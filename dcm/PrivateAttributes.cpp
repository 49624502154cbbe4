/*
 * Decodes a private attribute block. The block opens with a class identifier and a magic number,
 * followed by a count of name-value pairs. Each name is a length-prefixed UTF-16 string and each
 * value a typed variant. CBlockDecoder wraps a CByteReader and reads strings, fixed-size scalars,
 * object references and arrays, recursing into arrays of variants up to a nesting limit. Every
 * read answers false on bad input, and DecodePrivateAttributes then stops, keeping the pairs read
 * so far.
 */
#include "dcm/PrivateAttributes.h"

#include <limits>
#include <optional>

#include "dcm/CByteReader.h"
#include "dcm/TextCodec.h"

namespace dcm {

// Byte size of each fixed-size scalar type, shared by scalar reads and packed array reads. 0 marks
// a type with no fixed size, which callers read as a string, an object reference or a nested
// variant.
std::size_t StoredValueSize(std::uint16_t type) {
    switch (type) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}

namespace {

// Both object reference types are stored as a 16-byte class identifier, optionally framed.
bool IsObjectReference(std::uint16_t type) {
    return type == VT_DISPATCH || type == VT_UNKNOWN;
}

// The fewest bytes one array element of the base type takes; 0 when array
// elements of that type carry no data at all.
std::size_t MinimumElementSize(std::uint16_t base) {
    if (const std::size_t fixed = StoredValueSize(base))
        return fixed;
    if (base == VT_BSTR)
        return 4; // a null string is its length alone
    if (base == VT_VARIANT)
        return 2; // an empty variant is its type alone
    if (IsObjectReference(base))
        return 16; // a class identifier
    return 0;
}

// Reads the parts of a block; every operation answers false on malformed or
// missing bytes, which ends the decoding.
class CBlockDecoder {
public:
    explicit CBlockDecoder(std::span<const std::uint8_t> block) : m_in(block) {}

    CByteReader& In() { return m_in; }

    // A null string reads as an empty one.
    bool ReadString(std::u16string& out) {
        std::uint32_t length = 0;
        if (!m_in.ReadU32(length))
            return false;
        out.clear();
        if (length == 0)
            return true;
        std::span<const std::uint8_t> bytes;
        // The length counts bytes including a two-byte zero terminator, so a length of 1 cannot
        // hold it and is refused. Longer than the stored-string limit, or past the end of the
        // block, also fails.
        if (length == 1 || length > kMaxStoredStringBytes || !m_in.ReadBytes(length, bytes))
            return false;
        // Example: length 6 holds 4 text bytes and the terminator, giving (6 - 2) / 2 = 2 code
        // units.
        if (bytes[length - 2] != 0 || bytes[length - 1] != 0)
            return false;
        // An odd byte count leaves half a code unit, which belongs to no character.
        const std::size_t units = (length - 2) / 2;
        out.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return true;
    }

    bool ReadVariant(Variant& out, int depth) {
        std::uint16_t type = 0;
        if (!m_in.ReadU16(type))
            return false;
        // The array flag wins over the base type, whose array form is read by ReadArray.
        if ((type & VT_ARRAY) != 0)
            return ReadArray(type, out, depth);
        // Empty and null carry only their type; no payload bytes follow.
        if (type == VT_EMPTY || type == VT_NULL) {
            out = Variant{};
            out.type = type;
            return true;
        }
        if (const std::size_t size = StoredValueSize(type))
            return ReadFixed(type, size, out);
        if (IsObjectReference(type))
            return ReadObjectReference(type, out);
        // Every other type was written as its text.
        std::u16string text;
        if (!ReadString(text))
            return false;
        if (type == VT_BSTR) {
            out = Variant::WideString(std::move(text));
            return true;
        }
        // Types stored as text are parsed back from their UTF-8 form; text that does not parse
        // fails the whole read.
        auto converted = Variant::FromText(type, Utf16ToUtf8(text));
        if (!converted)
            return false;
        out = std::move(*converted);
        return true;
    }

private:
    bool ReadFixed(std::uint16_t type, std::size_t size, Variant& out) {
        std::span<const std::uint8_t> bytes;
        if (!m_in.ReadBytes(size, bytes))
            return false;
        out = Variant::Scalar(type, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return true;
    }

    bool ReadObjectReference(std::uint16_t type, Variant& out) {
        std::array<std::uint8_t, 16> classId{};
        if (!m_in.ReadArray(classId))
            return false;
        // Only the framed class identifier is followed by a magic, a string that is read and
        // dropped, and the magic again. Other identifiers stand alone.
        if (classId == kFramedObjectClassId) {
            std::uint32_t opening = 0, closing = 0;
            std::u16string unused;
            if (!m_in.ReadU32(opening) || opening != kPrivateBlockMagic || !ReadString(unused) ||
                !m_in.ReadU32(closing) || closing != kPrivateBlockMagic)
                return false;
        }
        out = Variant::ObjectReference(type, classId);
        return true;
    }

    bool ReadArray(std::uint16_t type, Variant& out, int depth) {
        // `depth` grows only when an element of a variant array is itself read as a variant, which
        // bounds the recursion.
        if (depth >= kMaxVariantNesting)
            return false;
        const auto base = static_cast<std::uint16_t>(type & kVarBaseTypeMask);
        std::uint32_t dimensions = 0;
        // Each dimension takes 8 bytes, two 32-bit bounds. A dimension count the remaining bytes
        // cannot hold is refused before `reserve`, and so is zero.
        if (!m_in.ReadU32(dimensions) || dimensions == 0 || dimensions > m_in.Remaining() / 8)
            return false;
        std::vector<VariantBounds> bounds;
        bounds.reserve(dimensions);
        std::uint64_t total = 1;
        for (std::uint32_t i = 0; i < dimensions; ++i) {
            VariantBounds dimension;
            if (!m_in.ReadI32(dimension.lower) || !m_in.ReadI32(dimension.upper))
                return false;
            // Bounds are inclusive: lower 0 and upper 9 give 10 elements. Upper one below lower
            // gives an empty dimension; any lower still fails.
            const std::int64_t count = std::int64_t{dimension.upper} - dimension.lower + 1;
            if (count < 0)
                return false;
            const auto elements = static_cast<std::uint64_t>(count);
            // Refuses a product of dimension sizes that would overflow 64 bits; an empty dimension
            // makes the total 0.
            if (elements != 0 && total > std::numeric_limits<std::uint64_t>::max() / elements)
                return false;
            total *= elements;
            bounds.push_back(dimension);
        }
        // Every element takes at least this many bytes, so a count the remaining
        // bytes cannot hold is refused before anything is allocated for it.
        const std::size_t minimum = MinimumElementSize(base);
        // Example: 1000 BSTR elements need at least 4000 bytes. With 3000 left, the array is
        // refused before anything is allocated for it.
        if (minimum != 0 && total > m_in.Remaining() / minimum)
            return false;
        if (const std::size_t size = StoredValueSize(base)) {
            // Fixed-size elements stay packed, as stored.
            std::span<const std::uint8_t> bytes;
            // Cannot overflow: for fixed types `minimum` equals `size`, and `total` was already
            // bounded by the remaining bytes divided by it.
            if (!m_in.ReadBytes(static_cast<std::size_t>(total) * size, bytes))
                return false;
            out = Variant::Array(base, std::move(bounds), {});
            out.data.assign(bytes.begin(), bytes.end());
            return true;
        }
        std::vector<Variant> elements;
        // For base types whose elements carry no data, the array keeps only its bounds and no
        // elements.
        if (minimum != 0) {
            // The reserve is capped at 1024, so memory beyond that grows only as elements actually
            // decode.
            elements.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, 1024)));
            for (std::uint64_t i = 0; i < total; ++i) {
                Variant element;
                if (!ReadElement(base, element, depth))
                    return false;
                elements.push_back(std::move(element));
            }
        }
        out = Variant::Array(base, std::move(bounds), std::move(elements));
        return true;
    }

    bool ReadElement(std::uint16_t base, Variant& out, int depth) {
        if (const std::size_t size = StoredValueSize(base))
            return ReadFixed(base, size, out);
        if (base == VT_VARIANT)
            return ReadVariant(out, depth + 1);
        if (IsObjectReference(base))
            return ReadObjectReference(base, out);
        // Reached only for VT_BSTR. The other bases with a nonzero minimum are handled above, and
        // bases with no minimum never read elements.
        std::u16string text;
        if (!ReadString(text))
            return false;
        out = Variant::WideString(std::move(text));
        return true;
    }

    CByteReader m_in;
};

} // namespace

void DecodePrivateAttributes(std::span<const std::uint8_t> block, PrivateAttributeSet& set) {
    CBlockDecoder decoder(block);
    std::array<std::uint8_t, 16> classId{};
    // A wrong class identifier returns before the set is cleared, leaving earlier contents
    // untouched.
    if (!decoder.In().ReadArray(classId) || classId != kPrivateBlockClassId)
        return;
    // From here on, a failure leaves the set cleared and holding only the pairs read so far.
    set.clear();
    std::uint32_t magic = 0, count = 0;
    if (!decoder.In().ReadU32(magic) || magic != kPrivateBlockMagic || !decoder.In().ReadU32(count))
        return;
    // A count larger than the bytes can hold ends at the first failed read; nothing is allocated
    // from the count itself.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::u16string name;
        Variant value;
        if (!decoder.ReadString(name) || !decoder.ReadVariant(value, 0))
            return;
        // A repeated name replaces the earlier pair's value.
        set.insert_or_assign(Utf16ToUtf8(name), std::move(value));
    }
    // The closing magic follows; nothing depends on it once the pairs are read.
}

} // namespace dcm
