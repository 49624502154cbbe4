/*
 * Tests WritePicture, which writes a rendered cell as BMP, JPEG or PNG. The BMP checks read the
 * header fields and the first bottom-up row by byte offset, and decode the file back exactly. The
 * JPEG checks require a JFIF header, a baseline frame and a small average grey error, and PNG must
 * decode back to the identical image. Failure cases (a missing folder, a folder as the target, an
 * empty picture, a full disc) must return false with a message and leave the folder listing and
 * any old file as they were. The last tests cover the encoder's error report and the choice of
 * format by extension.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImageReader>

#include "display/render/BmpWriter.h"
#include "display/render/CCellRenderer.h"
#include "display/render/JpegWriter.h"
#include "display/render/PictureFile.h"
#include "tests/render/RenderFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rendertest::CStateKeeper;
using rendertest::MarkerImage;

// Reads the whole file in binary mode. A missing file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles a little-endian 32-bit value. The top byte is cast first, because shifting the
// promoted int by 24 would overflow for bytes above 127.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Decodes with the format named explicitly rather than guessed from the file, and records a test
// failure on a null result.
QImage Decode(const fs::path& path, const char* format) {
    QImageReader reader(QString::fromStdString(path.string()), format);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    return image;
}

// A drawn cell with an image in it, odd-sized so that BMP rows need padding.
QImage DrawnCell(CStateKeeper& keeper, QSize size) {
    // Fills the cell with a 24 x 16 image, so the picture has both image pixels and background.
    CImageState& state = keeper.Build(MarkerImage(24, 16, {5, 3}));
    state.FitToCell(size.width(), size.height());
    CCellRenderer renderer;
    return renderer.RenderCell(&state, size);
}

// Returns the sorted names only, because directory_iterator's order is unspecified. Two listings
// compare equal only when they hold the same entries.
std::vector<fs::path> FolderContents(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses a width of 37 so that 37 x 3 = 111 pixel bytes per row need one byte of padding.
TEST(PictureWriter, WritesBmpWithTheHeaderAndBottomUpRowsOfTheDrawnCell) {
    CStateKeeper keeper;
    const QImage cell = DrawnCell(keeper, {37, 21});
    testsupport::CTempDir folder;
    const fs::path path = folder.Path() / "cell.bmp";
    QString error;
    ASSERT_TRUE(WritePicture(cell, QString::fromStdString(path.string()), PictureFormat::Bmp, &error))
        << error.toStdString();

    const auto bytes = ReadBytes(path);
    // BMP rows are rounded up to a multiple of four bytes: (888 + 31) / 32 = 28 words, or 112
    // bytes.
    const std::uint32_t stride = (24 * 37 + 31) / 32 * 4; // 112: 111 bytes of pixels and one of padding
    // 54 bytes of headers: the 14-byte file header, then the 40-byte info header at offset 14.
    ASSERT_EQ(bytes.size(), 54 + stride * 21);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), bytes.size()); // file size
    EXPECT_EQ(Le32(bytes, 6), 0u);           // reserved
    EXPECT_EQ(Le32(bytes, 10), 54u);         // offset of the bits
    EXPECT_EQ(Le32(bytes, 14), 40u);         // info header size
    EXPECT_EQ(Le32(bytes, 18), 37u);
    EXPECT_EQ(Le32(bytes, 22), 21u); // positive: bottom-up
    EXPECT_EQ(Le16(bytes, 26), 1);
    EXPECT_EQ(Le16(bytes, 28), 24);
    EXPECT_EQ(Le32(bytes, 30), 0u); // no compression
    EXPECT_EQ(Le32(bytes, 34), stride * 21);
    for (std::size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(Le32(bytes, at), 0u) << at; // resolution and colour counts
    // The first row in the file is the cell's bottom row, blue first.
    const QRgb bottomLeft = cell.pixel(0, 20);
    EXPECT_EQ(bytes[54], qBlue(bottomLeft));
    EXPECT_EQ(bytes[55], qGreen(bottomLeft));
    EXPECT_EQ(bytes[56], qRed(bottomLeft));
    // Byte 54 + 111 is the first padding byte after the first row's pixels.
    EXPECT_EQ(bytes[54 + 111], 0); // row padding

    const QImage decoded = Decode(path, "bmp");
    ASSERT_EQ(decoded.size(), cell.size());
    // BMP is lossless at 24 bits, so every decoded pixel must equal the drawn one.
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            ASSERT_EQ(decoded.pixel(x, y), cell.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(PictureWriter, WritesBaselineJfifJpegCloseToTheDrawnCell) {
    CStateKeeper keeper;
    const QImage cell = DrawnCell(keeper, {64, 48});
    testsupport::CTempDir folder;
    const fs::path path = folder.Path() / "cell.jpg";
    QString error;
    ASSERT_TRUE(WritePicture(cell, QString::fromStdString(path.string()), PictureFormat::Jpeg, &error))
        << error.toStdString();

    const auto bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8); // start of image
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xE0); // APP0
    // The APP0 segment length sits at bytes 4 and 5, so the identifier with its terminating zero
    // starts at 6.
    EXPECT_EQ(std::memcmp(&bytes[6], "JFIF\0", 5), 0);
    EXPECT_EQ(bytes[13], 1); // density in dots per inch
    // The X density is stored big-endian in bytes 14 and 15.
    EXPECT_EQ(bytes[14] << 8 | bytes[15], 96);
    // A baseline frame (SOF0) and no progressive or extended one.
    bool baseline = false;
    bool other = false;
    // Looks for any 0xFF byte followed by a frame marker anywhere in the file, with no walk over
    // the segment structure.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF)
            continue;
        baseline = baseline || bytes[i + 1] == 0xC0;
        other = other || bytes[i + 1] == 0xC1 || bytes[i + 1] == 0xC2;
    }
    EXPECT_TRUE(baseline);
    EXPECT_FALSE(other);

    const QImage decoded = Decode(path, "jpeg");
    ASSERT_EQ(decoded.size(), cell.size());
    long total = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            total += std::abs(qGray(decoded.pixel(x, y)) - qGray(cell.pixel(x, y)));
    // The mean absolute grey difference per pixel must stay below 3 for the lossy file.
    EXPECT_LT(double(total) / (cell.width() * cell.height()), 3.0); // quality 90
}

TEST(PictureWriter, WritesPngThatReadsBackExactly) {
    CStateKeeper keeper;
    const QImage cell = DrawnCell(keeper, {33, 17});
    testsupport::CTempDir folder;
    const fs::path path = folder.Path() / "cell.png";
    QString error;
    ASSERT_TRUE(WritePicture(cell, QString::fromStdString(path.string()), PictureFormat::Png, &error))
        << error.toStdString();
    // Converted to RGB32 before the whole-image comparison, because QImage equality also depends
    // on the format.
    const QImage decoded = Decode(path, "png").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(decoded, cell);
    // Compressed, not stored: a mostly flat picture takes far less than its raw pixels.
    EXPECT_LT(fs::file_size(path), 33u * 17u * 3u / 2u);
}

TEST(PictureWriter, ReplacesAnExistingFileWhole) {
    CStateKeeper keeper;
    const QImage cell = DrawnCell(keeper, {16, 16});
    testsupport::CTempDir folder;
    const std::string old = "old picture";
    const fs::path path = folder.Path() / "cell.bmp";
    folder.Write("cell.bmp", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
    QString error;
    ASSERT_TRUE(WritePicture(cell, QString::fromStdString(path.string()), PictureFormat::Bmp, &error));
    // 16 pixels give 48-byte rows with no padding: 54 + 768 bytes, with nothing left over from the
    // 11 old bytes.
    EXPECT_EQ(ReadBytes(path).size(), 54u + 48u * 16u);
    // Exactly one entry remains, so no temporary file is left beside the target.
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<fs::path>{"cell.bmp"});
}

struct FailureCase {
    const char* name;
    const char* target; // inside the scratch folder
    // An empty picture is a null QImage, so nothing can be encoded.
    bool emptyPicture;  // encoding fails before any file is touched
    PictureFormat format;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedWrite : public testing::TestWithParam<FailureCase> {};

// Each case starts with an old BMP file and a directory named folder.png that holds one file. A
// failed write must leave both exactly as they were.
TEST_P(FailedWrite, LeavesWhatWasThereAndNoTemporaryFile) {
    const FailureCase& c = GetParam();
    testsupport::CTempDir folder;
    const std::string old = "old picture";
    folder.Write("existing.bmp", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
    fs::create_directory(folder.Path() / "folder.png");
    folder.Write("folder.png/inside", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
    const auto before = FolderContents(folder.Path());

    CStateKeeper keeper;
    const QImage cell = c.emptyPicture ? QImage() : DrawnCell(keeper, {16, 16});
    QString error;
    EXPECT_FALSE(
        WritePicture(cell, QString::fromStdString((folder.Path() / c.target).string()), c.format, &error));
    EXPECT_FALSE(error.isEmpty());
    // An unchanged listing shows that neither the target nor any temporary file was created.
    EXPECT_EQ(FolderContents(folder.Path()), before);
    const auto kept = ReadBytes(folder.Path() / "existing.bmp");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), old);
    EXPECT_TRUE(fs::is_directory(folder.Path() / "folder.png"));
    EXPECT_EQ(FolderContents(folder.Path() / "folder.png"), std::vector<fs::path>{"inside"});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FailedWrite,
    testing::Values(FailureCase{"missing_folder", "missing/cell.png", false, PictureFormat::Png},
                    FailureCase{"target_is_a_folder", "folder.png", false, PictureFormat::Png},
                    FailureCase{"empty_bmp_over_existing", "existing.bmp", true, PictureFormat::Bmp},
                    FailureCase{"empty_jpeg_over_existing", "existing.bmp", true, PictureFormat::Jpeg}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST(PictureWriter, FullDiscLeavesTheExistingFileAndNoTemporaryFile) {
    // The pictures are a few hundred bytes: small enough to sit in the save file's
    // buffer until commit, where the disc then refuses them.
    CStateKeeper keeper;
    const QImage cell = DrawnCell(keeper, {16, 16});
    for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Png}) {
        testsupport::CTempDir folder;
        const std::string old = "old picture";
        folder.Write("existing", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
        QString error;
        bool written = true;
        {
            // The size limit holds only inside this block, so the checks below run with it lifted.
            const testsupport::CFileSizeLimit fullDisc(64);
            written = WritePicture(cell, QString::fromStdString((folder.Path() / "existing").string()),
                                   format, &error);
        }
        EXPECT_FALSE(written) << static_cast<int>(format);
        EXPECT_FALSE(error.isEmpty());
        // The folder must still hold only the old file.
        EXPECT_EQ(FolderContents(folder.Path()), std::vector<fs::path>{"existing"});
        const auto kept = ReadBytes(folder.Path() / "existing");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), old) << static_cast<int>(format);
    }
}

// Calls the encoder directly. On failure it returns false, fills the message and leaves the output
// empty.
TEST(PictureWriter, JpegEncoderReportsLibraryErrorsInsteadOfEndingTheProcess) {
    // A picture wider than a JPEG frame can hold (65500 pixels) makes libjpeg fail.
    const QImage wide(70000, 1, QImage::Format_RGB32);
    ASSERT_FALSE(wide.isNull());
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(EncodeJpeg(wide, kJpegQuality, out, &error));
    EXPECT_NE(error.find("Maximum supported image dimension"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
}

TEST(PictureWriter, FormatFollowsTheExtensionInAnyCase) {
    EXPECT_EQ(PictureFormatFor("a/b.PNG"), PictureFormat::Png);
    EXPECT_EQ(PictureFormatFor("b.Jpg"), PictureFormat::Jpeg);
    EXPECT_EQ(PictureFormatFor("c.bmp"), PictureFormat::Bmp);
    // Only .png, .jpg and .bmp are recognised, in any case. ".jpeg" and a name with no dot give no
    // format.
    EXPECT_EQ(PictureFormatFor("d.jpeg"), std::nullopt);
    EXPECT_EQ(PictureFormatFor("png"), std::nullopt);
}

} // namespace
