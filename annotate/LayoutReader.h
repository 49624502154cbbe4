#pragma once
// The small reader of the overlay layout text. It is not an XML parser: elements are
// found by plain string searches, and the built-in layout definition is written for
// exactly these rules (explicit end tags, double-quoted values, no comments inside a
// layout). Text stays in the program's encoding (UTF-8).

#include <string>
#include <string_view>
#include <vector>

namespace layout {

// Children beyond this count of one element are ignored.
inline constexpr int kMaxChildren = 100;
// Every number read from a layout lies within +-kMaxNumber.
inline constexpr int kMaxNumber = 1000000;

// Blank, tab, carriage return, line feed, vertical tab and form feed.
bool IsWhiteSpace(char c);
std::string_view Trim(std::string_view text);

// Every element "<name ... </name>" of `text`, in document order. An element whose
// start tag ends in "/>" is that tag alone; an element without its end tag ends the
// search. Elements of one name do not nest.
std::vector<std::string> ExtractElements(std::string_view text, std::string_view name);

// The text between an element's first ">" and its last "<" (empty for a self-closing
// element); a text node is its own inner text.
std::string InnerText(std::string_view node);

// The characters after the first "<" up to white space, ">" or "/>"; "#text" for a
// node without "<".
std::string NodeName(std::string_view node);

// The child nodes of an element: elements, and text nodes trimmed of white space. At
// most kMaxChildren; white space between elements makes no node.
std::vector<std::string> SplitChildren(std::string_view element);

// The value of the first `name=` in the element's text (start tag first, then the
// content), between the next two double quotes, with the five predefined character
// references replaced. Empty when absent or when the closing quote is missing.
std::string GetAttribute(std::string_view element, std::string_view name);

// "&lt;", "&gt;", "&quot;", "&apos;" and, last, "&amp;" replaced by their characters.
std::string ReplaceReferences(std::string_view text);

// A leading decimal integer as atoi reads it (leading white space skipped, optional
// sign, up to the first non-digit, 0 if none), held within +-kMaxNumber.
int ParseNumber(std::string_view text);

} // namespace layout
