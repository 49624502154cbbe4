#pragma once
// The media index is not parsed as XML. Three plain text operations take it apart,
// and what they accept is the index grammar. Positions count bytes.

#include <string>
#include <string_view>

// Degree sign from UTF-8 to Latin-1, then the five entities, each a single global
// substitution in this order (so "&amp;lt;" ends up as "&lt;").
std::string CleanIndexText(std::string text);

// Every non-overlapping occurrence of `from`, left to right, in one pass.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// The whole element from the first "<name" through the first "</name>", which is then
// removed from `source` wherever that exact text occurs. Empty when either is missing
// or the end tag comes first.
std::string TakeElement(std::string& source, std::string_view name);

// The double-quoted value after the first `name=` anywhere in the element's text.
std::string ReadAttribute(std::string_view element, std::string_view name);

// The text between the first ">" and the next "<".
std::string LeadingText(std::string_view element);
