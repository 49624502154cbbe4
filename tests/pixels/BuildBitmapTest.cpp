/*
 * Tests BuildBitmap, which turns a sample buffer into a 24-bit bottom-up bitmap through a window
 * table and a display orientation, and GreyOf, which looks up one sample according to its sample
 * format. Each buffer sample gets a distinct value, so a misplaced one shows. PictureGrey reads a
 * pixel back at a display position relative to the data part's top-left corner. The tests cover
 * placement for all eight orientation codes, header layout, background, an empty buffer, and
 * signed 12-bit samples.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "pixels/BuildBitmap.h"
#include "pixels/Orientation.h"

namespace {

// A window whose table is a plain ramp over 0 .. 255 for samples 0 .. 255.
CLut RampLut() {
    // Centre 128 and width 256 span samples 0 to 255, so each table entry there equals its sample.
    CLut lut(4096);
    (void)lut.SetWindow(128, 256, false, false, true);
    return lut;
}

CImageData Buffer(int width, int height) {
    CImageData buffer;
    buffer.Resize(width, height, 4096);
    // Sample 40 + 30y + 10x is distinct for every pixel; for a 3 by 2 buffer it runs from 40 to
    // 100, inside the ramp.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            buffer.SetSample(x, y, static_cast<std::uint16_t>(40 + 30 * y + 10 * x));
    return buffer;
}

std::uint8_t PictureGrey(const CDisplayBitmap& bitmap, CPoint p) {
    // The display position is shifted by the data part's top-left corner before the row and the
    // 3-byte pixel are read; equal channels confirm a grey pixel.
    const std::uint8_t* row = bitmap.dib.PictureRow(p.y - bitmap.dataTopLeft.y);
    const std::uint8_t* pixel = row + 3 * (p.x - bitmap.dataTopLeft.x);
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
    return pixel[0];
}

TEST(BuildBitmap, PlacesEverySampleWhereTheOrientationSendsIt) {
    const CImageData buffer = Buffer(3, 2);
    const CLut lut = RampLut();
    const CPoint offset{2, 1};
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        const CDisplayRecord display{code, 8, 5};
        CDisplayBitmap bitmap;
        BuildBitmap(buffer, offset, display, lut, {}, bitmap);
        // Odd codes turn the picture a quarter, swapping the 8 by 5 display to 5 by 8 and the 3 by
        // 2 data to 2 by 3.
        EXPECT_EQ(bitmap.displayedWidth, code % 2 ? 5 : 8);
        EXPECT_EQ(bitmap.displayedHeight, code % 2 ? 8 : 5);
        EXPECT_EQ(bitmap.dib.Width(), code % 2 ? 2 : 3);
        EXPECT_EQ(bitmap.dib.Height(), code % 2 ? 3 : 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Each buffer sample, placed at the offset and sent through the orientation, must
                // show its table grey at that spot.
                const CPoint shown = orientation::ToDisplay(code, {x + offset.x, y + offset.y}, 8, 5);
                EXPECT_EQ(PictureGrey(bitmap, shown), lut.table()[buffer.GetSample(x, y)]);
            }
        }
    }
}

TEST(BuildBitmap, DataPartSitsInsideThePicture) {
    const CImageData buffer = Buffer(3, 2);
    CDisplayBitmap bitmap;
    BuildBitmap(buffer, {2, 1}, {0, 8, 5}, RampLut(), {}, bitmap);
    EXPECT_EQ(bitmap.dataTopLeft, (CPoint{2, 1}));
    BuildBitmap(buffer, {2, 1}, {2, 8, 5}, RampLut(), {}, bitmap);
    // Code 2 turns the picture half round: 3 wide starting at 2 in an 8-wide picture leaves 8 - 2
    // - 3 = 3, and 2 high starting at 1 in 5 leaves 5 - 1 - 2 = 2.
    EXPECT_EQ(bitmap.dataTopLeft, (CPoint{3, 2}));
    BuildBitmap(buffer, {2, 1}, {1, 8, 5}, RampLut(), {}, bitmap);
    // Code 1 sends (x, y) to (4 - y, x) in the 5-wide turned picture, so rows 1 to 2 land in
    // columns 3 down to 2, and columns 2 to 4 land in rows 2 to 4.
    EXPECT_EQ(bitmap.dataTopLeft, (CPoint{2, 2}));
}

TEST(BuildBitmap, StoresRowsBottomUpPaddedToFourBytes) {
    const CImageData buffer = Buffer(3, 2);
    const CLut lut = RampLut();
    CDisplayBitmap bitmap;
    BuildBitmap(buffer, {0, 0}, {0, 3, 2}, lut, {}, bitmap);
    const CBitmapInfoHeader& h = bitmap.dib.Header();
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, 24);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.xPelsPerMeter, 2835);
    EXPECT_EQ(h.yPelsPerMeter, 2835);
    // 3 pixels × 3 bytes = 9, padded to 12; two rows make the 24 bytes of sizeImage.
    EXPECT_EQ(bitmap.dib.Stride(), 12);
    EXPECT_EQ(h.sizeImage, 24u);
    ASSERT_EQ(bitmap.dib.Bits().size(), 24u);
    // The picture's top-left sample is the first pixel of the last row in memory.
    EXPECT_EQ(bitmap.dib.Bits()[12], lut.table()[buffer.GetSample(0, 0)]);
    // The picture's bottom row, sample row 1, is stored first.
    EXPECT_EQ(bitmap.dib.Bits()[0], lut.table()[buffer.GetSample(0, 1)]);
}

TEST(BuildBitmap, BackgroundIsTheGreyOfTheFirstEntry) {
    CLut lut(4096);
    (void)lut.SetWindow(100, 50, true, false, true);
    CDisplayBitmap bitmap;
    BuildBitmap(Buffer(2, 2), {0, 0}, {0, 2, 2}, lut, {}, bitmap);
    // Under this window the table's first entry is white, and the background repeats that grey in
    // all three channels.
    EXPECT_EQ(bitmap.background, (CRgb{255, 255, 255}));
}

TEST(BuildBitmap, EmptyBufferGivesAnEmptyDataPart) {
    CDisplayBitmap bitmap;
    // The displayed size still comes from the record, while the data part has no pixels.
    BuildBitmap(CImageData{}, {0, 0}, {0, 10, 10}, RampLut(), {}, bitmap);
    EXPECT_EQ(bitmap.displayedWidth, 10);
    EXPECT_EQ(bitmap.dib.Width(), 0);
    EXPECT_TRUE(bitmap.dib.Bits().empty());
}

struct GreyCase {
    const char* name;
    bool isSigned;
    std::uint16_t sample;
    int grey;
};

TEST(GreyOf, LooksSamplesUpAsTheirFormatSays) {
    CLut unsignedLut(4096); // 2048 / 4096
    CLut signedLut(4096);
    (void)signedLut.SetWindow(0, 2000, false, true, true);
    // Signed window centre 0, width 2000: -1000 maps to 0, 0 to 127, and 1000 to 255. Signed
    // 12-bit lookups use only the low 12 bits, so 0x7FFF reads as -1, near mid grey, and 0x0800 is
    // -2048, which takes the first entry. Unsigned samples past the 4096 entries clamp to the last
    // one.
    const GreyCase cases[] = {
        {"unsigned centre", false, 2048, 127},
        {"unsigned beyond the table uses the last entry", false, 60000, 255},
        {"signed zero is mid-grey", true, 0, 127},
        {"signed -1000 is black", true, static_cast<std::uint16_t>(-1000), 0},
        {"signed 1000 is white", true, 1000, 255},
        {"signed word with garbage above bit 12", true, static_cast<std::uint16_t>(0x7000 | 0x0FFF), 127},
        {"smallest signed value uses the first entry", true, 0x0800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CLut& lut = c.isSigned ? signedLut : unsignedLut;
        EXPECT_EQ(GreyOf(lut, CSampleFormat::Make(c.isSigned, 12), c.sample), c.grey);
    }
}

TEST(BuildBitmap, SignedBufferRendersMidGreyAtZero) {
    const CSampleFormat format = CSampleFormat::Make(true, 12);
    CLut lut(4096);
    (void)lut.SetWindow(0, 2000, false, true, true);
    CImageData buffer;
    buffer.Resize(3, 1, 4096);
    buffer.SetSample(0, 0, static_cast<std::uint16_t>(-1000));
    buffer.SetSample(1, 0, 0);
    buffer.SetSample(2, 0, 1000);
    CDisplayBitmap bitmap;
    // The same signed lookups done through BuildBitmap, with the signed format passed in place of
    // the default one.
    BuildBitmap(buffer, {0, 0}, {0, 3, 1}, lut, format, bitmap);
    EXPECT_EQ(PictureGrey(bitmap, {0, 0}), 0);
    EXPECT_EQ(PictureGrey(bitmap, {1, 0}), 127);
    EXPECT_EQ(PictureGrey(bitmap, {2, 0}), 255);
}

} // namespace
