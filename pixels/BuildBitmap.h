#pragma once
// Turning the zoomed buffer into the displayed picture: through the orientation and
// the grey-level table into a 24-bit bitmap.

#include <array>
#include <cstdint>

#include "pixels/CDib.h"
#include "pixels/CDisplayGeometry.h"
#include "pixels/CImageData.h"
#include "pixels/CLut.h"
#include "pixels/CSampleFormat.h"
#include "pixels/Rect.h"

struct CRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const CRgb&) const = default;
};

// What a cell draws: the displayed picture's size, the colour around the image data,
// and the bitmap of the part that holds image data with its top-left in the picture.
struct CDisplayBitmap {
    int displayedWidth = 0;
    int displayedHeight = 0;
    CRgb background;
    CPoint dataTopLeft;
    CDib dib;
};

// The grey of a stored sample: unsigned samples index the table directly (clamped to
// its last entry); signed ones are sign-extended and index it at value + entryCount / 2,
// clamped to the table.
std::uint8_t GreyOf(const CLut& lut, CSampleFormat format, std::uint16_t sample);

// `zoomed` lies at `drawOffset` inside the zoomed viewport described by `display`.
void BuildBitmap(const CImageData& zoomed, CPoint drawOffset, const CDisplayRecord& display, const CLut& lut,
                 CSampleFormat format, CDisplayBitmap& out);

// The same for a colour image: three zoomed buffers of one size (red, green, blue), each
// channel through the same table. Buffers of different sizes draw nothing.
void BuildColourBitmap(const std::array<const CImageData*, 3>& zoomed, CPoint drawOffset,
                       const CDisplayRecord& display, const CLut& lut, CSampleFormat format,
                       CDisplayBitmap& out);
