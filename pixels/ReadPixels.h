#pragma once
// Filling a sample buffer from the pixel data of a DICOM image.

#include <cstdint>

#include "pixels/CImageData.h"

namespace dcm {
class CDicomImage;
}

// Bits Stored of the image; without it Bits Allocated, else 16.
int BitsStoredOf(const dcm::CDicomImage& image);

// The resampling ceiling for an image: 4096 up to 12 bits stored, else the largest
// value the bits hold, so that zooming never clips what zoom 1 shows.
std::uint16_t MaxValueFor(int bitsStored);

// Fills the buffer with the image's Columns x Rows samples (their exceptions pass to
// the caller). Pixel data in words shares the element's storage instead of copying it.
// False, with an empty buffer, when the pixel data is missing, stored as bytes, or
// holds fewer words than the image needs: the picture is then black, and nothing of
// the declared size is allocated, since a small damaged file may declare 65535 x 65535.
[[nodiscard]] bool ReadPixels(const dcm::CDicomImage& image, CImageData& buffer);
