/*
 * Reads the zoom state from text, checks it, and stores it in a byte archive. Parse starts from a
 * rect set to 0, 0, columns, rows and fills the fields in a fixed order from numbers read by
 * CNumberReader. It stops at the first number that does not read, so the fields already read keep
 * their values and the rest keep their defaults. The validity checks are separate calls and do not
 * change any fields. Serialize writes and reads the same seven fields in one order.
 */
#include "pixels/CZoomPersistentData.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "pixels/Orientation.h"

namespace {

// A cursor over the text that reads numbers the way the C library's formatted input
// does: leading white space skipped, an optional sign, then as many characters as
// form a number. Independent of the locale, so a decimal comma never creeps in.
class CNumberReader {
public:
    explicit CNumberReader(std::string_view text) : m_text(text) {}

    std::optional<int> ReadInt() {
        SkipSpace();
        std::size_t pos = m_pos;
        bool negative = false;
        if (pos < m_text.size() && (m_text[pos] == '+' || m_text[pos] == '-'))
            negative = m_text[pos++] == '-';
        const std::size_t digits = pos;
        std::int64_t value = 0;
        // Digits stop accumulating once the value passes 2^40, but they are still consumed:
        // "99999999999999" ends as INT_MAX.
        while (pos < m_text.size() && IsDigit(m_text[pos])) {
            // Saturates: an overlong number stays at the end of the int range.
            if (value < std::int64_t{1} << 40)
                value = value * 10 + (m_text[pos] - '0');
            ++pos;
        }
        // With no digits, m_pos is not moved, so a lone sign such as "-x" is left unread.
        if (pos == digits)
            return std::nullopt;
        m_pos = pos;
        value = negative ? -value : value;
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (value < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return static_cast<int>(value);
    }

    std::optional<double> ReadDouble() {
        SkipSpace();
        std::size_t pos = m_pos;
        bool negative = false;
        if (pos < m_text.size() && (m_text[pos] == '+' || m_text[pos] == '-'))
            negative = m_text[pos++] == '-';
        double value = 0.0;
        const char* first = m_text.data() + pos;
        const char* last = m_text.data() + m_text.size();
        // A sign of its own is already taken; from_chars would accept a second '-'.
        if (pos < m_text.size() && (m_text[pos] == '-' || m_text[pos] == '+'))
            return std::nullopt;
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
        if (end == first)
            return std::nullopt;
        // from_chars leaves value untouched when out of range, so it is set here: "1e400" gives
        // infinity, "1e-400" gives 0.
        if (error == std::errc::result_out_of_range) {
            // Too large becomes infinite and too small zero, as the C library answers.
            const std::string_view token(first, static_cast<std::size_t>(end - first));
            const std::size_t e = token.find_first_of("eE");
            const bool underflow = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
            value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
        }
        // Only a successful read advances the cursor.
        m_pos = static_cast<std::size_t>(end - m_text.data());
        return negative ? -value : value;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    void SkipSpace() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || (m_text[m_pos] >= '\t' && m_text[m_pos] <= '\r')))
            ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

CZoomPersistentData CZoomPersistentData::Parse(std::string_view text, int columns, int rows) {
    CZoomPersistentData result;
    result.rect = {0, 0, columns, rows};
    if (text.empty())
        return result;
    CNumberReader reader(text);
    // The first number is read and ignored; without it the full-image rect is kept.
    if (!reader.ReadInt())
        return result;
    // The text gives top before left, unlike the archive, which stores left first.
    int* const integers[] = {&result.rect.top, &result.rect.left, &result.rect.right, &result.rect.bottom};
    for (int* target : integers) {
        const auto value = reader.ReadInt();
        if (!value)
            return result;
        *target = *value;
    }
    for (double* target : {&result.fillX, &result.fillY}) {
        const auto value = reader.ReadDouble();
        if (!value)
            return result;
        *target = *value;
    }
    // Orientation is optional: when it is absent, the default is kept.
    if (const auto value = reader.ReadInt())
        result.orientation = *value;
    return result;
}

bool CZoomPersistentData::HasValidRect() const {
    // Each coordinate must lie within the inclusive limit and the extent must be positive, so a
    // zero-width rect fails.
    auto within = [](int v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; };
    return within(rect.left) && within(rect.top) && within(rect.right) && within(rect.bottom) &&
           rect.right > rect.left && rect.bottom > rect.top;
}

bool CZoomPersistentData::HasValidOrientation() const {
    return orientation::IsValid(orientation);
}

bool CZoomPersistentData::IsUsableForFitting() const {
    // isfinite rejects infinities and NaN, which ReadDouble can return, before the positivity
    // test.
    return HasValidRect() && std::isfinite(fillX) && std::isfinite(fillY) && fillX > 0.0 && fillY > 0.0;
}

void CZoomPersistentData::Serialize(CByteArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteI32(rect.left);
        archive.WriteI32(rect.top);
        archive.WriteI32(rect.right);
        archive.WriteI32(rect.bottom);
        archive.WriteF64(fillX);
        archive.WriteF64(fillY);
        archive.WriteI32(orientation);
        return;
    }
    // The read order must match the write order above field for field.
    rect.left = archive.ReadI32();
    rect.top = archive.ReadI32();
    rect.right = archive.ReadI32();
    rect.bottom = archive.ReadI32();
    fillX = archive.ReadF64();
    fillY = archive.ReadF64();
    orientation = archive.ReadI32();
}
