#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dcm {

// OLE Automation type codes that the scanner's private block uses.
enum VarType : std::uint16_t {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21,
    VT_INT = 22, VT_UINT = 23, VT_ARRAY = 0x2000,
};

struct VariantBounds {
    std::int32_t lower = 0;
    std::int32_t upper = -1;
    bool operator==(const VariantBounds&) const = default;
};

// An automation variant. Scalars keep their data bytes exactly as stored (little
// endian), because the image accessors read them "as they are" whatever the type.
struct Variant {
    std::uint16_t type = VT_EMPTY;
    std::vector<std::uint8_t> data; // scalar payload
    std::string text;               // VT_BSTR, 8-bit (Windows-1252)
    std::vector<VariantBounds> bounds; // arrays: one per dimension
    std::vector<Variant> elements;     // arrays: every element of every dimension, in order

    bool IsArray() const { return (type & VT_ARRAY) != 0; }
    // Empty and null both count as "absent".
    bool IsAbsent() const { return type == VT_EMPTY || type == VT_NULL; }

    // The first bytes of the payload; missing bytes count as zero.
    std::int16_t DataInt16() const;
    std::int32_t DataInt32() const;
    double DataDouble() const;

    // The automation conversion to a string; none when the type has no text form.
    std::optional<std::string> ToText() const;

    static Variant Int16(std::int16_t v);
    static Variant Int32(std::int32_t v);
    static Variant Double(double v);
    static Variant Bool(bool v);
    static Variant String(std::string v);

    bool operator==(const Variant&) const = default;
};

} // namespace dcm
