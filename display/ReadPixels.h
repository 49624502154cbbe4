#pragma once
// Filling a sample buffer from the pixel data of a DICOM image.

#include <cstdint>

#include "display/CImageData.h"

namespace dcm {
class CDicomImage;
}

// Bits Stored of the image; without it Bits Allocated, else 16.
int BitsStoredOf(const dcm::CDicomImage& image);

// The resampling ceiling for an image: 4096 up to 12 bits stored, else the largest
// value the bits hold, so that zooming never clips what zoom 1 shows.
std::uint16_t MaxValueFor(int bitsStored);

// Sizes the buffer to Columns x Rows (their exceptions pass to the caller) and copies
// the 16-bit pixel words row by row. False when the pixel data is missing, stored as
// bytes, or holds fewer words than the image needs: the samples it lacks are 0, and
// nothing past the element's words is ever read.
[[nodiscard]] bool ReadPixels(const dcm::CDicomImage& image, CImageData& buffer);
