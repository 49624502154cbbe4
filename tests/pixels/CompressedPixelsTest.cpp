// Compressed grey images read through ReadPixels, checked on real files written by
// other systems (found through PIXRA_REAL_DATA): lossless syntaxes decode to exactly
// the samples of the uncompressed file of the same image, lossy ones to what the
// codec libraries' own tools decode.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dcm/CDicomImage.h"
#include "pixels/CSampleFormat.h"
#include "pixels/ReadPixels.h"
#include "tests/support/RealData.h"

namespace {

using testsupport::RealFile;

// Repository names and the folders inside them; Pydicom and Store join a file name onto one pair.
constexpr char kPydicom[] = "pydicom+pydicom";
constexpr char kPydicomData[] = "pydicom+pydicom-data";
constexpr char kTestFiles[] = "src/pydicom/data/test_files/";
constexpr char kDataStore[] = "data_store/data/";

struct Source {
    std::string repo;
    std::string path;
};

// The folder constant is a char array, so operator+ with a std::string builds the full path.
Source Pydicom(const std::string& name) {
    return {kPydicom, kTestFiles + name};
}
Source Store(const std::string& name) {
    return {kPydicomData, kDataStore + name};
}

// The sample values ReadPixels gives for a file (words read through the image's sample
// format, as the display reads them), with the reason when it gives none.
struct Read {
    // Stays false until ReadPixels succeeds, and only then are width, height and samples filled.
    bool ok = false;
    // Set only on failure, with the stage that failed.
    std::string why;
    int width = 0, height = 0;
    std::vector<int> samples;
};

Read ReadFile(const std::filesystem::path& path) {
    Read r;
    dcm::CDicomImage image;
    std::string failure;
    // A load that reports success but still fills the failure text counts as failed, so a file
    // that loads with complaints is not compared.
    if (!image.LoadFile(path, &failure) || !failure.empty()) {
        r.why = "load failed: " + failure;
        return r;
    }
    CImageData buffer;
    if (!ReadPixels(image, buffer)) {
        // The transfer syntax is included so a failure names the codec involved.
        r.why = "ReadPixels failed (" + image.GetTransferSyntax() + ")";
        return r;
    }
    r.ok = true;
    r.width = buffer.width();
    r.height = buffer.height();
    // The raw buffer words are decoded through a format built from the pixel representation (1
    // passes true) and the bits stored. Two files are therefore compared by sample value, not by
    // how each stores its words.
    const auto format = CSampleFormat::Make(image.GetPixelRepresentation() == 1, BitsStoredOf(image));
    for (const std::uint16_t word : buffer.data())
        r.samples.push_back(format.Decode(word));
    return r;
}

// The first differing sample, for a readable failure.
std::string FirstDifference(const Read& a, const Read& b) {
    // Lengths are compared first, since the loop below indexes both vectors. An empty string means
    // the samples are identical, which is what the tests expect.
    if (a.samples.size() != b.samples.size())
        return "sizes " + std::to_string(a.samples.size()) + " and " + std::to_string(b.samples.size());
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        if (a.samples[i] != b.samples[i])
            return "sample " + std::to_string(i) + ": " + std::to_string(a.samples[i]) + " against " +
                   std::to_string(b.samples[i]);
    return "";
}

struct LosslessCase {
    const char* name;
    Source compressed;
    Source reference;
};

class LosslessFile : public ::testing::TestWithParam<LosslessCase> {};

// Both files come from the mirrored repositories, and either missing skips the case.
TEST_P(LosslessFile, DecodesToTheSamplesOfTheUncompressedFile) {
    const auto compressed = RealFile(GetParam().compressed.repo, GetParam().compressed.path);
    const auto reference = RealFile(GetParam().reference.repo, GetParam().reference.path);
    if (!compressed || !reference)
        GTEST_SKIP() << "real files not available (set PIXRA_REAL_DATA to the mirrored repositories)";
    const Read got = ReadFile(*compressed);
    const Read want = ReadFile(*reference);
    // The reference is checked first, so a broken uncompressed file is reported as itself rather
    // than as a decode mismatch.
    ASSERT_TRUE(want.ok) << want.why;
    ASSERT_TRUE(got.ok) << got.why;
    // Width and height are checked separately, since equal sample lists could still come from
    // different shapes, e.g. 4 × 2 against 2 × 4.
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(FirstDifference(got, want), "");
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, LosslessFile,
    ::testing::Values(
        LosslessCase{"MR_small_RLE", Pydicom("MR_small_RLE.dcm"), Pydicom("MR_small.dcm")},
        LosslessCase{"MR_small_JpegLs", Pydicom("MR_small_jpeg_ls_lossless.dcm"), Pydicom("MR_small.dcm")},
        LosslessCase{"MR_small_J2k", Pydicom("MR_small_jp2klossless.dcm"), Pydicom("MR_small.dcm")},
        LosslessCase{"emri_small_RLE", Store("emri_small_RLE.dcm"), Store("emri_small.dcm")},
        LosslessCase{"emri_small_J2k", Store("emri_small_jpeg_2k_lossless.dcm"), Store("emri_small.dcm")},
        LosslessCase{"emri_small_JpegLs", Store("emri_small_jpeg_ls_lossless.dcm"), Store("emri_small.dcm")},
        LosslessCase{"MR2_J2KR", Store("MR2_J2KR.dcm"), Store("MR2_UNCR.dcm")}),
    [](const auto& p) { return std::string(p.param.name); });

// One file plus the shell command that writes it decoded. The command runs as the tool followed by
// the quoted input and output paths.
struct ToolCase {
    const char* name;
    Source compressed;
    const char* tool; // writes the file uncompressed: "dcmdjpeg", "dcmdjpls", "dcmconv +te"
};

class DecodedByTool : public ::testing::TestWithParam<ToolCase> {};

// The library's own command-line tool decodes the file with the same decoders:
// lossless or lossy, the samples must agree exactly.
TEST_P(DecodedByTool, DecodesToWhatTheLibrarysToolDecodes) {
    const auto compressed = RealFile(GetParam().compressed.repo, GetParam().compressed.path);
    if (!compressed)
        GTEST_SKIP() << "real files not available (set PIXRA_REAL_DATA to the mirrored repositories)";
    // The output file is named after the case, so cases sharing the scratch folder do not
    // overwrite each other.
    const auto decoded = testsupport::RealDataScratch() / (std::string(GetParam().name) + "-decoded.dcm");
    // Both paths are single-quoted for the shell and stderr is discarded. A command that fails,
    // whether the tool is missing or cannot decode, skips the case.
    if (!testsupport::RunCommand(std::string(GetParam().tool) + " '" + compressed->string() + "' '" +
                                 decoded.string() + "' 2>/dev/null"))
        GTEST_SKIP() << GetParam().tool << " not available (apt package dcmtk)";
    const Read got = ReadFile(*compressed);
    // Only the samples are compared here, because the tool's output is a file that ReadFile reads
    // like any other.
    const Read want = ReadFile(decoded);
    ASSERT_TRUE(want.ok) << want.why;
    ASSERT_TRUE(got.ok) << got.why;
    EXPECT_EQ(FirstDifference(got, want), "");
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, DecodedByTool,
    ::testing::Values(ToolCase{"JPEG_LL", Store("JPEG-LL.dcm"), "dcmdjpeg"},
                      ToolCase{"JPGLosslessP14SV1_8b", Store("JPGLosslessP14SV1_1s_1f_8b.dcm"), "dcmdjpeg"},
                      ToolCase{"JPEG_lossy_12bit", Pydicom("JPEG-lossy.dcm"), "dcmdjpeg"},
                      ToolCase{"JPGExtended", Pydicom("JPGExtended.dcm"), "dcmdjpeg"},
                      ToolCase{"JLSL_16_15", Store("JLSL_16_15_1_1F.dcm"), "dcmdjpls"},
                      ToolCase{"JpegLsNearLossless16", Pydicom("JPEGLSNearLossless_16.dcm"), "dcmdjpls"},
                      ToolCase{"image_dfl_8bit_deflated", Pydicom("image_dfl.dcm"), "dcmconv +te"}),
    [](const auto& p) { return std::string(p.param.name); });

// A binary PGM as opj_decompress writes it: samples above 255 in two big-endian bytes.
std::vector<int> ReadPgm(const std::filesystem::path& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    // Its header: the magic, width, height and largest value, with comment lines between.
    const auto token = [&] {
        std::string t;
        while (in >> t && t.starts_with('#'))
            in.ignore(1 << 20, '\n');
        return t;
    };
    const std::string magic = token();
    width = std::atoi(token().c_str());
    height = std::atoi(token().c_str());
    const int maxValue = std::atoi(token().c_str());
    // Consumes the single whitespace byte after the largest value, because the binary samples
    // start right after it.
    in.get();
    std::vector<int> samples;
    // Wrong magic or a failed header read returns an empty vector, which the caller asserts
    // against.
    if (magic != "P5" || !in)
        return samples;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Two bytes a sample when the largest value exceeds 255, e.g. 4095 gives 2 and 255 gives 1.
    const std::size_t size = maxValue > 255 ? 2 : 1;
    // Too few bytes for width × height samples gives an empty result, never a partial image.
    if (bytes.size() < count * size)
        return samples;
    for (std::size_t i = 0; i < count; ++i) {
        const auto hi = static_cast<std::uint8_t>(bytes[size * i]);
        // Big-endian: byte 2i is high and 2i + 1 low, e.g. 0x01 0x2C gives 300.
        samples.push_back(size == 2 ? hi << 8 | static_cast<std::uint8_t>(bytes[2 * i + 1]) : hi);
    }
    return samples;
}

class Jpeg2000Lossy : public ::testing::TestWithParam<Source> {};

// OpenJPEG's tool decodes the codestream of the file's frame, cut out by the toolkit.
TEST_P(Jpeg2000Lossy, DecodesToWhatTheLibrarysToolDecodes) {
    const auto compressed = RealFile(GetParam().repo, GetParam().path);
    if (!compressed)
        GTEST_SKIP() << "real files not available (set PIXRA_REAL_DATA to the mirrored repositories)";
    dcm::CDicomImage image;
    ASSERT_TRUE(image.LoadFile(*compressed));
    std::vector<std::uint8_t> scratch;
    const auto frame = image.GetFrameBytes(0, scratch);
    const auto stem = testsupport::RealDataScratch() / compressed->stem();
    // A JP2 file begins with a box length whose first byte is 0, while a raw codestream begins
    // with 0xFF. The extension therefore follows the first byte, and the size check keeps frame[0]
    // inside the data.
    const auto codestream = stem.string() + (frame.size() > 4 && frame[0] == 0 ? ".jp2" : ".j2k");
    std::ofstream(codestream, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    const auto pgm = stem.string() + ".pgm";
    if (!testsupport::RunCommand("opj_decompress -quiet -i '" + codestream + "' -o '" + pgm +
                                 "' >/dev/null 2>&1"))
        GTEST_SKIP() << "opj_decompress not available (apt package libopenjp2-tools)";
    int width = 0, height = 0;
    // Built by hand from the PGM: only the samples are filled, which is all FirstDifference reads,
    // and the width and height are checked apart.
    Read want;
    want.samples = ReadPgm(pgm, width, height);
    ASSERT_FALSE(want.samples.empty());
    const Read got = ReadFile(*compressed);
    ASSERT_TRUE(got.ok) << got.why;
    EXPECT_EQ(got.width, width);
    EXPECT_EQ(got.height, height);
    EXPECT_EQ(FirstDifference(got, want), "");
}

// A single lossy JPEG 2000 file.
INSTANTIATE_TEST_SUITE_P(RealFiles, Jpeg2000Lossy, ::testing::Values(Store("MR2_J2KI.dcm")));

} // namespace
