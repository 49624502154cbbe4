// The DICOMDIR reader over made-up media: one table of the ways real media break the rules.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/DicomDirReader.h"
#include "tests/catalogue/DicomDirWriter.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::DirLayout;
using cataloguetest::DirRecord;
using cataloguetest::MadeUpImage;
using cataloguetest::Outline;

// Records: 0 PATIENT DOE, 1 STUDY, 2 SERIES 1, 3 IM1, 4 IM2, 5 SERIES 2, 6 IM3,
//          7 PATIENT ROE, 8 STUDY, 9 SERIES, 10 IM4.
const std::vector<MadeUpImage> kImages = {
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 2, "DICOM/IM1"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 1, "DICOM/IM2"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.2", "T2 axial", 2, 1, "DICOM/IM3"},
    {"P2", "ROE^RICHARD", "1.2.2", "20230505", "Knee", "1.2.2.1", "PD sagittal", 1, 1, "DICOM/SUB/IM4"},
};

// Outline format: the patient, then an indented study line, then "number: label:" with lower-cased
// relative paths. im2 comes before im1 although IM1 is the earlier record, so the listing does not
// follow record order.
const std::string kDoe = "DOE^JANE\n"
                         "  2024-01-02 10:15 Head\n"
                         "    1: T1 axial: dicom/im2 dicom/im1\n"
                         "    2: T2 axial: dicom/im3\n";
const std::string kRoe = "ROE^RICHARD\n"
                         "  2023-05-05 10:15 Knee\n"
                         "    1: PD sagittal: dicom/sub/im4\n";
// Both patients in record order: the result of reading an unaltered directory.
const std::string kWhole = kDoe + kRoe;

// Renames a file or folder given relative to the medium root.
void Rename(const std::filesystem::path& root, const std::string& from, const std::string& to) {
    std::filesystem::rename(root / from, root / to);
}

// One row of the table: a mutation of a valid medium and what the reader must give back from it.
struct DirCase {
    const char* name;
    // Changes the records, their layout or the files on the medium before the DICOMDIR is written.
    std::function<void(std::vector<DirRecord>&, DirLayout&, const std::filesystem::path& root)> edit;
    // The expected Outline text of the patients read.
    std::string outline;
    // Each entry only has to prefix the actual reason; the count must match exactly.
    std::vector<std::string> skippedReasons; // the start of each reason
    // Whether the reader must advise a folder scan. The test also expects a message exactly when
    // this is true.
    bool fallBack = false;
};

