#pragma once
// Text values of a data set decoded into the program's text (UTF-8) by the data set's
// Specific Character Set (0008,0005).

#include <string>
#include <string_view>

namespace dcm {

// `charset` is the value of (0008,0005) as stored: one or more defined terms separated by
// backslashes, empty when the data set declares none. With none, the bytes are read as
// Windows-1252, the code page of the scanner and the media index, so files that declare
// nothing read as they always have. Bytes that the declared set cannot decode, and sets
// this program does not know, are read as Windows-1252 too: never dropped.
std::string DecodeText(std::string_view bytes, std::string_view charset);

// A person name: its component groups ("=" between the alphabetic, ideographic and
// phonetic forms) and components ("^") kept, each decoded on its own, since code
// extensions return to the initial set at every delimiter.
std::string DecodePersonName(std::string_view bytes, std::string_view charset);

} // namespace dcm
