#pragma once
// Filling a sample buffer from the pixel data of a DICOM image.

#include <array>
#include <cstdint>
#include <span>

#include "pixels/CImageData.h"

namespace dcm {
class CDicomImage;
}

// Bits Stored of the image; without it Bits Allocated, else 16.
int BitsStoredOf(const dcm::CDicomImage& image);

// The resampling ceiling for an image: 4096 up to 12 bits stored, else the largest
// value the bits hold, so that zooming never clips what zoom 1 shows.
std::uint16_t MaxValueFor(int bitsStored);

// How stored samples sit in their cells: Bits Stored bits ending at High Bit, two's
// complement when signed.
struct CStoredBits {
    int bitsAllocated = 16;
    int bitsStored = 16;
    int highBit = 15;
    bool isSigned = false;
};

// Moves the stored bits of each sample to the bottom of its word and clears the bits
// above them, or for signed samples copies the sign into them. False when nothing
// needed to change (the words are then untouched).
bool NormaliseSamples(std::span<std::uint16_t> words, const CStoredBits& bits);

// Fills the buffer with the image's Columns x Rows grey samples (the exceptions of the
// size accessors pass to the caller), one word each: 16-bit words, 8-bit samples
// widened, compressed frames decoded; the stored bits moved to the bottom of the word
// (masked, or sign-extended for Pixel Representation 1). 16-bit words that need no
// change share the element's storage instead of being copied.
// False, with an empty buffer, when the pixel data is missing, 16-bit data stored as
// bytes, too short, of a format not shown (colour, 32 bits), or a frame that does not
// decode: the picture is then black, and nothing of the declared size is allocated for
// uncompressed data too short for it, since a small damaged file may declare 65535 x 65535.
// `frame` counts from 0; a frame the image does not have reads as nothing.
[[nodiscard]] bool ReadPixels(const dcm::CDicomImage& image, CImageData& buffer, int frame = 0);

// Whether the image is shown in colour: RGB, the YBR interpretations and PALETTE COLOR.
bool IsColourImage(const dcm::CDicomImage& image);

// The red, green and blue planes of a colour image's frame, each a buffer as ReadPixels
// fills (samples at the bottom of the word; more than 8 bits cut to their top 8): RGB as stored,
// YBR converted (once: the JPEG and JPEG 2000 decoders already answer RGB), a palette
// image expanded through its tables into 8-bit values. Interleaved and planar
// layouts, and the two-pixel groups of uncompressed YBR_FULL_422. False, with the
// planes empty, for what ReadPixels also refuses and for missing or unusable tables.
[[nodiscard]] bool ReadColourPixels(const dcm::CDicomImage& image, std::array<CImageData, 3>& rgb,
                                    int frame = 0);

// The samples of one frame as the display keeps them: grey, or the three colour planes.
struct CFramePixels {
    bool read = false; // false: the frame could not be read (it shows black)
    CImageData grey;   // colour images: empty
    std::array<CImageData, 3> colour;
};

// Reads a frame the way its photometric interpretation asks.
CFramePixels ReadFramePixels(const dcm::CDicomImage& image, int frame);

// Computes once what reading frames asks of the image (its accessors keep their first
// answer), so that afterwards several threads may read frames of it at the same time.
void PrepareConcurrentReads(const dcm::CDicomImage& image);
