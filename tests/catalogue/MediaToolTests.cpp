// pixra-media encode and decode, run as the program.
#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue/CMediaKeys.h"
#include "catalogue/DecryptStream.h"
#include "tests/catalogue/DicomDirWriter.h"
#include "tests/catalogue/ReferenceSafer.h"
#include "tests/catalogue/TestMedium.h"
#include "tests/support/RunForOutput.h"
#include "tests/support/TestFiles.h"

namespace {

using cataloguetest::Bytes;

// status starts at -1, but RunTool always fills both fields from RunForOutput.
struct Run {
    int status = -1;
    std::string out;
};

// Runs the tool with its standard error joined to standard output, or with standard
// output sent to `output` when one is given.
Run RunTool(const std::string& arguments, const std::string& output = {}) {
    // The shell applies redirections left to right: 2>&1 first points standard error at the
    // captured output, then >output moves only standard output. Error messages are therefore still
    // captured when output goes to a file such as /dev/full.
    auto ran = testsupport::RunForOutput(std::string(PIXRA_MEDIA_TOOL) + " " + arguments + " 2>&1" +
                                         (output.empty() ? "" : " >" + output));
    return {ran.status, std::move(ran.out)};
}

TEST(MediaTool, EncodeThenDecodeGivesBackTheBytes) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    // The index has non-ASCII bytes and both LF and CRLF line ends, so the round trip must keep
    // every byte as it is.
    const std::string index = "<Media SoftwareRelease=\"r\">\n<Patient>\xC2\xB0</Patient>\r\n</Media>";
    const auto plain = folder.Path() / "plain.xml";
    const auto protectedFile = folder.Path() / "PIXRA.XML";
    cataloguetest::WriteBytes(plain, Bytes(index));

    const auto encoded = RunTool("encode " + plain.string() + " " + protectedFile.string());
    ASSERT_EQ(encoded.status, 0) << encoded.out;
    // A successful encode prints nothing.
    EXPECT_EQ(encoded.out, "");
    const auto decoded = RunTool("decode " + protectedFile.string());
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, index);

    // With --token the protected file starts with the built-in access token and CRLF. Decode still
    // returns the index, so it reads files with and without that line.
    ASSERT_EQ(RunTool("encode --token " + plain.string() + " " + protectedFile.string()).status, 0);
    const auto bytes = cataloguetest::ReadBytes(protectedFile);
    const auto token = CMediaKeys::BuiltIn().accessToken + "\r\n";
    // The size check keeps the prefix range taken below inside the file's bytes.
    ASSERT_GT(bytes.size(), token.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(token.size())), token);
    EXPECT_EQ(RunTool("decode " + protectedFile.string()).out, index);
}

TEST(MediaTool, DecodesAForeignFileWithTheKeyFromTheEnvironment) {
    const cataloguetest::TempFolder folder;
    // raw holds the bytes that the hex text of the variable spells, pair by pair, so the test's
    // protector and the tool use one key.
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", "f0e1d2c3b4a5968778695a4b3c2d1e0f");
    const testsafer::Key raw = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87,
                                0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};
    const std::string index = "<Media SoftwareRelease=\"foreign\"></Media>";
    // An 8-byte prefix goes before the index, and decode prints only the index, so the tool strips
    // those bytes.
    auto data = Bytes(std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    data.insert(data.end(), index.begin(), index.end());
    const auto path = folder.Path() / "PIXRA.XML";
    // The file is made by the test's own protector, not by the tool's encode, so decode is checked
    // against an independent writer.
    cataloguetest::WriteBytes(path, testsafer::ProtectIndependently(raw, kProtectedHeaderLine, data));
    const auto run = RunTool("decode " + path.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, index);
}

TEST(MediaTool, RefusesAMalformedKeyWithoutPrintingIt) {
    // The value has the 32 characters of a key but is not hex digits. The message must name the
    // variable and contain none of the value.
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", "secretsecretsecretsecretsecretXX");
    const auto run = RunTool("decode /nonexistent");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("PIXRA_MEDIA_KEY"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
}

TEST(MediaTool, DecodeOfAPlainFileFailsWithTheDecoderMessage) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto path = folder.Path() / "plain.xml";
    cataloguetest::WriteBytes(path, Bytes("<Media></Media>"));
    const auto run = RunTool("decode " + path.string());
    // A plain file is not protected, so decode fails with status 1 and the decoder's own message.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("CDicomDirTreeCtrl::DecryptStream(): the action file is not encrypted."),
              std::string::npos)
        << run.out;
}

} // namespace

namespace {

TEST(MediaTool, DemoThenDecodeShowsTheIndexAndBuildSummarises) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto demo = folder.Path() / "demo";
    const auto made = RunTool("demo --out " + demo.string());
    ASSERT_EQ(made.status, 0) << made.out;
    // These are the demo medium's counts; build gives the same counts below, plus the one file it
    // skips.
    EXPECT_NE(made.out.find("3 patients, 3 studies, 8 series, 95 images, 0 skipped files"), std::string::npos)
        << made.out;

