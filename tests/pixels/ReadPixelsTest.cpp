/*
 * Checks that ReadPixels fills a CImageData from a loaded image data set built with the authoring
 * helpers, and also checks BitsStoredOf and NormaliseSamples. A successful read sizes the buffer,
 * sets a ceiling from Bits Stored, and shares the image's pixel data when the stored words need no
 * change. A read that cannot fill the image returns false and empties the buffer, while a missing
 * size raises a dcm::CDicomException. Without drops the listed tags from a built data set so that
 * a case can replace or omit them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "dcm/CDicomException.h"
#include "pixels/ReadPixels.h"
#include "tests/support/DisplayFixtures.h"

namespace {

using authoring::ImageParams;
using authoring::MakeImageDataSet;
using displaytest::Load;
using displaytest::Without;

// These are the tag numbers passed to Without to drop or replace elements.
constexpr std::uint32_t kPixelData = 0x7FE00010;
constexpr std::uint32_t kBitsStored = 0x00280101;
constexpr std::uint32_t kBitsAllocated = 0x00280100;

TEST(ReadPixels, PlacesRowMajorSamplesOfANonSquareImage) {
    ImageParams params;
    params.columns = 256;
    params.rows = 192;
    for (int i = 0; i < 256 * 192; ++i)
        params.pixels.push_back(static_cast<std::uint16_t>(i % 4093));
    const auto image = Load(MakeImageDataSet(params));
    CImageData buffer;
    ASSERT_TRUE(ReadPixels(*image, buffer));
    ASSERT_EQ(buffer.width(), 256);
    ASSERT_EQ(buffer.height(), 192);
    EXPECT_EQ(buffer.maxValue(), 4096);
    for (auto [c, r] :
         {std::pair{0, 0}, std::pair{255, 0}, std::pair{0, 191}, std::pair{17, 100}, std::pair{255, 191}})
        EXPECT_EQ(buffer.GetSample(c, r), (r * 256 + c) % 4093) << c << ", " << r;
}

// Pixel data that cannot fill Rows x Columns leaves the buffer empty: the picture is
// black and nothing of the declared size is allocated.
TEST(ReadPixels, FailsWithAnEmptyBufferWhenThePixelDataCannotFillTheImage) {
    ImageParams params;
    params.rows = 3;
    params.columns = 4;
    const std::vector<std::uint8_t> bytes(32, 0x11);
    const std::vector<std::uint16_t> rowAndAHalf = {1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        authoring::CDataSetBuilder dataSet;
    } cases[] = {
        {"stored as bytes", Without(MakeImageDataSet(params), {kPixelData}).OB(kPixelData, bytes)},
        {"a row and a half", Without(MakeImageDataSet(params), {kPixelData}).OW(kPixelData, rowAndAHalf)},
        {"no pixel data", Without(MakeImageDataSet(params), {kPixelData})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Load(c.dataSet);
        CImageData buffer;
        // The buffer is sized first, so a failed read must actively clear it.
        buffer.Resize(2, 2);
        EXPECT_FALSE(ReadPixels(*image, buffer));
        EXPECT_TRUE(buffer.IsEmpty());
        EXPECT_TRUE(buffer.data().empty());
        // The ceiling also returns to 4096 after a failure.
        EXPECT_EQ(buffer.maxValue(), 4096);
    }
}

TEST(ReadPixels, SharesThePixelDataInsteadOfCopyingIt) {
    ImageParams params;
    params.rows = 2;
    params.columns = 3;
    params.pixels = {1, 2, 3, 4, 5, 6, 7}; // one word more than the image needs
    const auto image = Load(Without(MakeImageDataSet(params), {kPixelData}).OW(kPixelData, params.pixels));
    CImageData buffer;
    ASSERT_TRUE(ReadPixels(*image, buffer));
    EXPECT_TRUE(buffer.IsShared());
    // Const access is used so the checks read the buffer without calling the non-const accessor.
    // Only the first 6 of the 7 words are in view, at the same address as the image's pixel data.
    ASSERT_EQ(std::as_const(buffer).data().size(), 6u);
    EXPECT_EQ(std::as_const(buffer).data().data(), image->GetPixelData()->data());
    // Copies share the samples too.
    const CImageData copy(buffer);
    EXPECT_TRUE(copy.IsShared());
    EXPECT_EQ(copy.data().data(), image->GetPixelData()->data());
    // A write gives the buffer its own copy and leaves the image's pixel data alone.
    buffer.SetSample(0, 0, 99);
    EXPECT_FALSE(buffer.IsShared());
    EXPECT_EQ(buffer.GetSample(0, 0), 99);
    EXPECT_EQ(buffer.GetSample(2, 1), 6);
    EXPECT_EQ((*image->GetPixelData())[0], 1);
}

TEST(ReadPixels, PassesOnAMissingSize) {
    // Removing this one tag must make ReadPixels throw rather than return false, and the message
    // names the missing Columns element.
    const auto image = Load(Without(MakeImageDataSet({}), {0x00280011}));
    CImageData buffer;
    try {
        (void)ReadPixels(*image, buffer);
        ADD_FAILURE() << "no exception";
    } catch (const dcm::CDicomException& e) {
        EXPECT_EQ(e.Message(), "image with no COLUMNS tag");
    }
}

struct CeilingCase {
    int bitsStored;
    std::uint16_t maxValue;
};

TEST(ReadPixels, CeilingFollowsBitsStored) {
    // The ceiling is 2 to the power of bits minus 1, but never below 4096: 8 and 12 bits both give
    // 4096, 13 bits 8191 and 16 bits 65535.
    const CeilingCase cases[] = {{8, 4096}, {12, 4096}, {13, 8191}, {15, 32767}, {16, 65535}};
    for (const auto& c : cases) {
        ImageParams params;
        params.bitsStored = c.bitsStored;
        const auto image = Load(MakeImageDataSet(params));
        CImageData buffer;
        ASSERT_TRUE(ReadPixels(*image, buffer));
        EXPECT_EQ(buffer.maxValue(), c.maxValue) << c.bitsStored;
    }
}

TEST(ReadPixels, BitsStoredFallsBackToBitsAllocated) {
    ImageParams params;
    params.bitsStored = 12;
    // With Bits Stored removed, the result falls back to Bits Allocated (16 here, 8 below); with
    // both removed, the result is still 16.
    EXPECT_EQ(BitsStoredOf(*Load(Without(MakeImageDataSet(params), {kBitsStored}))), 16);
    EXPECT_EQ(BitsStoredOf(*Load(Without(MakeImageDataSet(params), {kBitsStored, kBitsAllocated}))), 16);
    params.bitsAllocated = 8;
    EXPECT_EQ(BitsStoredOf(*Load(Without(MakeImageDataSet(params), {kBitsStored}))), 8);
}

} // namespace

namespace {

TEST(ReadPixels, NormalisesStoredBitsToTheBottomOfTheWord) {
    const struct {
        const char* name;
        // The CStoredBits values in the order used here are the cell size in bits, Bits Stored,
        // High Bit and whether samples are signed.
        CStoredBits bits;
        std::uint16_t stored, normal;
    } cases[] = {
        {"bits above Bits Stored cleared", {16, 12, 11, false}, 0xF123, 0x0123},
        {"High Bit at the top: shifted down", {16, 12, 15, false}, 0x1230, 0x0123},
        {"signed: the sign copied up", {16, 12, 11, true}, 0x0FFF, 0xFFFF},
        {"signed positive", {16, 12, 11, true}, 0xF7FF, 0x07FF},
        {"8-bit signed", {8, 8, 7, true}, 0x0080, 0xFF80},
        {"High Bit past the cell ignored", {8, 8, 12, false}, 0x01FF, 0x00FF},
    };
    // With High Bit 15 and 12 bits stored, 0x1230 shifts down by 4 to 0x0123. Signed with High Bit
    // 11, 0x0FFF has bit 11 set so its upper bits fill to 0xFFFF, while 0xF7FF has it clear and
    // loses its upper bits. In an 8-bit cell, High Bit 12 behaves as 7 and only the low byte is
    // kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t word = c.stored;
        // NormaliseSamples returns true when it changed at least one word.
        EXPECT_TRUE(NormaliseSamples(std::span(&word, 1), c.bits));
        EXPECT_EQ(word, c.normal);
    }
    std::uint16_t full[] = {0xFFFF, 0x1234};
    // Sixteen bits stored in a 16-bit cell leave nothing to change, so it returns false and the
    // words stay as they were.
    EXPECT_FALSE(NormaliseSamples(full, {16, 16, 15, false}));
    EXPECT_EQ(full[0], 0xFFFF);
    // A frame clean but for a few samples far into it, in a block of its own and at the end.
    std::vector<std::uint16_t> frame(10000, 0x0123);
    frame[9000] = 0xF123;
    frame.back() = 0xF456;
    EXPECT_TRUE(NormaliseSamples(frame, {16, 12, 11, false}));
    EXPECT_EQ(frame[9000], 0x0123);
    EXPECT_EQ(frame.back(), 0x0456);
    // Exactly the two damaged samples change; all 9999 others keep 0x0123.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x0123), 9999);
    // Whole blocks only, unsigned and signed: none to change, or one at the very end.
    for (const auto& [bits, stored, normal] : {std::tuple{CStoredBits{16, 12, 11, false}, 0xF456, 0x0456},
                                               std::tuple{CStoredBits{16, 12, 11, true}, 0x0FFF, 0xFFFF}}) {
        SCOPED_TRACE(bits.isSigned ? "signed" : "unsigned");
        std::vector<std::uint16_t> blocks(8192, 0x0123);
        EXPECT_FALSE(NormaliseSamples(blocks, bits));
        blocks.back() = static_cast<std::uint16_t>(stored);
        EXPECT_TRUE(NormaliseSamples(blocks, bits));
        EXPECT_EQ(blocks.back(), normal);
        EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 0x0123), 8191);
    }
}

TEST(ReadPixels, ReadsEightBitSamplesFromBytesOrWords) {
    ImageParams params;
    params.rows = 2;
    params.columns = 3;
    params.bitsAllocated = 8;
    params.bitsStored = 8;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 200, 255, 0};
    // The words hold the same bytes in little-endian pairs, so 0x0201 gives 1 then 2, and both
    // encodings must yield the same six samples.
    const std::vector<std::uint16_t> words = {0x0201, 0xC803, 0x00FF};
    for (const auto& dataSet : {Without(MakeImageDataSet(params), {kPixelData}).OB(kPixelData, bytes),
                                Without(MakeImageDataSet(params), {kPixelData}).OW(kPixelData, words)}) {
        const auto image = Load(dataSet);
        CImageData buffer;
        ASSERT_TRUE(ReadPixels(*image, buffer));
        EXPECT_EQ(std::vector<std::uint16_t>(buffer.data().begin(), buffer.data().end()),
                  (std::vector<std::uint16_t>{1, 2, 3, 200, 255, 0}));
    }
}

TEST(ReadPixels, KeepsSharingSixteenBitWordsThatNeedNoChange) {
    ImageParams params;
    // These 16 samples fill a 4 x 4 image, as GetSample(3, 3) reading the last one shows. 0x0FFF
    // fits in 12 bits, so no word changes and the buffer shares the pixel data.
    params.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x0FFF};
    CImageData buffer;
    ASSERT_TRUE(ReadPixels(*Load(MakeImageDataSet(params)), buffer));
    EXPECT_TRUE(buffer.IsShared());
    params.pixels.back() = 0xF0FF; // bits above the 12 stored: copied and cleared
    // Reading into the same buffer again, one word now changes, so the buffer gets its own copy
    // with the upper bits cleared.
    ASSERT_TRUE(ReadPixels(*Load(MakeImageDataSet(params)), buffer));
    EXPECT_FALSE(buffer.IsShared());
    EXPECT_EQ(buffer.GetSample(3, 3), 0x00FF);
}

} // namespace
