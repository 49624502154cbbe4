#pragma once
// Conversions between the program's 8-bit text (Windows-1252, the code page the
// scanner and the media index use) and Unicode.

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

} // namespace dcm
