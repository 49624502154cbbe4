/*
 * Parses the index's date and time strings into an AutomationDate and formats one back for labels.
 * ParseIndexDateTime reads the date as three numbers separated by '-' and the time as two
 * separated by ':'. It uses ReadNumbers, which imitates a scanf pattern, and passes the numbers to
 * FromParts with zero seconds. FormatDateTimeDefault goes the other way through ToParts.
 */
#include "catalogue/IndexDateTime.h"

#include <array>
#include <climits>
#include <cstdio>
#include <optional>

#include "catalogue/messages.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d": optional blanks, an optional sign, at least one digit.
std::optional<int> ReadInt(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::size_t first = pos;
    // The magnitude may reach one past INT_MAX during the loop so that "-2147483648" can still be
    // read. A longer digit run stops at once instead of overflowing long long.
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    // A sign or blanks with no digit after them are no number.
    if (pos == first)
        return std::nullopt;
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

// Numbers separated by single literal characters, as a scanf pattern "%d<sep>%d..." reads them.
template <std::size_t N>
std::optional<std::array<int, N>> ReadNumbers(std::string_view text, char separator) {
    std::array<int, N> numbers{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            // A separator must follow the previous number directly. "2024-05-01" and "2024- 05-01"
            // read, because ReadInt skips blanks before a number, but "2024 -05-01" does not. Text
            // after the last number is never looked at.
            if (pos >= text.size() || text[pos] != separator)
                return std::nullopt;
            ++pos;
        }
        const auto number = ReadInt(text, pos);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

} // namespace

dcm::AutomationDate ParseIndexDateTime(std::string_view date, std::string_view time) {
    const auto ymd = ReadNumbers<3>(date, '-');
    const auto hm = ReadNumbers<2>(time, ':');
    if (!ymd || !hm) {
        dcm::AutomationDate invalid;
        invalid.valid = false;
        return invalid;
    }
    return dcm::AutomationDate::FromParts((*ymd)[0], (*ymd)[1], (*ymd)[2], (*hm)[0], (*hm)[1], 0);
}

// An invalid date, or one ToParts cannot split, gives the catalogue's invalid-date message.
// Otherwise the result looks like "2024-03-07 09:05", with zero-padded fields.
std::string FormatDateTimeDefault(const dcm::AutomationDate& dateTime) {
    dcm::DateTimeParts parts;
    if (!dateTime.valid || !dateTime.ToParts(parts))
        return catalogue::msg::kInvalidDateTime;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.year, parts.month, parts.day,
                  parts.hour, parts.minute);
    return text;
}