    const auto decoded = RunTool("decode " + (demo / "VIEWER" / "PIXRA.XML").string());
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.out.starts_with("<?xml")) << decoded.out.substr(0, 200);
    EXPECT_NE(decoded.out.find("<Patient>DEMO^HEAD<Study Id=\""), std::string::npos);
    // Image paths in the index use backslashes between folders.
    EXPECT_NE(decoded.out.find(">P1\\S3\\IM0001</Image>"), std::string::npos);

    // This file is not an image, so build must report it by name and count it as skipped.
    cataloguetest::WriteBytes(demo / "DICOM" / "README", Bytes("not an image"));
    const auto built =
        RunTool("build --out " + (folder.Path() / "built").string() + " " + (demo / "DICOM").string());
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_NE(built.out.find("skipped " + (demo / "DICOM" / "README").string()), std::string::npos)
        << built.out;
    EXPECT_NE(built.out.find("3 patients, 3 studies, 8 series, 95 images, 1 skipped files"),
              std::string::npos)
        << built.out;
    // The built medium keeps its images under DICOM, IM000095 among them.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "built" / "DICOM" / "IM000095"));

    // Status 1 is a failed command, as here for an output folder that is not empty. Status 2 comes
    // from a command line lacking what it needs, here build without --out and below list with no
    // source.
    EXPECT_EQ(RunTool("demo --out " + demo.string()).status, 1); // not empty
    EXPECT_EQ(RunTool("build " + demo.string()).status, 2);      // no --out
}

// The images of a made-up medium: two series of one study, one of them in a subfolder.
const std::vector<cataloguetest::MadeUpImage> kMediumImages = {
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 2, "DICOM/IM1"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 1, "DICOM/IM2"},
    {"P2", "ROE^RICHARD", "1.2.2", "20230505", "", "1.2.2.1", "", 4, 1, "DICOM/SUB/IM3"},
};

TEST(MediaTool, ListPrintsTheCatalogueOfAnySource) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto medium = folder.Path() / "medium";
    for (const auto& image : kMediumImages)
        cataloguetest::WriteImageFile(medium / image.file, image);
    cataloguetest::WriteBytes(medium / "DICOM" / "README", Bytes("not an image"));
    // Both sources print this tree. The empty study description leaves only the date and time, and
    // a series with no description is shown by date and time after its number. The summary stops
    // before the skipped count, which differs per run.
    const std::string tree = "DOE^JANE\n"
                             "  2024-01-02 10:15 Head\n"
                             "    1: T1 axial (2 images)\n"
                             "ROE^RICHARD\n"
                             "  2023-05-05 10:15\n"
                             "    4: 2023-05-05 10:15 (1 images)\n"
                             "2 patients, 2 studies, 2 series, 3 images, ";

    const auto scanned = RunTool("list " + medium.string());
    EXPECT_EQ(scanned.status, 0);
    // A folder source prints "folder:" and its path, then the tree, the summary, and one line per
    // skipped file with its reason.
    EXPECT_EQ(scanned.out, "folder: " + medium.string() + "\n" + tree + "1 skipped files\nskipped " +
                               (medium / "DICOM" / "README").string() + ": not a DICOM file\n");

    auto records = cataloguetest::RecordsFor(kMediumImages);
    // This record names a file that is not on the medium.
    records.push_back({"IMAGE", 2, "DICOM\\GONE", {}, true});
    const auto dicomDir = medium / "DICOMDIR";
    cataloguetest::WriteBytes(dicomDir, cataloguetest::WriteDicomDir(records).bytes);
    // With README gone, the only skipped file below is the DICOMDIR itself, found by the scan that
    // replaces it.
    std::filesystem::remove(medium / "DICOM" / "README");
    const auto listed = RunTool("list " + dicomDir.string());
    EXPECT_EQ(listed.status, 0);
    // A file the directory names is missing: its medium is scanned instead.
    EXPECT_EQ(listed.out, "DICOMDIR: " + dicomDir.string() + "\nmessage: The DICOMDIR \"" +
                              dicomDir.string() + "\" lists 1 files that are not on the medium.\nscanning " +
                              medium.string() + " instead\n" + tree + "1 skipped files\nskipped " +
                              dicomDir.string() + ": a DICOMDIR\n");

    // Without the missing record the DICOMDIR is complete, so listing the folder uses it instead
    // of scanning and nothing is skipped.
    records.pop_back();
    cataloguetest::WriteBytes(dicomDir, cataloguetest::WriteDicomDir(records).bytes);
    EXPECT_EQ(RunTool("list " + medium.string()).out,
              "DICOMDIR: " + dicomDir.string() + "\n" + tree + "0 skipped files\n");
    // A source that does not exist exits 1.
    EXPECT_EQ(RunTool("list " + (folder.Path() / "none").string()).status, 1);
    EXPECT_EQ(RunTool("list").status, 2);
}

