#pragma once
// Conversions between the program's text (UTF-8), Windows-1252 (the code page of the
// scanner, the media index and stored annotations) and UTF-16.

#include <string>
#include <string_view>

namespace dcm {

// Each UTF-16 code unit becomes one byte; characters that Windows-1252 cannot
// show, and surrogate pairs, become '?'.
std::string Utf16ToWindows1252(std::u16string_view text);

// Every byte has a Unicode counterpart (the five unassigned bytes map to the C1
// controls of the same number, as Windows maps them), so this never fails.
std::u16string Windows1252ToUtf16(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);

// Surrogate pairs become one character; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// A byte that starts no valid sequence is read as Windows-1252, so nothing is lost.
std::u16string Utf8ToUtf16(std::string_view text);
// Characters Windows-1252 cannot show become '?'.
std::string Utf8ToWindows1252(std::string_view text);
// The first `characters` characters of UTF-8 text, never a part of one; a byte that
// starts no valid sequence counts as one character, as Utf8ToUtf16 reads it.
std::string_view Utf8Prefix(std::string_view text, std::size_t characters);
// The number of characters, counted the same way.
std::size_t Utf8Length(std::string_view text);
// Whether every character of the text has a Windows-1252 byte.
bool FitsWindows1252(std::string_view utf8);

} // namespace dcm
