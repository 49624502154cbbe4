/*
 * Checks that CImageData keeps a per-row pointer table over its sample buffer and ignores
 * out-of-range sample access. Also checks that copies and moves leave buffers and row tables
 * consistent, and that CImageDataSerializable writes and reads a fixed little-endian layout. Ramp
 * builds a known image in which the sample at column c, row r is r * 100 + c, so a misplaced
 * sample shows as a wrong number: (3, 2) holds 203. The archive tests feed the bytes written by
 * one Serialize call into a second Serialize call, so whether Serialize saves or loads follows the
 * archive it is given.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixels/CImageDataSerializable.h"

namespace {

CImageDataSerializable Ramp(int width, int height, std::uint16_t maxValue) {
    CImageDataSerializable image;
    image.Resize(width, height, maxValue);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image.SetSample(c, r, static_cast<std::uint16_t>(r * 100 + c));
    return image;
}

TEST(ImageData, RowTableFollowsEveryResize) {
    CImageData image;
    EXPECT_TRUE(image.IsEmpty());
    for (auto [w, h] : {std::pair{3, 2}, std::pair{5, 4}, std::pair{1, 1}}) {
        image.Resize(w, h, 4096);
        // Each Resize must rebuild the row table to exactly h entries, with row r starting r * w
        // samples into the data, even when shrinking from 5 x 4 to 1 x 1.
        ASSERT_EQ(image.rowTable().size(), static_cast<std::size_t>(h));
        for (int r = 0; r < h; ++r)
            EXPECT_EQ(image.rowTable()[static_cast<std::size_t>(r)], image.data().data() + r * w);
    }
}

TEST(ImageData, ResizeKeepsSamplesAndCeilingWhenAsked) {
    CImageData image;
    image.Resize(2, 2, 4096);
    image.Fill(7);
    // A maxValue of 0 keeps the current ceiling, and resizing to the same size keeps the samples,
    // so the 7 survives both calls.
    image.Resize(2, 2, 0);
    EXPECT_EQ(image.maxValue(), 4096);
    EXPECT_EQ(image.GetSample(1, 1), 7);
    image.Resize(2, 2, 100);
    EXPECT_EQ(image.maxValue(), 100);
    EXPECT_EQ(image.GetSample(1, 1), 7);
}

TEST(ImageData, GuardsAccessOutsideTheBuffer) {
    CImageData image;
    image.Resize(2, 3, 4096);
    image.Fill(1);
    // Each point lies one step outside the 2 x 3 buffer: writes there must be dropped and reads
    // must return 0, and the loop below confirms that no in-range sample was touched.
    for (auto [c, r] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, 3}, std::pair{0, -1}}) {
        image.SetSample(c, r, 9);
        EXPECT_EQ(image.GetSample(c, r), 0);
    }
    for (std::uint16_t s : image.data())
        EXPECT_EQ(s, 1);
    // Column 1, row 2 is the last sample; reading it through Row(2) checks that Row and SetSample
    // agree.
    image.SetSample(1, 2, 9);
    EXPECT_EQ(image.Row(2)[1], 9);
}

TEST(ImageData, CopiesAreIndependentAndMovesKeepRows) {
    const CImageDataSerializable source = Ramp(4, 3, 4096);
    CImageData copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.maxValue(), 4096);
    ASSERT_EQ(copy.width(), 4);
    // Writing to the copy must not reach the source, so CopyFrom has to duplicate the samples.
    copy.SetSample(0, 0, 999);
    EXPECT_EQ(source.GetSample(0, 0), 0);

    CImageData moved(std::move(copy));
    EXPECT_EQ(moved.GetSample(3, 2), 203);
    // After the move the row table must point into the new owner's buffer: row 2 of a 4-wide image
    // starts 8 samples in.
    EXPECT_EQ(moved.rowTable()[2], moved.data().data() + 8);
    EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move): the source is left empty
}

TEST(ImageDataArchive, StoresTheDocumentedLayout) {
    CImageDataSerializable image = Ramp(2, 1, 0x1234);
    CByteArchive out;
    image.Serialize(out);
    const std::vector<std::uint8_t> expected = {
        0x34, 0x12,             // maxValue
        0x02, 0x00, 0x00, 0x00, // width 2
        0x01, 0x00, 0x00, 0x00, // height 1
        0x00, 0x00, 0x01, 0x00, // samples 0, 1
    };
    // The layout is a 16-bit maxValue, then a 32-bit width and a 32-bit height, then one 16-bit
    // word per sample in row order, each little-endian as the maxValue bytes show.
    EXPECT_EQ(out.Bytes(), expected);
}

TEST(ImageDataArchive, RoundTrips) {
    CImageDataSerializable image = Ramp(5, 3, 4096);
    CByteArchive out;
    image.Serialize(out);
    CByteArchive in(out.Bytes());
    CImageDataSerializable loaded = Ramp(1, 1, 7); // replaced by the load
    loaded.Serialize(in);
    EXPECT_EQ(loaded.maxValue(), 4096);
    ASSERT_EQ(loaded.width(), 5);
    ASSERT_EQ(loaded.height(), 3);
    EXPECT_TRUE(std::equal(loaded.data().begin(), loaded.data().end(), image.data().begin()));
    // The loaded image's row table is rebuilt for the new width: row 2 of a 5-wide image starts at
    // sample 10.
    EXPECT_EQ(loaded.rowTable()[2], loaded.data().data() + 10);
    // The load must consume exactly the bytes the save wrote.
    EXPECT_EQ(in.Remaining(), 0u);
}

struct BrokenArchive {
    const char* name;
    std::vector<std::uint8_t> bytes;
    CArchiveException::Cause cause;
};

TEST(ImageDataArchive, RejectsDamagedArchivesAndStaysEmpty) {
    const BrokenArchive cases[] = {
        {"ends inside the size field",
         {0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x01},
         CArchiveException::Cause::EndOfFile},
        {"ends inside maxValue", {0x00}, CArchiveException::Cause::EndOfFile},
        {"fewer samples than the size says",
         {0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00},
         CArchiveException::Cause::EndOfFile},
        {"size claims far more than the archive holds",
         {0x00, 0x10, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
         CArchiveException::Cause::EndOfFile},
        {"negative width",
         {0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00},
         CArchiveException::Cause::BadData},
    };
    // Each case starts from a filled 3 x 3 image, so a failed load has to leave the image empty
    // rather than keep the old samples.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDataSerializable image = Ramp(3, 3, 4096);
        CByteArchive in(c.bytes);
        try {
            image.Serialize(in);
            ADD_FAILURE() << "no archive error";
        } catch (const CArchiveException& e) {
            // A declared size larger than the remaining bytes is reported as EndOfFile, while a
            // negative width is reported as BadData.
            EXPECT_EQ(e.GetCause(), c.cause);
        }
        EXPECT_TRUE(image.IsEmpty());
    }
}

} // namespace
