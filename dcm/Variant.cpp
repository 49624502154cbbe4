/*
 * Formats a Variant as text and builds Variants of each kind. Fixed-size values live in `data` as
 * little-endian bytes, written by LittleBytes and read back by LittleValue, with std::bit_cast for
 * signed and floating types. Strings keep both a UTF-8 `text` and a UTF-16 `wide` form, filled
 * together by String and WideString. Arrays whose base type has a size from StoredValueSize pack
 * their elements back to back in `data`; other arrays keep whole Variants in `elements`. Array,
 * ElementCount and ElementAt choose the storage by the same test, so the three must stay in step.
 */
#include "dcm/Variant.h"

#include "dcm/PrivateAttributes.h"

#include <bit>
#include <charconv>
#include <cstdio>

#include "dcm/AutomationDate.h"
#include "dcm/TextCodec.h"

namespace dcm {

namespace {

// The first sizeof(T) bytes, little endian; bytes past the end count as zero.
template <class T> T LittleValue(const std::vector<std::uint8_t>& data) {
    // Missing bytes count as zero: data {0x34, 0x12} read as a 32-bit value gives 0x1234.
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T) && i < data.size(); ++i)
        value = static_cast<T>(value | (static_cast<T>(data[i]) << (8 * i)));
    return value;
}