// Layout edits shift, reorder or break the offsets and links between records; record edits change
// parents, IDs or in-use flags; file edits change what lies on disc. Most cases still yield the
// whole tree.
std::vector<DirCase> Cases() {
    const auto none = [](std::vector<DirRecord>&, DirLayout&, const std::filesystem::path&) {};
    return {
        {"Intact", none, kWhole, {}, false},
        {"OffsetsCountedFromAfterThePreamble",
         [](auto&, DirLayout& layout, auto&) { layout.shift = -132; },
         kWhole,
         {},
         false},
        {"OffsetsShiftedForward",
         [](auto&, DirLayout& layout, auto&) { layout.shift = 40; },
         kWhole,
         {},
         false},
        {"RecordsInReverseFileOrder",
         [](auto&, DirLayout& layout, auto&) { layout.fileOrder = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}; },
         kWhole,
         {},
         false},
        {"NoOffsetsAtAll",
         [](auto&, DirLayout& layout, auto&) { layout.zeroOffsets = true; },
         kWhole,
         {},
         false},
        {"NextLoopsBackToTheFirstPatient",
         [](auto&, DirLayout& layout, auto&) { layout.nextAt[7] = 0; },
         kWhole,
         {},
         false},
        {"LowerLevelLoopsBackToItsPatient",
         [](auto&, DirLayout& layout, auto&) { layout.lowerAt[2] = 0; },
         kWhole,
         {},
         false},
        {"LowerLevelPointsIntoItsRecord",
         [](auto&, DirLayout& layout, auto&) { layout.lowerPlus[5] = 6; },
         kWhole,
         {},
         false},
        {"ImageDirectlyUnderAPatient",
         [](std::vector<DirRecord>& records, auto&, const std::filesystem::path& root) {
             // An extra copy of ROE's image with its own file. Its record names record 7, the ROE
             // patient, as parent, with no study or series between.
             MadeUpImage image = kImages[3];
             image.instanceNumber = 5;
             image.file = "DICOM/IM5";
             cataloguetest::WriteImageFile(root / image.file, image);
             // Appended as record 11. The outline shows it under an unnamed study and series after
             // ROE's real study.
             records.push_back(DirRecord{"IMAGE", 7, "DICOM\\IM5", {}, true});
         },
         kDoe + kRoe + "  Study\n    Series: dicom/im5\n",
         {},
         false},
        {"SeriesAtTheRoot",
         [](std::vector<DirRecord>& records, auto&, auto&) { records[9].above = -1; },
         "(no name)\n  Study\n    1: PD sagittal: dicom/sub/im4\n" + kDoe,
         {},
         false},
        {"RecordNotInUse",
         [](std::vector<DirRecord>& records, auto&, auto&) { records[5].inUse = false; },
         "DOE^JANE\n  2024-01-02 10:15 Head\n    1: T1 axial: dicom/im2 dicom/im1\n" + kRoe,
         {},
         false},
        {"LowerCaseNamesOnDisc",
         [](auto&, auto&, const std::filesystem::path& root) {
             // The file is renamed first and its folders after, innermost first, since renaming a
             // folder first would change the path of what lies inside it.
             Rename(root, "DICOM/SUB/IM4", "DICOM/SUB/im4");
             Rename(root, "DICOM/SUB", "DICOM/sub");
             Rename(root, "DICOM", "dicom");
         },
         kWhole,
         {},
         false},
        {"VersionSuffixesOnDisc",
         [](auto&, auto&, const std::filesystem::path& root) {
             // Only the disc names gain ";1"; the records keep the plain IDs, yet the outline is
             // unchanged.
             Rename(root, "DICOM/IM1", "DICOM/IM1;1");
             Rename(root, "DICOM/SUB/IM4", "DICOM/SUB/im4;1");
         },
         kWhole,
         {},
         false},
        {"VersionSuffixesInTheRecords",
         [](std::vector<DirRecord>& records, auto&, auto&) {
             // The reverse of the previous case: only the record IDs carry ";1", while the files
             // keep their plain names.
             records[3].fileId = "DICOM\\IM1;1";
             records[10].fileId = "DICOM\\SUB\\IM4;1";
         },
         kWhole,
         {},
         false},
        {"TrailingDotsOnDiscAndInTheRecords",
         [](std::vector<DirRecord>& records, auto&, const std::filesystem::path& root) {
             // A trailing dot appears on a disc name in one place and in a record ID before a ";1"
             // in another. Both resolve to the same files.
             Rename(root, "DICOM/IM1", "DICOM/im1.");
             records[4].fileId = "DICOM\\IM2.;1";
         },
         kWhole,
         {},
         false},
        {"ParentFolderInAName",
         [](std::vector<DirRecord>& records, auto&, auto&) { records[10].fileId = "DICOM\\..\\..\\IM4"; },
         kDoe,
         {"leaves the medium"},
         false},
        {"AbsolutePath",
         [](std::vector<DirRecord>& records, auto&, auto&) { records[10].fileId = "/etc/passwd"; },
         kDoe,
         {"leaves the medium"},
         false},
        {"LinkOutOfTheRoot",
         [](std::vector<DirRecord>& records, auto&, const std::filesystem::path& root) {
             // The image moves beside the medium, and a link inside it points there.
             std::filesystem::create_directories(root.parent_path() /
                                                 (root.filename().string() + "-outside"));
             // The image moves to a sibling folder named after the root with "-outside" added, so
             // the link below points out of the medium.
             const auto outside = root.parent_path() / (root.filename().string() + "-outside") / "IM4";
             std::filesystem::rename(root / "DICOM/SUB/IM4", outside);
             std::filesystem::create_symlink(outside, root / "DICOM/SUB/LINK");
             // The ROE record now names the link. Its image is dropped and the reason names the
             // link.
             records[10].fileId = "DICOM\\SUB\\LINK";
         },
         kDoe,
         {"leaves the medium through a link"},
         false},
        {"LinkInsideTheRoot",
         [](std::vector<DirRecord>& records, auto&, const std::filesystem::path& root) {
             // A folder link that stays inside the root is followed. The outline keeps the path
             // through the alias rather than the resolved one.
             std::filesystem::create_directory_symlink(root / "DICOM/SUB", root / "DICOM/ALIAS");
             records[10].fileId = "DICOM\\ALIAS\\IM4";
         },
         kDoe + "ROE^RICHARD\n  2023-05-05 10:15 Knee\n    1: PD sagittal: dicom/alias/im4\n",
         {},
         false},
        {"MissingFile",
         [](auto&, auto&, const std::filesystem::path& root) { std::filesystem::remove(root / "DICOM/IM3"); },
         "DOE^JANE\n  2024-01-02 10:15 Head\n    1: T1 axial: dicom/im2 dicom/im1\n" + kRoe,
         {"missing"},
         true},
    };
}

