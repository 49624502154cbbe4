#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dcm {

// OLE Automation type codes that the scanner's private block uses.
// clang-format off
enum VarType : std::uint16_t {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21,
    VT_INT = 22, VT_UINT = 23, VT_ARRAY = 0x2000,
};
// clang-format on

// The base type of an array type code sits in the low 12 bits.
constexpr std::uint16_t kVarBaseTypeMask = 0x0FFF;

struct VariantBounds {
    std::int32_t lower = 0;
    std::int32_t upper = -1;
    bool operator==(const VariantBounds&) const = default;
};

// An automation variant. Scalars keep their data bytes exactly as stored (little
// endian), because the image accessors read them "as they are" whatever the type.
//
// - VT_BSTR: `wide` holds the UTF-16 code units as stored and `text` their UTF-8
//   form. Stored annotations carry bytes in the code units, so they must be read
//   from `wide`: a lone surrogate does not survive the UTF-8 form.
// - VT_DECIMAL: `text` holds the value as a plain decimal number.
// - VT_I8, VT_UI8: `data` holds the 8 bytes of the value.
// - VT_DISPATCH, VT_UNKNOWN (object references): `data` holds the 16 bytes of the
//   stored class identifier when there was one; the object itself is not kept.
// - Arrays (VT_ARRAY | base): `bounds` per dimension, and every element of every
//   dimension in order: packed in `data` (the stored bytes of each element, one
//   after the other) when the base type has a fixed size, so that a large array
//   costs its own size; otherwise in `elements`, each a variant of the base type
//   (for an array of variants, the element's own type). Base types that carry no
//   element data in the stream have no elements. Read them with ElementCount and
//   ElementAt, which hide the difference.
struct Variant {
    std::uint16_t type = VT_EMPTY;
    std::vector<std::uint8_t> data;    // scalar payload
    std::string text;                  // VT_BSTR, UTF-8; VT_DECIMAL
    std::vector<VariantBounds> bounds; // arrays: one per dimension
    std::vector<Variant> elements;     // arrays of strings, variants and objects: every element, in order
    std::u16string wide;               // VT_BSTR as stored

    bool IsArray() const { return (type & VT_ARRAY) != 0; }
    // Arrays: the number of elements, and one of them as a variant of its own.
    std::size_t ElementCount() const;
    Variant ElementAt(std::size_t index) const;
    std::uint16_t BaseType() const { return type & kVarBaseTypeMask; }
    // Empty and null both count as "absent".
    bool IsAbsent() const { return type == VT_EMPTY || type == VT_NULL; }

    // The first bytes of the payload; missing bytes count as zero.
    std::int16_t DataInt16() const;
    std::int32_t DataInt32() const;
    double DataDouble() const;

    // The automation conversion to a string; none when the type has no text form
    // (null, error codes, object references, arrays). Numbers are written without
    // regard to the locale, booleans as "True"/"False", dates as
    // "YYYY-MM-DD hh:mm:ss" (the date alone at midnight, the time alone on day 0).
    std::optional<std::string> ToText() const;

    // The automation conversion of a string to `type`: VT_BSTR, VT_I8 and VT_UI8
    // (decimal text, rounded half to even, within range) and VT_DECIMAL (at most
    // 28 decimal places, magnitude below 2^96). Any other type fails.
    static std::optional<Variant> FromText(std::uint16_t type, std::string_view text);

    static Variant Int16(std::int16_t v);
    static Variant Int32(std::int32_t v);
    static Variant Int64(std::int64_t v);
    static Variant Double(double v);
    static Variant Bool(bool v);
    static Variant String(std::string v);
    static Variant WideString(std::u16string v);
    // A scalar of any fixed-size type, its bytes as given.
    static Variant Scalar(std::uint16_t type, std::vector<std::uint8_t> bytes);
    static Variant ObjectReference(std::uint16_t type, const std::array<std::uint8_t, 16>& classId);
    static Variant Array(std::uint16_t baseType, std::vector<VariantBounds> bounds,
                         std::vector<Variant> elements);

    bool operator==(const Variant&) const = default;
};

} // namespace dcm
