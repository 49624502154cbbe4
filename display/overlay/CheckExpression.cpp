/*
 * Evaluates the "field operator operand" conditions of the layout. SplitWords cuts the expression
 * into three words, and the field's text comes from the caller's lookup. Either a case-blind text
 * comparison or a numeric one on leading numbers then decides. LeadingNumber reads those numbers
 * the same way whatever the C locale is.
 */
#include "display/overlay/CheckExpression.h"

#include <array>
#include <charconv>

#include "annotate/LayoutReader.h"

namespace {

// Words are cut to the 99 characters the expression buffers hold.
constexpr std::size_t kMaxWord = 99;

// Always fills all three views: missing words are left empty and words after the third are
// dropped. A word longer than kMaxWord is cut, but the scan still steps over its whole length.
std::array<std::string_view, 3> SplitWords(std::string_view text) {
    std::array<std::string_view, 3> words;
    std::size_t i = 0;
    for (auto& word : words) {
        while (i < text.size() && layout::IsWhiteSpace(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !layout::IsWhiteSpace(text[i]))
            ++i;
        word = text.substr(start, std::min(i - start, kMaxWord));
    }
    return words;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace

// The sign is taken here so that from_chars never sees one, and a second sign, as in "+-3", leaves
// the value 0. Example: "  -12.5mm" skips the spaces, notes the minus, reads 12.5 and returns
// -12.5.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && layout::IsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double value = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars takes no sign of its own here, and reads "inf" and "nan" as atof does.
    if (first != last && *first != '+' && *first != '-') {
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range)
            value = 0.0;
    }
    return negative ? -value : value;
}

bool EvaluateCheck(std::string_view expression, const FieldLookup& fieldValue) {
    const auto [field, op, operand] = SplitWords(expression);
    const std::string value = fieldValue(field);
    // A quoted operand's first and last characters are dropped as its quotes; any text operator
    // other than != and == holds.
    if (!operand.empty() && (operand.front() == '\'' || operand.front() == '"')) {
        if (operand.size() < 2)
            return false; // a lone quote is no literal
        const std::string_view literal = operand.substr(1, operand.size() - 2);
        if (op == "!=")
            return !EqualIgnoringCase(value, literal);
        if (op == "==")
            return EqualIgnoringCase(value, literal);
        return true;
    }
    // Example: "Age >= 40" with the value "052Y" compares 52 >= 40 and holds; a field without a
    // leading number reads as 0.
    const double left = LeadingNumber(value);
    const double right = LeadingNumber(operand);
    if (op == "!=")
        return left != right;
    if (op == "==")
        return left == right;
    if (op == ">")
        return left > right;
    if (op == ">=")
        return left >= right;
    if (op == "<")
        return left < right;
    if (op == "<=")
        return left <= right;
    return true;
}
