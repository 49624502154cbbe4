#pragma once
// The storable form of a sample buffer. Archive layout, little-endian, no padding:
// maxValue (2 bytes), width (4, signed), height (4, signed), then width x height
// samples of 2 bytes, row-major.

#include "pixels/CByteArchive.h"
#include "pixels/CImageData.h"

class CImageDataSerializable : public CImageData {
public:
    static constexpr const char* kClassName = "CImageDataSerializable";
    static constexpr int kSchema = 1;

    CImageDataSerializable() = default;

    // Storing writes the layout above. Loading first empties the buffer; a size field
    // or sample block cut short raises the archive's end-of-file error, and a negative
    // size is bad data (the buffer then stays empty).
    void Serialize(CByteArchive& archive);
};