template <class T> std::vector<std::uint8_t> LittleBytes(T value) {
    // Writes the low byte first: 0x1234 gives {0x34, 0x12}.
    std::vector<std::uint8_t> bytes(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

template <class T> std::string Integer(T value) {
    char buffer[32];
    // A 64-bit integer needs at most 20 characters, so the 32-byte buffer holds every integer type
    // used here.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Significant digits as the automation conversion writes them: 7 for floats, 15 for doubles.
template <class T> std::string Floating(T value, int precision) {
    char buffer[64];
    // General format keeps at most `precision` significant digits and switches to an exponent for
    // large or small magnitudes. At 15 digits, 1e20 becomes "1e+20", which the loop below turns
    // into "1E+20".
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

// Currency is a count of ten-thousandths.
std::string Currency(std::int64_t value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative value representable.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = (negative ? "-" : "") + Integer(magnitude / 10000);
    // Adding 10000 forces four fraction digits with leading zeros. For 15000, the whole part is
    // "1"; 5000 + 10000 gives "15000", whose tail "5000" is trimmed to "5", so the text is "1.5".
    // For 12345 the text is "1.2345", and for 10000 it is "1".
    std::string fraction = Integer(magnitude % 10000 + 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

std::optional<std::string> DateText(double value) {
    DateTimeParts parts;
    // A value that ToParts rejects has no text.
    if (!AutomationDate{value, true}.ToParts(parts))
        return std::nullopt;
    char date[16];
    char time[16];
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    std::snprintf(time, sizeof(time), "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    const bool midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0;
    const bool dayZero = parts.year == 1899 && parts.month == 12 && parts.day == 30;
    // The date 1899-12-30 with a time gives only "HH:MM:SS". Any midnight, that date included,
    // gives only "YYYY-MM-DD". Otherwise both are joined by a space.
    if (dayZero && !midnight)
        return std::string(time);
    if (midnight)
        return std::string(date);
    return std::string(date) + " " + time;
}

} // namespace

std::int16_t Variant::DataInt16() const {
    // The unsigned bits are reinterpreted, so bytes FF FF read as -1.
    return std::bit_cast<std::int16_t>(LittleValue<std::uint16_t>(data));
}
std::int32_t Variant::DataInt32() const {
    return std::bit_cast<std::int32_t>(LittleValue<std::uint32_t>(data));
}
double Variant::DataDouble() const {
    return std::bit_cast<double>(LittleValue<std::uint64_t>(data));
}

std::optional<std::string> Variant::ToText() const {
    // Arrays have no text form, whatever their base type.
    if (IsArray())
        return std::nullopt;
    switch (type) {
    case VT_EMPTY:
        return std::string();
    case VT_I2:
        return Integer(DataInt16());
    case VT_I4:
    // VT_INT and VT_UINT are read as 32 bits, like VT_I4 and VT_UI4.
    case VT_INT:
        return Integer(DataInt32());
    case VT_R4:
        return Floating(std::bit_cast<float>(LittleValue<std::uint32_t>(data)), 7);
    case VT_R8:
        return Floating(DataDouble(), 15);
    case VT_CY:
        return Currency(std::bit_cast<std::int64_t>(LittleValue<std::uint64_t>(data)));
    case VT_DATE:
        return DateText(DataDouble());
    case VT_BSTR:
    case VT_DECIMAL:
        // No number is formatted for either type; the stored UTF-8 `text` is returned as it
        // stands.
        return text;
    case VT_BOOL:
        // Any nonzero value reads as "True", not only the -1 that Bool writes.
        return std::string(DataInt16() != 0 ? "True" : "False");
    case VT_I1:
        return Integer(std::bit_cast<std::int8_t>(LittleValue<std::uint8_t>(data)));
    case VT_UI1:
        return Integer(LittleValue<std::uint8_t>(data));
    case VT_UI2:
        return Integer(LittleValue<std::uint16_t>(data));
    case VT_UI4:
    case VT_UINT:
        return Integer(LittleValue<std::uint32_t>(data));
    case VT_I8:
        return Integer(std::bit_cast<std::int64_t>(LittleValue<std::uint64_t>(data)));
    case VT_UI8:
        return Integer(LittleValue<std::uint64_t>(data));
    default:
        // Null, error codes, object references and unknown types have no text.
        return std::nullopt;
    }
}

Variant Variant::Int16(std::int16_t v) {
    return Scalar(VT_I2, LittleBytes(std::bit_cast<std::uint16_t>(v)));
}
Variant Variant::Int32(std::int32_t v) {
    return Scalar(VT_I4, LittleBytes(std::bit_cast<std::uint32_t>(v)));
}
Variant Variant::Int64(std::int64_t v) {
    return Scalar(VT_I8, LittleBytes(std::bit_cast<std::uint64_t>(v)));
}
Variant Variant::Double(double v) {
    return Scalar(VT_R8, LittleBytes(std::bit_cast<std::uint64_t>(v)));
}
// An automation boolean is 16 bits: -1 true, 0 false.
Variant Variant::Bool(bool v) {
    // 0xFFFF is the 16-bit pattern of -1, so DataInt16 reads it back as -1.
    return Scalar(VT_BOOL, LittleBytes(static_cast<std::uint16_t>(v ? 0xFFFF : 0)));
}

// `wide` is derived before `v` is moved into `text`. Bytes that are not valid UTF-8 stay raw in
// `text` but appear as Windows-1252 characters in `wide`.
Variant Variant::String(std::string v) {
    Variant variant;
    variant.type = VT_BSTR;
    variant.wide = Utf8ToUtf16(v);
    variant.text = std::move(v);
    return variant;
}

Variant Variant::WideString(std::u16string v) {
    Variant variant;
    variant.type = VT_BSTR;
    // Lone surrogates become U+FFFD in `text` while `wide` keeps them, so the two forms can
    // differ.
    variant.text = Utf16ToUtf8(v);
    variant.wide = std::move(v);
    return variant;
}

// The bytes are stored as given; readers treat any bytes short of the type's size as zero.
Variant Variant::Scalar(std::uint16_t type, std::vector<std::uint8_t> bytes) {
    Variant variant;
    variant.type = type;
    variant.data = std::move(bytes);
    return variant;
}

// The 16 class-identifier bytes become the data. The header gives object references a stored size
// of 0, so arrays of them keep whole Variants.
Variant Variant::ObjectReference(std::uint16_t type, const std::array<std::uint8_t, 16>& classId) {
    return Scalar(type, std::vector<std::uint8_t>(classId.begin(), classId.end()));
}

Variant Variant::Array(std::uint16_t baseType, std::vector<VariantBounds> bounds,
                       std::vector<Variant> elements) {
    Variant variant;
    // Only the base-type bits of baseType are kept, with VT_ARRAY added.
    variant.type = static_cast<std::uint16_t>(VT_ARRAY | (baseType & kVarBaseTypeMask));
    variant.bounds = std::move(bounds);
    if (const std::size_t size = StoredValueSize(variant.BaseType())) {
        variant.data.reserve(elements.size() * size);
        for (Variant& element : elements) {
            // Each element is cut or zero-padded to the stored size before being appended, so
            // three VT_I2 elements give six bytes. The vector is taken by value, so the caller's
            // elements are not changed.
            element.data.resize(size);
            variant.data.insert(variant.data.end(), element.data.begin(), element.data.end());
        }
    } else {
        // A size of 0 means the elements are kept whole rather than packed.
        variant.elements = std::move(elements);
    }
    return variant;
}

std::size_t Variant::ElementCount() const {
    // Packed arrays are counted by element size: 6 bytes of VT_I2 give 3. A non-array reports the
    // size of `elements`.
    if (const std::size_t size = StoredValueSize(BaseType()); size && IsArray())
        return data.size() / size;
    return elements.size();
}

Variant Variant::ElementAt(std::size_t index) const {
    if (const std::size_t size = StoredValueSize(BaseType()); size && IsArray()) {
        // The element's bytes are sliced out as a new scalar of the base type; for index 2 of a
        // VT_I2 array the slice is bytes 4 and 5.
        const auto first = data.begin() + static_cast<std::ptrdiff_t>(index * size);
        return Scalar(BaseType(),
                      std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(size)));
    }
    // Unpacked elements are returned as copies; std::vector::at throws std::out_of_range for an
    // index past the end.
    return elements.at(index);
}

} // namespace dcm