TEST(MediaTool, BuildTakesTheImagesOfADicomDirOrAProtectedMedium) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto medium = folder.Path() / "medium";
    for (const auto& image : kMediumImages)
        cataloguetest::WriteImageFile(medium / image.file, image);
    // Not named by the directory, so not taken.
    cataloguetest::WriteImageFile(medium / "EXTRA" / "IM9", kMediumImages[0]);
    auto records = cataloguetest::RecordsFor(kMediumImages);
    records.push_back({"IMAGE", 2, "DICOM\\GONE", {}, true});
    // The directory gets a name other than DICOMDIR, yet build reads it as one when given it as
    // the source.
    cataloguetest::WriteBytes(medium / "DIRFILE", cataloguetest::WriteDicomDir(records).bytes);

    // A DICOMDIR given itself, even one that names a missing file.
    const auto built =
        RunTool("build --out " + (folder.Path() / "built").string() + " " + (medium / "DIRFILE").string());
    ASSERT_EQ(built.status, 0) << built.out;
    // Unlike list, build does not fall back to a scan. It skips the missing file, naming it as the
    // record writes it and as the path it looked for.
    EXPECT_NE(built.out.find("skipped DICOM\\GONE: missing: DICOM/GONE"), std::string::npos) << built.out;
    EXPECT_NE(built.out.find("2 patients, 2 studies, 2 series, 3 images, 1 skipped files"), std::string::npos)
        << built.out;

    // The protected medium just built, as the source of another.
    const auto again = RunTool("build --out " + (folder.Path() / "again").string() + " " +
                               (folder.Path() / "built").string());
    // A medium made by build serves as a source too, with nothing skipped.
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("2 patients, 2 studies, 2 series, 3 images, 0 skipped files"), std::string::npos)
        << again.out;
    const auto listed = RunTool("list " + (folder.Path() / "again").string());
    EXPECT_NE(listed.out.find("protected medium: "), std::string::npos) << listed.out;
    // For a protected medium the series line gives the description without the series number that
    // the folder listing shows.
    EXPECT_NE(listed.out.find("    T1 axial (2 images)\n"), std::string::npos) << listed.out;
}

// Every command whose output cannot be written, to standard output (/dev/full) or to
// files (a folder that cannot be made, a full disc), says so and exits 1.
TEST(MediaTool, OutputThatCannotBeWrittenGivesAMessageAndExitOne) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto medium = folder.Path() / "medium";
    for (const auto& image : kMediumImages)
        cataloguetest::WriteImageFile(medium / image.file, image);
    const auto built = folder.Path() / "built";
    const auto plain = folder.Path() / "plain.xml";
    // The file is 20000 bytes, more than the 4096-byte limit set below, so writing its encoded
    // form must fail.
    cataloguetest::WriteBytes(plain, Bytes(std::string(20000, 'x')));
    // The text after the last colon is the system's message for ENOSPC, which a write to /dev/full
    // gives.
    const std::string noSpace = "pixra-media: cannot write the output: No space left on device";

    struct Case {
        std::string arguments;
        std::string output;
        std::string message;
    };
    // The cases run in order: the first builds the medium that the decode and the second list case
    // read, even though its summary cannot be printed.
    const std::vector<Case> cases{
        {"build --out " + built.string() + " " + medium.string(), "/dev/full", noSpace},
        {"decode " + (built / "VIEWER" / "PIXRA.XML").string(), "/dev/full", noSpace},
        {"list " + medium.string(), "/dev/full", noSpace},
        {"list " + built.string(), "/dev/full", noSpace},
        {"build --out /dev/null/medium " + medium.string(), "", "cannot make /dev/null/medium"},
    };
    for (const auto& c : cases) {
        const auto run = RunTool(c.arguments, c.output);
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
    }
    // The medium whose summary could not be printed is whole.
    const auto decoded = RunTool("decode " + (built / "VIEWER" / "PIXRA.XML").string());
    EXPECT_EQ(decoded.status, 0);
    EXPECT_NE(decoded.out.find("DOE^JANE"), std::string::npos);

    // A full disc: files of this process and its children stop at 4 KB.
    const testsupport::CFileSizeLimit limit(4096);
    const auto encoded = RunTool("encode " + plain.string() + " " + (folder.Path() / "big.xml").string());
    EXPECT_EQ(encoded.status, 1);
    EXPECT_NE(encoded.out.find("pixra-media: cannot write " + (folder.Path() / "big.xml").string()),
              std::string::npos)
        << encoded.out;
}

} // namespace
