#pragma once
#include <ostream>

namespace dcm {
class CDicomDictionary;
class CDicomImage;
class CDicomTagStream;
} // namespace dcm

namespace dump {

// Every element as the toolkit renders it; items of sequences as "item N", indented
// two blanks per level.
void PrintDataSet(std::ostream& out, const dcm::CDicomTagStream& dataSet,
                  const dcm::CDicomDictionary& dictionary, int level = 0);
// One line per private attribute: name, variant type code, value.
void PrintPrivateAttributes(std::ostream& out, const dcm::CDicomImage& image);

} // namespace dump
