// Colour frames read into red, green and blue planes: one row per photometric
// interpretation and layout, written by the test writer; and real files whose
// compressed and uncompressed forms must give the same colours.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dcm/CDicomImage.h"
#include "pixels/ReadPixels.h"
#include "tests/support/DisplayFixtures.h"
#include "tests/support/RealData.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::ImageParams;
using authoring::MakeImageDataSet;
using displaytest::Load;
using displaytest::Without;
using Rgb = std::array<int, 3>;

// DICOM attribute tags packed as group in the high 16 bits and element in the low 16, the form the
// builder and Without take.
constexpr std::uint32_t kSamplesPerPixel = 0x00280002;
constexpr std::uint32_t kPhotometric = 0x00280004;
constexpr std::uint32_t kPlanar = 0x00280006;
constexpr std::uint32_t kBitsAllocated = 0x00280100;
constexpr std::uint32_t kBitsStored = 0x00280101;
constexpr std::uint32_t kHighBit = 0x00280102;
constexpr std::uint32_t kPixelData = 0x7FE00010;

// A two-pixel row (2 columns, 1 row) of the given interpretation and pixel data.
CDataSetBuilder TwoPixels(const std::string& photometric, int samplesPerPixel, int bits) {
    // Starts from the generic image data set and strips every attribute that decides how pixels
    // are read, so each case sets them itself. The pixel data is stripped too, and each case adds
    // it as OB or OW. Bits Stored equals Bits Allocated and High Bit is one below it, e.g. 8 bits
    // gives high bit 7.
    ImageParams params;
    params.rows = 1;
    params.columns = 2;
    return Without(MakeImageDataSet(params),
                   {kSamplesPerPixel, kPhotometric, kBitsAllocated, kBitsStored, kHighBit, kPixelData})
        .US(kSamplesPerPixel, {static_cast<std::uint16_t>(samplesPerPixel)})
        .Text(kPhotometric, "CS", photometric)
        .US(kBitsAllocated, {static_cast<std::uint16_t>(bits)})
        .US(kBitsStored, {static_cast<std::uint16_t>(bits)})
        .US(kHighBit, {static_cast<std::uint16_t>(bits - 1)});
}

// One descriptor and one table per channel, at consecutive tags, so tables[c] goes with descriptor
// tag + c. All three channels share the same descriptor, which the cases fill as entry count,
// first mapped index and bits per entry.
CDataSetBuilder Palette(CDataSetBuilder dataSet, std::vector<std::uint16_t> descriptor,
                        const std::array<std::vector<std::uint16_t>, 3>& tables) {
    for (std::uint32_t c = 0; c < 3; ++c) {
        dataSet.US(0x00281101 + c, descriptor);
        dataSet.OW(0x00281201 + c, tables[c]);
    }
    return dataSet;
}

// One row of the table below: a data set plus the expected red, green and blue of its left (first)
// and right (second) pixel.
struct FormatCase {
    const char* name;
    CDataSetBuilder dataSet;
    Rgb first;
    Rgb second;
};