// Each table row runs as its own test through GetParam.
class DicomDirCases : public ::testing::TestWithParam<DirCase> {};

TEST_P(DicomDirCases, GiveTheTreeThatCanBeHad) {
    const DirCase& c = GetParam();
    // Every case gets a fresh medium, so renames and removals in one case cannot reach another.
    const cataloguetest::TempFolder folder;
    const auto root = folder.Path() / "medium";
    for (const auto& image : kImages)
        cataloguetest::WriteImageFile(root / image.file, image);
    // Eleven records built from kImages, numbered as the comment above kImages lists them.
    auto records = cataloguetest::RecordsFor(kImages);
    DirLayout layout;
    // The edit runs before the DICOMDIR is written, so record and layout edits end up in its bytes
    // while file edits only change the disc.
    c.edit(records, layout, root);
    cataloguetest::WriteBytes(root / "DICOMDIR", cataloguetest::WriteDicomDir(records, layout).bytes);

    const auto result = ReadDicomDir(root / "DICOMDIR");
    EXPECT_EQ(Outline(result.patients, root), c.outline);
    // Stops on a count mismatch so the loop below never indexes past the actual reasons.
    ASSERT_EQ(result.skipped.size(), c.skippedReasons.size());
    for (std::size_t i = 0; i < c.skippedReasons.size(); ++i)
        EXPECT_TRUE(result.skipped[i].reason.starts_with(c.skippedReasons[i])) << result.skipped[i].reason;
    EXPECT_EQ(result.fallBackToFolderScan, c.fallBack);
    // A message is expected exactly when a folder scan is advised, and none otherwise.
    EXPECT_EQ(result.message.empty(), !c.fallBack) << result.message;
    std::size_t images = 0;
    for (const auto& patient : result.patients)
        for (const auto& study : patient.studies)
            for (const auto& series : study.series)
                images += series.images.size();
    // The reader's image total must equal the images actually listed, which excludes dropped
    // records.
    EXPECT_EQ(result.images, images);
}

// Each case's name field becomes the test name, so names must stay unique and contain only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Media, DicomDirCases, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DicomDir, MissingFilesAreCountedInTheMessage) {
    const cataloguetest::TempFolder folder;
    for (const auto& image : kImages)
        cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    // Two of DOE's files are removed before the directory is written. Its records still list them.
    std::filesystem::remove(folder.Path() / "DICOM/IM1");
    std::filesystem::remove(folder.Path() / "DICOM/IM2");
    const auto path = folder.Path() / "DICOMDIR";
    cataloguetest::WriteBytes(path, cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kImages)).bytes);
    const auto result = ReadDicomDir(path);
    // The message gives the count of listed files not found on the medium.
    EXPECT_EQ(result.message,
              "The DICOMDIR \"" + path.string() + "\" lists 2 files that are not on the medium.");
    // Each skipped entry keeps the record's backslash ID as written, while the reason shows the
    // path with forward slashes.
    EXPECT_EQ(result.skipped, (std::vector<CSkippedFile>{{"DICOM\\IM1", "missing: DICOM/IM1"},
                                                         {"DICOM\\IM2", "missing: DICOM/IM2"}}));
}

