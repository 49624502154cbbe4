// Files a medium is built from: compressed and multi-frame images are taken like the
// others, and a file the viewer cannot show is listed with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "authoring/media/MediumBuilder.h"
#include "tests/catalogue/TestMedium.h"
#include "tests/support/DisplayFixtures.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::ImageParams;
using authoring::MakeImageDataSet;

// DICOM tags packed with the group in the high 16 bits and the element in the low 16.
constexpr std::uint32_t kSamplesPerPixel = 0x00280002;
constexpr std::uint32_t kPhotometric = 0x00280004;
constexpr std::uint32_t kBitsAllocated = 0x00280100;
constexpr std::uint32_t kPixelData = 0x7FE00010;

// Builds a 2 × 2 image and passes it with the listed tags to Without, so that a case can set those
// elements anew through chained builder calls. An empty list keeps the plain image.
CDataSetBuilder Replaced(std::initializer_list<std::uint32_t> tags) {
    ImageParams params;
    params.rows = 2;
    params.columns = 2;
    return displaytest::Without(MakeImageDataSet(params), tags);
}

TEST(ScanShowable, TakesWhatTheViewerShowsAndNamesWhatItCannot) {
    const cataloguetest::TempFolder folder;
    // The buffers are sized for 2 × 2 pixels: 12 bytes are 4 pixels × 3 samples, 8 bytes are 2
    // frames × 4 one-byte pixels, and 8 words are 16 bytes, 4 per pixel at 32 bits.
    const std::vector<std::uint8_t> rgb(12, 100);
    const std::vector<std::uint8_t> twoFrames(8, 7);
    const std::vector<std::uint16_t> deep(8, 1);
    const struct {
        const char* file;
        CDataSetBuilder dataSet;
        std::string syntax; // empty: explicit VR little endian
        std::string reason; // empty: taken
    } cases[] = {
        {"grey", Replaced({}), "", ""},
        {"rgb",
         Replaced({kSamplesPerPixel, kPhotometric, kBitsAllocated, 0x00280101, 0x00280102, kPixelData})
             .US(kSamplesPerPixel, {3})
             .Text(kPhotometric, "CS", "RGB")
             .US(kBitsAllocated, {8})
             .US(0x00280101, {8})
             .US(0x00280102, {7})
             .OB(kPixelData, rgb),
         "", ""},
        {"frames",
         Replaced({kBitsAllocated, 0x00280101, 0x00280102, kPixelData})
             .Text(0x00280008, "IS", "2")
             .US(kBitsAllocated, {8})
             .US(0x00280101, {8})
             .US(0x00280102, {7})
             .OB(kPixelData, twoFrames),
         "", ""},
        {"hsv", Replaced({kPhotometric}).Text(kPhotometric, "CS", "HSV"), "",
         "photometric interpretation HSV is not shown"},
        {"deep", Replaced({kBitsAllocated, kPixelData}).US(kBitsAllocated, {32}).OW(kPixelData, deep), "",
         "Bits Allocated 32 is not shown"},
        {"video", Replaced({}), "1.2.840.10008.1.2.4.100", "transfer syntax MPEG2 Main Profile is not shown"},
    };
    // Every body is written in explicit VR little endian. Only the video case declares another
    // transfer syntax UID, so the scan must judge by the declared syntax.
    for (const auto& c : cases) {
        authoring::FileOptions options;
        if (!c.syntax.empty())
            options.transferSyntaxUid = c.syntax;
        cataloguetest::WriteBytes(
            folder.Path() / c.file,
            authoring::WriteDicomFile(c.dataSet, authoring::Syntax::ExplicitLittle, options));
    }
    // The folder is listed and scanned the way a medium is built. File names key both the skip
    // reasons and the taken images.
    const auto result = authoring::ScanDicomFiles(authoring::ListFiles({folder.Path()}));
    std::map<std::string, std::string> skipped;
    for (const auto& file : result.skipped)
        skipped[file.path.filename().string()] = file.reason;
    std::vector<std::string> taken;
    for (const auto& image : result.images)
        taken.push_back(image.source.filename().string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Taken files must be among the images. A skipped file's reason only has to contain the
        // expected words.
        if (c.reason.empty()) {
            EXPECT_NE(std::find(taken.begin(), taken.end(), c.file), taken.end());
        } else {
            // The ASSERT comes first, because skipped[c.file] on a missing name would insert an
            // empty reason.
            ASSERT_TRUE(skipped.count(c.file));
            EXPECT_NE(skipped[c.file].find(c.reason), std::string::npos) << skipped[c.file];
        }
    }
}

} // namespace
