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

// For encapsulated pixel data: the basic offset table, each fragment (file offset of
// its value, length) and each frame (its fragments' offsets and lengths), or why the
// frames cannot be found. Nothing for other pixel data.
void PrintEncapsulatedPixelData(std::ostream& out, const dcm::CDicomImage& image);

} // namespace dump
