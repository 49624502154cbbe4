#pragma once
// Text values of a data set decoded into the program's text (UTF-8) by the data set's
// Specific Character Set (0008,0005).

#include <string>
#include <string_view>
#include <vector>

namespace dcm {

class CDicomTagStream;

// `charset` is the value of (0008,0005) as stored: one or more defined terms separated by
// backslashes, empty when the data set declares none. With none, the bytes are read as
// Windows-1252, the code page of the scanner and the media index, so files that declare
// nothing read as they always have. Bytes that the declared set cannot decode, and sets
// this program does not know, are read as Windows-1252 too: never dropped.
//
// `bytes` may hold several values: the backslashes between them are kept, and code
// extensions return to the initial set at each one. Decoding the whole value and then
// splitting the result at '\' is safe in every set; splitting the bytes first is not,
// since a GBK or JIS X 0208 character can hold the byte 0x5C.
std::string DecodeText(std::string_view bytes, std::string_view charset);

// A person name: its component groups ("=" between the alphabetic, ideographic and
// phonetic forms) and components ("^") kept, each decoded on its own, since code
// extensions return to the initial set at every delimiter.
std::string DecodePersonName(std::string_view bytes, std::string_view charset);

// The values of decoded text: split at its backslashes, each trimmed of spaces; empty
// values are kept, so a value's position still says which one it is.
std::vector<std::string> SplitDecodedValues(std::string_view text);

// True for a defined term this program decodes ("ISO_IR 100", "ISO 2022 IR 87", "GB18030"...),
// leading and trailing spaces ignored; false for an unknown one and for the empty term.
bool IsKnownCharacterSet(std::string_view term);

// The Specific Character Set (0008,0005) of a data set as DecodeText takes it: its values
// joined by backslashes, empty when the data set has none. A sequence item without one
// uses the data set's that holds the sequence; the caller passes that down. (The reader
// drops an empty first value: "\ISO 2022 IR 87" comes back as "ISO 2022 IR 87", which
// decodes the same, since a double-byte set is never the initial one.)
std::string GetSpecificCharacterSet(const CDicomTagStream& dataSet);

} // namespace dcm
