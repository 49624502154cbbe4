/*
 * Tests CZoomPersistentData in three forms: its space-separated text read by Parse, the checks on
 * whether that text may drive the fit, and its binary archive form. Parse takes the image width
 * and height and uses them as the default right and bottom of the rectangle. The text fields are
 * read in order, and reading stops at the first field that is not a number; fields read before
 * that keep their values and the rest keep their defaults. The archive test pins the byte offsets
 * of the fields and checks that a short archive throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pixels/CZoomPersistentData.h"

namespace {

// One Parse input and the fields expected from it, checked against a 64 x 48 default.
struct ParseCase {
    const char* name;
    const char* text;
    // Expected as {left, top, right, bottom}. The text gives top before left, so "7 10 20 30 40"
    // yields {20, 10, 30, 40}.
    CRect rect;
    double fillX, fillY;
    int orientation;
};

// The first field is read and dropped. The next seven fill top, left, right, bottom, fillX, fillY
// and orientation. A field that is not read leaves rect {0, 0, 64, 48} and zeros elsewhere.
TEST(ZoomText, ReadsTheFieldsInTheirOrder) {
    const ParseCase cases[] = {
        {"all eight fields", "7 10 20 30 40 0.25 0.75 3", {20, 10, 30, 40}, 0.25, 0.75, 3},
        {"empty text keeps the defaults", "", {0, 0, 64, 48}, 0, 0, 0},
        {"only the ignored field", "1", {0, 0, 64, 48}, 0, 0, 0},
        {"stops at the first field that is no number", "1 5 x 9 9 1 1 1", {0, 5, 64, 48}, 0, 0, 0},
        {"any white space separates", "1\t2\n3  4\r\n5 6e-1 +7.5 -1", {3, 2, 4, 5}, 0.6, 7.5, -1},
        {"numbers may touch through their signs", "1 2-3 4 5 1 1 2", {-3, 2, 4, 5}, 1, 1, 2},
        {"a comma ends the reading", "1 2,3 4 5", {0, 2, 64, 48}, 0, 0, 0},
        {"integer part of a real field", "1 2 3 4 5 6 7 8.9", {3, 2, 4, 5}, 6, 7, 8},
        {"overlong integers saturate", "1 99999999999999 0 1 1", {0, 2147483647, 1, 1}, 0, 0, 0},
        {"a lone sign is no number", "1 2 3 4 5 - 1 1", {3, 2, 4, 5}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Labels a failing expectation with the case name, because all cases share one loop.
        SCOPED_TRACE(c.name);
        const CZoomPersistentData d = CZoomPersistentData::Parse(c.text, 64, 48);
        EXPECT_EQ(d.rect, c.rect);
        // Compares with DOUBLE_EQ because parsed values such as 6e-1 need not be exactly the
        // literal 0.6.
        EXPECT_DOUBLE_EQ(d.fillX, c.fillX);
        EXPECT_DOUBLE_EQ(d.fillY, c.fillY);
        EXPECT_EQ(d.orientation, c.orientation);
    }
}

TEST(ZoomText, ReadsInfiniteAndMissingNumbers) {
    // The strings "inf" and "nan" are accepted as numbers. An infinite fill makes the text
    // unusable for fitting even with a valid rectangle.
    const CZoomPersistentData d = CZoomPersistentData::Parse("1 0 0 8 8 inf nan 0", 8, 8);
    EXPECT_TRUE(std::isinf(d.fillX));
    EXPECT_TRUE(std::isnan(d.fillY));
    EXPECT_FALSE(d.IsUsableForFitting());
    // Out-of-range reals do not stop reading: 1e999 overflows to infinity and 1e-999 underflows to
    // exactly zero.
    const CZoomPersistentData huge = CZoomPersistentData::Parse("1 0 0 8 8 1e999 1e-999 0", 8, 8);
    EXPECT_TRUE(std::isinf(huge.fillX));
    EXPECT_EQ(huge.fillY, 0.0);
}

struct UsableCase {
    const char* name;
    const char* text;
    bool validRect;
    bool usable;
};

// A valid rectangle has positive width and height and stays inside the coordinate limit. Fitting
// also needs both fills above zero.
TEST(ZoomText, TellsWhetherTheTextCanDriveTheFit) {
    const UsableCase cases[] = {
        {"positive fills", "1 0 0 8 8 0.5 0.5 0", true, true},
        {"fillX 0", "1 0 0 8 8 0 0.5 0", true, false},
        {"negative fillY", "1 0 0 8 8 0.5 -1 0", true, false},
        {"zero-width rectangle", "1 0 4 4 8 0.5 0.5 0", false, false},
        {"reversed rectangle", "1 8 0 8 0 0.5 0.5 0", false, false},
        {"rectangle beyond the coordinate limit", "1 0 0 20000000 8 0.5 0.5 0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An 8 x 8 default is enough, because each text supplies all four rectangle fields.
        const CZoomPersistentData d = CZoomPersistentData::Parse(c.text, 8, 8);
        EXPECT_EQ(d.HasValidRect(), c.validRect);
        EXPECT_EQ(d.IsUsableForFitting(), c.usable);
    }
}

TEST(ZoomPersistentData, NewObjectsAreAllZero) {
    const CZoomPersistentData d;
    EXPECT_EQ(d.rect, CRect{});
    EXPECT_EQ(d.fillX, 0.0);
    EXPECT_EQ(d.fillY, 0.0);
    EXPECT_EQ(d.orientation, 0);
}

// Serialize writes to or reads from the archive it is given. The same method both saves and loads.
TEST(ZoomPersistentData, ArchiveFormRoundTrips) {
    CZoomPersistentData d;
    d.rect = {-1, 2, 300, 400};
    d.fillX = 0.5;
    d.fillY = -0.25;
    d.orientation = 7;
    CByteArchive out;
    d.Serialize(out);
    const std::vector<std::uint8_t>& bytes = out.Bytes();
    // 36 bytes: the rectangle at 0 to 16, fillX at 16 to 24, fillY at 24 to 32 and orientation in
    // the last four.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8)),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00})); // left, top
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 24)),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F})); // fillX 0.5
    EXPECT_EQ(bytes[32], 7);

    CByteArchive in(bytes);
    CZoomPersistentData loaded;
    loaded.Serialize(in);
    // Loading into a fresh object must reproduce every field, the negative fillY included.
    EXPECT_EQ(loaded, d);

    // Thirty bytes end inside fillY, so loading runs out of data and must throw rather than return
    // a partial object.
    CByteArchive cut(std::span<const std::uint8_t>(bytes).first(30));
    CZoomPersistentData partial;
    EXPECT_THROW(partial.Serialize(cut), CArchiveException);
}

} // namespace
