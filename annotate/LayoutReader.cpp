/*
 * Reads the layout text with plain string searches. ExtractElements finds each element of one name
 * in a text, SplitChildren cuts an element's inner text into child elements and trimmed text
 * nodes, and InnerText, NodeName and GetAttribute read parts of a single node. Both the outer
 * search and each child use ElementEnd, so they agree on where an element stops. Every result
 * except Trim's is an owned std::string, so it outlives the text it came from.
 */
#include "annotate/LayoutReader.h"

#include <algorithm>
#include <cstdint>

namespace layout {

namespace {

// Where the element starting at `start` (its "<") ends, one past its last character,
// or npos: a start tag ending in "/>" stands alone; otherwise through the first
// closing tag of its name.
std::size_t ElementEnd(std::string_view text, std::size_t start, std::string_view name) {
    // The first ">" after the "<" ends the start tag, and a "/" just before it makes the tag the
    // whole element: "<Br/>" at 0 ends at 5.
    const std::size_t close = text.find('>', start + 1);
    if (close != std::string_view::npos && text[close - 1] == '/' && close - 1 > start)
        return close + 1;
    const std::string endTag = "</" + std::string(name) + ">";
    // Otherwise the element runs through its end tag: in "<A>x</A>", "</A>" is found at 4 and the
    // end is 4 + 4 = 8.
    const std::size_t end = text.find(endTag, start + 1);
    if (end == std::string_view::npos)
        return std::string_view::npos;
    return end + endTag.size();
}

} // namespace

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> ExtractElements(std::string_view text, std::string_view name) {
    std::vector<std::string> elements;
    // Only the "<name" prefix is matched here; ElementEnd then looks for "</name>".
    const std::string startTag = "<" + std::string(name);
    std::size_t position = 0;
    for (;;) {
        const std::size_t start = text.find(startTag, position);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = ElementEnd(text, start, name);
        if (end == std::string_view::npos)
            break;
        elements.emplace_back(text.substr(start, end - start));
        // The search resumes after the element just taken, so the elements returned never overlap.
        position = end;
    }
    return elements;
}

std::string InnerText(std::string_view node) {
    const std::size_t open = node.find('<');
    if (open == std::string_view::npos)
        return std::string(node);
    const std::size_t close = node.find('>', open + 1);
    // A node whose start tag is unclosed or ends in "/>" has no inner text.
    if (close == std::string_view::npos || node[close - 1] == '/')
        return {};
    const std::size_t last = node.rfind('<');
    // Without a "<" after the start tag, as in "<A>", there is no end tag and the result is empty.
    if (last == std::string_view::npos || last <= close)
        return {};
    // For "<A k=\"1\"> x </A>" this is " x ": the text between the first ">" and the last "<",
    // untrimmed.
    return std::string(node.substr(close + 1, last - close - 1));
}

std::string NodeName(std::string_view node) {
    const std::size_t open = node.find('<');
    if (open == std::string_view::npos)
        return "#text";
    std::size_t end = open + 1;
    // "<Item x=\"1\">" gives "Item" and "<Br/>" gives "Br".
    while (end < node.size() && !IsWhiteSpace(node[end]) && node[end] != '>' &&
           !(node[end] == '/' && end + 1 < node.size() && node[end + 1] == '>'))
        ++end;
    return std::string(node.substr(open + 1, end - open - 1));
}

std::vector<std::string> SplitChildren(std::string_view element) {
    std::vector<std::string> children;
    const std::string inner = InnerText(element);
    std::string_view rest = Trim(inner);
    // Every pass uses a step, including one that only takes a text node and continues, so text
    // nodes count toward kMaxChildren as well.
    for (int step = 0; step < kMaxChildren && !rest.empty(); ++step) {
        const std::size_t open = rest.find('<');
        if (open == std::string_view::npos) {
            children.emplace_back(rest);
            break;
        }
        // Text before the next "<" becomes its own trimmed node, and the element is taken in the
        // next pass.
        if (open > 0) {
            children.emplace_back(Trim(rest.substr(0, open)));
            rest = Trim(rest.substr(open));
            continue;
        }
        const std::string name = NodeName(rest);
        std::size_t end = ElementEnd(rest, 0, name);
        // With no end tag, the child runs to the first "<name/>" after its start, or else to the
        // first "/>"; with neither, the split stops and the remaining text makes no child.
        if (end == std::string_view::npos) {
            const std::string emptyTag = "<" + name + "/>";
            const std::size_t empty = rest.find(emptyTag, 1);
            if (empty != std::string_view::npos) {
                end = empty + emptyTag.size();
            } else {
                const std::size_t selfClose = rest.find("/>", 1);
                if (selfClose == std::string_view::npos)
                    break;
                end = selfClose + 2;
            }
        }
        children.emplace_back(rest.substr(0, end));
        rest = Trim(rest.substr(end));
    }
    return children;
}

std::string GetAttribute(std::string_view element, std::string_view name) {
    if (name.empty())
        return {};
    // The name must be followed directly by "=", and the value lies between the next two double
    // quotes after it, wherever they are.
    const std::string key = std::string(name) + "=";
    const std::size_t at = element.find(key);
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = element.find('"', at + key.size());
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = element.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return ReplaceReferences(element.substr(open + 1, close - open - 1));
}

std::string ReplaceReferences(std::string_view text) {
    // Text without "&" holds no reference and is returned as it is.
    if (text.find('&') == std::string_view::npos)
        return std::string(text);
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string result(text);
    auto replaceAll = [&result](std::string_view from, char to) {
        std::string out;
        out.reserve(result.size());
        std::size_t position = 0;
        // Each pass builds a new string, replacing every non-overlapping match from left to right.
        for (std::size_t at; (at = result.find(from, position)) != std::string::npos;
             position = at + from.size()) {
            out.append(result, position, at - position);
            out += to;
        }
        out.append(result, position);
        result = std::move(out);
    };
    for (const auto& [from, to] : kReferences)
        replaceAll(from, to);
    // Last, so that "&amp;gt;" reads as "&gt;" and not as ">".
    replaceAll("&amp;", '&');
    return result;
}

int ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kMaxNumber);
    // Since the magnitude is at most kMaxNumber, both the negation and the cast stay within int.
    return static_cast<int>(negative ? -value : value);
}

} // namespace layout
