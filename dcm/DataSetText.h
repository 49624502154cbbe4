#pragma once
// The character set a data set declares for its text values.

#include <string>

namespace dcm {

class CDicomTagStream;

// The Specific Character Set (0008,0005) as stored, its terms joined by backslashes;
// empty when the data set declares none.
std::string DeclaredCharacterSet(const CDicomTagStream& dataSet);

} // namespace dcm