TEST(DicomDir, UnreadableFileAdvisesAFolderScan) {
    const cataloguetest::TempFolder folder;
    const auto path = folder.Path() / "DICOMDIR";
    cataloguetest::WriteBytes(path, cataloguetest::Bytes("this is no directory"));
    // Bytes that are not DICOM yield no patients and a message advising a folder scan.
    const auto garbage = ReadDicomDir(path);
    EXPECT_TRUE(garbage.patients.empty());
    EXPECT_TRUE(garbage.fallBackToFolderScan);
    EXPECT_EQ(garbage.message, "The DICOMDIR \"" + path.string() + "\" cannot be read: it is no DICOM file.");

    // A path that does not exist also advises a folder scan, with a message saying the file cannot
    // be opened.
    const auto absent = ReadDicomDir(folder.Path() / "NONE");
    EXPECT_TRUE(absent.fallBackToFolderScan);
    EXPECT_NE(absent.message.find("cannot be opened"), std::string::npos) << absent.message;
}

TEST(DicomDir, TruncatedFileGivesTheRecordsBeforeTheBreak) {
    const cataloguetest::TempFolder folder;
    for (const auto& image : kImages)
        cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    const auto written = cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kImages));
    // Cut inside record 6 (IM3): records 0 to 5 remain, record 5 a series without images.
    const std::vector<std::uint8_t> cut(written.bytes.begin(),
                                        written.bytes.begin() + written.offsets[6] + 20);
    const auto path = folder.Path() / "DICOMDIR";
    cataloguetest::WriteBytes(path, cut);
    const auto result = ReadDicomDir(path);
    EXPECT_EQ(Outline(result.patients, folder.Path()),
              "DOE^JANE\n  2024-01-02 10:15 Head\n    1: T1 axial: dicom/im2 dicom/im1\n");
    EXPECT_TRUE(result.fallBackToFolderScan);
    // Records read before the break are kept, and the message explains why the listing stops.
    EXPECT_EQ(result.message, "The DICOMDIR \"" + path.string() +
                                  "\" breaks off (EOF): only the records before that are listed.");
}

TEST(DicomDir, TextsAreDecodedByTheCharacterSetOfTheDirectory) {
    const cataloguetest::TempFolder folder;
    MadeUpImage image = kImages[0];
    cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    auto records = cataloguetest::RecordsFor({image});
    // The patient record's attributes are replaced so it carries only the name written next.
    records[0].attributes = {};
    records[0].attributes.Text(0x00100010, "PN",
                               "M\xFC"
                               "ller^Hans");
    const auto path = folder.Path() / "DICOMDIR";
    // The directory declares ISO_IR 100 as its character set. The reader must decode the name by
    // it.
    cataloguetest::WriteBytes(path, cataloguetest::WriteDicomDir(records, {}, "ISO_IR 100").bytes);
    const auto result = ReadDicomDir(path);
    ASSERT_EQ(result.patients.size(), 1u);
    // The single byte written for the second letter comes back as the two-byte sequence expected
    // here. The text is converted, not copied byte for byte.
    EXPECT_EQ(result.patients[0].name, "M\xC3\xBCller^Hans");
}

// The catalogue entries carry what the series documents look for.
TEST(DicomDir, ImageEntriesCarryTheirUidsAndAbsolutePaths) {
    const cataloguetest::TempFolder folder;
    for (const auto& image : kImages)
        cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    cataloguetest::WriteBytes(folder.Path() / "DICOMDIR",
                              cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kImages)).bytes);
    const auto result = ReadDicomDir(folder.Path() / "DICOMDIR");
    // DOE comes first, so its first study's first series is the T1 axial with two images.
    ASSERT_EQ(result.patients.size(), 2u);
    const auto& series = result.patients[0].studies.at(0).series.at(0);
    EXPECT_EQ(series.id, "1.2.1.1");
    EXPECT_EQ(result.patients[0].studies[0].id, "1.2.1");
    ASSERT_EQ(series.images.size(), 2u);
    // The first image entry is IM2, as in the outline order. Its path is the absolute disc path,
    // and it carries an instance UID and a class UID alongside.
    EXPECT_EQ(series.images[0], (CImageEntry{(folder.Path() / "DICOM/IM2").string(), "1.2.1.1.1",
                                             "1.2.840.10008.5.1.4.1.1.4"}));
}

} // namespace