TEST(ColourPixels, EveryFormatGivesTheColoursOfItsPixels) {
    // Red, green, blue of pixel 0, then of pixel 1.
    const std::vector<std::uint8_t> interleaved = {10, 20, 30, 40, 50, 60};
    // The same colours as interleaved, one channel at a time: both reds, then both greens, then
    // both blues.
    const std::vector<std::uint8_t> planar = {10, 40, 20, 50, 30, 60};
    // Pure red is Y 76, Cb 85, Cr 255; grey is Y = R = G = B with both chrominances 128.
    const std::vector<std::uint8_t> ybr = {76, 85, 255, 128, 128, 128};
    // Two luminances, then the chrominance the pair shares.
    const std::vector<std::uint8_t> ybr422 = {76, 128, 85, 255};
    // 16-bit words whose high bytes are the expected colours, e.g. 0xFF00 gives 0xFF and 0x00FF
    // gives 0.
    const std::vector<std::uint16_t> deep = {0x1000, 0x2000, 0xFF00, 0x0100, 0x8000, 0x00FF};
    // Index 2 lies inside a four-entry table, and 9 lies past its end, so it takes the last entry.
    const std::vector<std::uint8_t> indices = {2, 9};
    // With a first mapped value of 10, index 10 maps to entry 0. Index 5, below the first mapped
    // value, also takes entry 0, so both pixels expect the same colour.
    const std::vector<std::uint8_t> shifted = {10, 5};
    // 16-bit entries whose high bytes are the colours: entry 2 gives 0x80, 0x40, 0x05, and the
    // last entry gives 0xFF, 0x00, 0x07.
    const std::array<std::vector<std::uint16_t>, 3> wide = {
        std::vector<std::uint16_t>{0x0000, 0x1000, 0x8000, 0xFF00},
        std::vector<std::uint16_t>{0xFF00, 0x2000, 0x4000, 0x0000},
        std::vector<std::uint16_t>{0x0100, 0x0300, 0x0500, 0x0700}};
    // Entries that fit in 8 bits although the descriptor declares 16. They are expected unchanged,
    // where taking their high bytes would make every colour 0.
    const std::array<std::vector<std::uint16_t>, 3> narrow = {std::vector<std::uint16_t>{1, 2, 3, 4},
                                                              std::vector<std::uint16_t>{5, 6, 7, 8},
                                                              std::vector<std::uint16_t>{9, 10, 11, 200}};
    // YBR_FULL expects the full-range conversion: R = 76 + 1.402 × (255 − 128) ≈ 254, and G and B
    // round to 0. In the 4:2:2 row the second pixel has Y 128 with the same chrominance, so R ≈
    // 306 is clamped to 255 and G and B come to about 52.
    const FormatCase cases[] = {
        {"RGB interleaved",
         TwoPixels("RGB", 3, 8).US(kPlanar, {0}).OB(kPixelData, interleaved),
         {10, 20, 30},
         {40, 50, 60}},
        {"RGB planar",
         TwoPixels("RGB", 3, 8).US(kPlanar, {1}).OB(kPixelData, planar),
         {10, 20, 30},
         {40, 50, 60}},
        {"RGB without planar configuration",
         TwoPixels("RGB", 3, 8).OB(kPixelData, interleaved),
         {10, 20, 30},
         {40, 50, 60}},
        {"RGB 16-bit keeps the top 8 bits",
         TwoPixels("RGB", 3, 16).US(kPlanar, {0}).OW(kPixelData, deep),
         {0x10, 0x20, 0xFF},
         {0x01, 0x80, 0x00}},
        {"YBR_FULL",
         TwoPixels("YBR_FULL", 3, 8).US(kPlanar, {0}).OB(kPixelData, ybr),
         {254, 0, 0},
         {128, 128, 128}},
        {"YBR_FULL_422 pairs",
         TwoPixels("YBR_FULL_422", 3, 8).US(kPlanar, {0}).OB(kPixelData, ybr422),
         {254, 0, 0},
         {255, 52, 52}},
        {"PALETTE 16-bit entries, indices past the end",
         Palette(TwoPixels("PALETTE COLOR", 1, 8), {4, 0, 16}, wide).OB(kPixelData, indices),
         {0x80, 0x40, 0x05},
         {0xFF, 0x00, 0x07}},
        {"PALETTE first mapped value",
         Palette(TwoPixels("PALETTE COLOR", 1, 8), {4, 10, 16}, wide).OB(kPixelData, shifted),
         {0x00, 0xFF, 0x01},
         {0x00, 0xFF, 0x01}},
        {"PALETTE 16 bits declared, 8-bit values",
         Palette(TwoPixels("PALETTE COLOR", 1, 8), {4, 0, 16}, narrow).OB(kPixelData, indices),
         {3, 7, 11},
         {4, 8, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each data set is loaded as a whole image, and the reader must count it as colour before
        // its planes are compared.
        const auto image = Load(c.dataSet);
        ASSERT_TRUE(IsColourImage(*image));
        // One plane per channel, 0 red, 1 green, 2 blue, each expected to have the image's 2 × 1
        // size.
        std::array<CImageData, 3> rgb;
        ASSERT_TRUE(ReadColourPixels(*image, rgb));
        for (std::size_t p = 0; p < 3; ++p) {
            ASSERT_EQ(rgb[p].width(), 2);
            ASSERT_EQ(rgb[p].height(), 1);
        }
        // GetSample takes column then row, so (0, 0) is the left pixel and (1, 0) the right one.
        EXPECT_EQ((Rgb{rgb[0].GetSample(0, 0), rgb[1].GetSample(0, 0), rgb[2].GetSample(0, 0)}), c.first);
        EXPECT_EQ((Rgb{rgb[0].GetSample(1, 0), rgb[1].GetSample(1, 0), rgb[2].GetSample(1, 0)}), c.second);
        // The grey reader refuses what it cannot show as grey.
        CImageData grey;
        EXPECT_FALSE(ReadPixels(*image, grey));
    }
}

TEST(ColourPixels, UnusableColourDataReadsAsNothing) {
    // Four bytes, where two RGB pixels need six.
    const std::vector<std::uint8_t> short_ = {1, 2, 3, 4};
    const std::vector<std::uint8_t> indices = {0, 1};
    // Red and green have the two entries the descriptor declares, while blue has only one.
    const std::array<std::vector<std::uint16_t>, 3> tooFew = {
        std::vector<std::uint16_t>{1, 2}, std::vector<std::uint16_t>{1, 2}, std::vector<std::uint16_t>{1}};
    const struct {
        const char* name;
        CDataSetBuilder dataSet;
    } cases[] = {
        {"RGB too short", TwoPixels("RGB", 3, 8).OB(kPixelData, short_)},
        {"RGB with one sample a pixel", TwoPixels("RGB", 1, 8).OB(kPixelData, indices)},
        {"PALETTE without tables", TwoPixels("PALETTE COLOR", 1, 8).OB(kPixelData, indices)},
        {"PALETTE table shorter than its descriptor",
         Palette(TwoPixels("PALETTE COLOR", 1, 8), {2, 0, 16}, tooFew).OB(kPixelData, indices)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Load(c.dataSet);
        std::array<CImageData, 3> rgb;
        // Plane 0 gets earlier content, so the check below shows that a failed read empties every
        // plane rather than leaving it as it was.
        rgb[0].Resize(2, 2);
        EXPECT_FALSE(ReadColourPixels(*image, rgb));
        for (const auto& plane : rgb)
            EXPECT_TRUE(plane.IsEmpty());
    }
}

// Real files: the compressed forms of an image give the colours of its uncompressed
// form (exactly when lossless; within the rounding of 8-bit YBR, where a saturated
// colour loses up to 6; JPEG baseline within its loss), which shows that YBR is
// converted once, whichever side converts it.
struct Source {
    // A repository name and a path inside it, passed together to RealFile.
    const char* repo;
    std::string path;
};
Source Pydicom(const char* name) {
    return {"pydicom+pydicom", std::string("src/pydicom/data/test_files/") + name};
}
Source Store(const char* name) {
    return {"pydicom+pydicom-data", std::string("data_store/data/") + name};
}

struct RealCase {
    const char* name;
    Source compressed;
    Source reference;
    int tolerance;
};

class RealColourFile : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealColourFile, GivesTheColoursOfTheUncompressedFile) {
    const RealCase& c = GetParam();
    const auto compressed = testsupport::RealFile(c.compressed.repo, c.compressed.path);
    const auto reference = testsupport::RealFile(c.reference.repo, c.reference.path);
    // A missing file skips the test instead of failing it.
    if (!compressed || !reference)
        GTEST_SKIP() << "real files not available (set PIXRA_REAL_DATA to the mirrored repositories)";
    dcm::CDicomImage got;
    dcm::CDicomImage want;
    ASSERT_TRUE(got.LoadFile(*compressed));
    ASSERT_TRUE(want.LoadFile(*reference));
    std::array<CImageData, 3> a;
    std::array<CImageData, 3> b;
    ASSERT_TRUE(ReadColourPixels(got, a));
    ASSERT_TRUE(ReadColourPixels(want, b));
    // Largest absolute difference over every sample of the three planes, plus their sum for the
    // mean check below.
    int worst = 0;
    double total = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        // Each plane must hold the same number of samples in both reads before they are compared
        // index by index.
        ASSERT_EQ(a[p].data().size(), b[p].data().size());
        for (std::size_t i = 0; i < a[p].data().size(); ++i) {
            const int d = std::abs(a[p].data()[i] - b[p].data()[i]);
            worst = std::max(worst, d);
            total += d;
        }
    }
    EXPECT_LE(worst, c.tolerance);
    // Lossy files may stray at edges, never on the whole.
    EXPECT_LE(total / (3.0 * static_cast<double>(a[0].data().size())), c.tolerance == 0 ? 0.0 : 3.0);
}

// The uncompressed YBR files are compared against the RGB file, so only conversion rounding
// separates them. JPEG baseline gets the widest tolerance. Each case name becomes the test-name
// suffix.
INSTANTIATE_TEST_SUITE_P(
    RealFiles, RealColourFile,
    ::testing::Values(
        RealCase{"Rle", Pydicom("SC_rgb_rle.dcm"), Store("SC_rgb.dcm"), 0},
        RealCase{"Rle16", Pydicom("SC_rgb_rle_16bit.dcm"), Store("SC_rgb_16bit.dcm"), 0},
        RealCase{"J2kLossless", Store("US1_J2KR.dcm"), Store("US1_UNCR.dcm"), 0},
        RealCase{"YbrFull", Store("SC_ybr_full_uncompressed.dcm"), Store("SC_rgb.dcm"), 6},
        RealCase{"YbrFull422", Pydicom("SC_ybr_full_422_uncompressed.dcm"), Store("SC_rgb.dcm"), 6},
        RealCase{"JpegBaselineYbr422", Pydicom("SC_rgb_dcmtk_+eb+cy+s2.dcm"), Store("SC_rgb.dcm"), 24},
        RealCase{"JpegBaselineRgb", Pydicom("SC_rgb_dcmtk_+eb+cr.dcm"), Store("SC_rgb.dcm"), 24}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
