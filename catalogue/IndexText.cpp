/*
 * Implements the index's text helpers on byte positions. Find turns std::string_view's unsigned
 * positions into signed ones, where -1 means not found. Callers can then do arithmetic on a
 * missing bound, such as -1 + 1 or a negative length, and Mid turns that into 0 or an empty result
 * instead of an exception. TakeElement, ReadAttribute and LeadingText combine the two to cut
 * elements out of the index and read values from them.
 */
#include "catalogue/IndexText.h"

namespace {

constexpr auto npos = std::string_view::npos;

// A substring whose bounds may be missing: a start before the text begins at 0, a
// negative length is empty and a length past the end stops at the end.
std::string Mid(std::string_view text, std::ptrdiff_t start, std::ptrdiff_t length) {
    if (start < 0)
        start = 0;
    if (length <= 0 || static_cast<std::size_t>(start) >= text.size())
        return {};
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

std::ptrdiff_t Find(std::string_view text, std::string_view what, std::size_t from = 0) {
    const auto pos = text.find(what, from);
    return pos == npos ? -1 : static_cast<std::ptrdiff_t>(pos);
}

} // namespace

// Builds the result in a new string from the text between matches. Because from is not empty,
// start stays 0 only when nothing matched, and then the text is left untouched. Searching on from
// start after each match keeps matches from overlapping: replacing "aa" in "aaa" makes one
// replacement.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    std::string out;
    std::size_t start = 0;
    for (auto pos = text.find(from); pos != npos; pos = text.find(from, start)) {
        out.append(text, start, pos - start);
        out.append(to);
        start = pos + from.size();
    }
    if (start == 0)
        return;
    out.append(text, start, npos);
    text = std::move(out);
}

std::string CleanIndexText(std::string text) {
    ReplaceAll(text, "\xC2\xB0", "\xB0");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "&apos;", "'");
    ReplaceAll(text, "&amp;", "&");
    ReplaceAll(text, "&quot;", "\"");
    return text;
}

// When the end tag comes before the start, end + close.size() - begin is negative and Mid returns
// an empty element. ReplaceAll then removes nothing, because it ignores an empty pattern. For
// source "<a x=1>t</a><b/>" and name "a", begin 0 and end 8 give the 12-byte "<a x=1>t</a>".
std::string TakeElement(std::string& source, std::string_view name) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    const auto begin = Find(source, open);
    const auto end = Find(source, close);
    if (begin < 0 || end < 0)
        return {};
    std::string element = Mid(source, begin, end + static_cast<std::ptrdiff_t>(close.size()) - begin);
    ReplaceAll(source, element, "");
    return element;
}

// The value runs from just after the first quote at or after name= up to the next quote. When that
// closing quote is missing the length is negative and the value is empty. For the text w="512" and
// name "w", quotes at 2 and 6 give "512".
std::string ReadAttribute(std::string_view element, std::string_view name) {
    const auto at = Find(element, std::string(name) + "=");
    if (at < 0)
        return {};
    const auto quote = Find(element, "\"", static_cast<std::size_t>(at));
    const auto start = quote + 1; // the text's start when there is no quote
    const auto end = Find(element, "\"", static_cast<std::size_t>(start));
    return Mid(element, start, end - start);
}

// With no "<" after the start the length is negative and the result empty. For "<id>42</id>", ">"
// at 3 and "<" at 6 give "42".
std::string LeadingText(std::string_view element) {
    const auto start = Find(element, ">") + 1;
    const auto end = Find(element, "<", static_cast<std::size_t>(start));
    return Mid(element, start, end - start);
}
