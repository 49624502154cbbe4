// The conversion of a string variant to the type its stream entry declared: the
// scanner writes 64-bit integers and decimals as text.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "dcm/Variant.h"

namespace dcm {

namespace {

// The largest magnitude of a decimal (a 96-bit integer) and its most decimal places.
constexpr std::string_view kDecimalMax = "79228162514264337593543950335";
constexpr std::size_t kDecimalMaxScale = 28;
// Exponents beyond this are not numbers anyone writes; refusing them bounds the work.
constexpr int kExponentLimit = 1000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal number split at its decimal point, both parts as digit strings.
struct DecimalNumber {
    bool negative = false;
    std::string whole;    // no leading zeros
    std::string fraction; // as written
};

// [blanks][sign]digits[.digits][(e|E)[sign]digits][blanks], at least one digit.
std::optional<DecimalNumber> ParseNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    DecimalNumber number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number.negative = text[i++] == '-';
    std::string digits;
    std::size_t pointAt = std::string::npos;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            digits += text[i];
        else if (text[i] == '.' && pointAt == std::string::npos)
            pointAt = digits.size();
        else
            break;
    }
    if (digits.empty())
        return std::nullopt;
    if (pointAt == std::string::npos)
        pointAt = digits.size();
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == text.size())
            return std::nullopt;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > kExponentLimit)
                return std::nullopt;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;

    // Move the decimal point by the exponent, padding with zeros where needed.
    std::ptrdiff_t point = static_cast<std::ptrdiff_t>(pointAt) + exponent;
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    } else if (static_cast<std::size_t>(point) > digits.size()) {
        digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    }
    number.whole = digits.substr(0, static_cast<std::size_t>(point));
    number.fraction = digits.substr(static_cast<std::size_t>(point));
    number.whole.erase(0, number.whole.find_first_not_of('0'));
    return number;
}

// Keeps `places` digits of the fraction, rounding half to even as the automation
// conversions do; a carry may lengthen the whole part.
DecimalNumber Round(const DecimalNumber& number, std::size_t places) {
    if (number.fraction.size() <= places)
        return number;
    DecimalNumber rounded = number;
    rounded.fraction.resize(places);
    const std::string_view dropped = std::string_view(number.fraction).substr(places);
    const bool aboveHalf = dropped[0] > '5' ||
                           (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string_view::npos);
    const bool exactHalf = dropped[0] == '5' && !aboveHalf;
    std::string digits = rounded.whole + rounded.fraction;
    const bool lastOdd = !digits.empty() && (digits.back() - '0') % 2 == 1;
    if (aboveHalf || (exactHalf && lastOdd)) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    rounded.whole = digits.substr(0, digits.size() - places);
    rounded.fraction = digits.substr(digits.size() - places);
    rounded.whole.erase(0, rounded.whole.find_first_not_of('0'));
    return rounded;
}

// Digit strings without leading zeros compare by length, then character by character.
bool DigitsAbove(std::string_view digits, std::string_view limit) {
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() != limit.size())
        return digits.size() > limit.size();
    return digits > limit;
}

std::optional<std::uint64_t> WholeValue(const std::string& whole) {
    std::uint64_t value = 0;
    for (const char c : whole) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<Variant> ToInteger(const DecimalNumber& number, bool isSigned) {
    const DecimalNumber rounded = Round(number, 0);
    const auto magnitude = WholeValue(rounded.whole);
    if (!magnitude)
        return std::nullopt;
    const std::uint64_t signedLimit = std::uint64_t{1} << 63;
    if (isSigned) {
        if (rounded.negative ? *magnitude > signedLimit : *magnitude >= signedLimit)
            return std::nullopt;
        const std::uint64_t bits = rounded.negative ? 0 - *magnitude : *magnitude;
        return Variant::Int64(std::bit_cast<std::int64_t>(bits));
    }
    if (rounded.negative && *magnitude != 0)
        return std::nullopt;
    Variant variant = Variant::Int64(std::bit_cast<std::int64_t>(*magnitude));
    variant.type = VT_UI8;
    return variant;
}

std::optional<Variant> ToDecimal(const DecimalNumber& number) {
    if (DigitsAbove(number.whole, kDecimalMax))
        return std::nullopt;
    // Keep as many places as the 96-bit mantissa and the scale limit allow.
    for (std::size_t places = std::min(number.fraction.size(), kDecimalMaxScale);; --places) {
        const DecimalNumber rounded = Round(number, places);
        if (!DigitsAbove(rounded.whole + rounded.fraction, kDecimalMax)) {
            std::string fraction = rounded.fraction;
            while (!fraction.empty() && fraction.back() == '0')
                fraction.pop_back();
            const bool zero = rounded.whole.empty() && fraction.empty();
            Variant variant;
            variant.type = VT_DECIMAL;
            variant.text = rounded.negative && !zero ? "-" : "";
            variant.text += rounded.whole.empty() ? "0" : rounded.whole;
            if (!fraction.empty())
                variant.text += "." + fraction;
            return variant;
        }
        if (places == 0)
            return std::nullopt;
    }
}

} // namespace

std::optional<Variant> Variant::FromText(std::uint16_t type, std::string_view text) {
    if (type == VT_BSTR)
        return String(std::string(text));
    if (type != VT_I8 && type != VT_UI8 && type != VT_DECIMAL)
        return std::nullopt;
    const auto number = ParseNumber(text);
    if (!number)
        return std::nullopt;
    if (type == VT_DECIMAL)
        return ToDecimal(*number);
    return ToInteger(*number, type == VT_I8);
}

} // namespace dcm
