// The folder scan and the DICOMDIR reader on a medium that fails while read: a file that
// vanishes, shrinks or gives an I/O error, a folder that cannot be listed, the whole
// medium going. What cannot be read is reported and the rest is catalogued.
#include <gtest/gtest.h>

#include "catalogue/CFolderScan.h"
#include "catalogue/DicomDirReader.h"
#include "tests/catalogue/DicomDirWriter.h"
#include "tests/catalogue/TestMedium.h"
#include "tests/support/CFaultyFileReader.h"

namespace {

using cataloguetest::MadeUpImage;

// One series of five files in the root, a sixth in a subfolder: the root's files are
// scanned first, in name order.
std::vector<MadeUpImage> ScanImages() {
    std::vector<MadeUpImage> images;
    for (int i = 1; i <= 6; ++i)
        images.push_back({"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, i,
                          (i == 6 ? "sub/f6" : "f" + std::to_string(i))});
    return images;
}

struct ScanCase {
    FileFault fault;
    const char* at; // under the scanned folder; empty: the folder itself
    std::size_t images;
    std::vector<CSkippedFile> skipped; // names under the folder
};

const char* const kUnreadable = "cannot be read";
const char* const kFolder = "the folder cannot be read";

TEST(ReadFaults, TheFolderScanReportsWhatCannotBeReadAndGoesOn) {
    const ScanCase cases[] = {
        {FileFault::Vanishes, "f1", 5, {{"f1", kUnreadable}}},
        {FileFault::Vanishes, "f3", 5, {{"f3", kUnreadable}}},
        {FileFault::Vanishes, "f5", 5, {{"f5", kUnreadable}}},
        {FileFault::Shrinks, "f1", 5, {{"f1", "ends inside its header"}}},
        {FileFault::Shrinks, "f3", 5, {{"f3", "ends inside its header"}}},
        {FileFault::Shrinks, "f5", 5, {{"f5", "ends inside its header"}}},
        {FileFault::IoError, "f1", 5, {{"f1", kUnreadable}}},
        {FileFault::IoError, "f3", 5, {{"f3", kUnreadable}}},
        {FileFault::IoError, "f5", 5, {{"f5", kUnreadable}}},
        {FileFault::IoError, "sub", 5, {{"sub", kFolder}}},
        {FileFault::MediumGone,
         "f1",
         0,
         {{"f1", kUnreadable},
          {"f2", kUnreadable},
          {"f3", kUnreadable},
          {"f4", kUnreadable},
          {"f5", kUnreadable},
          {"sub", kFolder}}},
        {FileFault::MediumGone,
         "f3",
         2,
         {{"f3", kUnreadable}, {"f4", kUnreadable}, {"f5", kUnreadable}, {"sub", kFolder}}},
        {FileFault::MediumGone, "f5", 4, {{"f5", kUnreadable}, {"sub", kFolder}}},
        {FileFault::MediumGone, "", 0, {{"", kFolder}}},
    };
    const cataloguetest::TempFolder folder;
    for (const auto& image : ScanImages())
        cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(std::string(CFaultyFileReader::Name(c.fault)) + " at \"" + c.at + "\"");
        const auto at = [&](const std::string& name) {
            return name.empty() ? folder.Path() : folder.Path() / name;
        };
        const CFaultyFileReader reader(c.fault, at(c.at));
        CFolderScanOptions options;
        options.reader = &reader;
        const auto result = CFolderScan(folder.Path(), options).Run();
        EXPECT_EQ(result.images, c.images);
        std::vector<CSkippedFile> skipped;
        for (const auto& [name, reason] : c.skipped)
            skipped.push_back({at(name).string(), reason});
        EXPECT_EQ(result.skipped, skipped);
        EXPECT_FALSE(result.cancelled);
    }
}

// Records: 0 PATIENT, 1 STUDY, 2 SERIES, 3 IM1, 4 IM2, 5 SERIES, 6 IM3, 7 PATIENT, 8 STUDY,
// 9 SERIES, 10 IM4.
const std::vector<MadeUpImage> kDirImages = {
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 2, "DICOM/IM1"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 1, "DICOM/IM2"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.2", "T2 axial", 2, 1, "DICOM/IM3"},
    {"P2", "ROE^RICHARD", "1.2.2", "20230505", "Knee", "1.2.2.1", "PD sagittal", 1, 1, "DICOM/SUB/IM4"},
};

TEST(ReadFaults, ADicomDirThatFailsWhileReadAdvisesAFolderScan) {
    struct Case {
        FileFault fault;
        const char* at;
        std::string message; // %s: the DICOMDIR's path
        std::size_t skipped;
    };
    const Case cases[] = {
        {FileFault::Vanishes, "DICOMDIR", "The DICOMDIR \"%s\" cannot be read: it cannot be opened.", 0},
        {FileFault::Shrinks, "DICOMDIR",
         "The DICOMDIR \"%s\" cannot be read: it became shorter while it was read.", 0},
        {FileFault::IoError, "DICOMDIR", "The DICOMDIR \"%s\" cannot be read: it cannot be read.", 0},
        {FileFault::MediumGone, "DICOMDIR", "The DICOMDIR \"%s\" cannot be read: it cannot be opened.", 0},
        // The directory was read whole; then the disc went: its files are missing.
        {FileFault::MediumGone, "DICOM", "The DICOMDIR \"%s\" lists 4 files that are not on the medium.", 4},
    };
    const cataloguetest::TempFolder folder;
    for (const auto& image : kDirImages)
        cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    const auto path = folder.Path() / "DICOMDIR";
    cataloguetest::WriteBytes(path,
                              cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kDirImages)).bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CFaultyFileReader::Name(c.fault)) + " at " + c.at);
        const CFaultyFileReader reader(c.fault, folder.Path() / c.at);
        CDicomDirOptions options;
        options.reader = &reader;
        const auto result = ReadDicomDir(path, options);
        std::string message = c.message;
        message.replace(message.find("%s"), 2, path.string());
        EXPECT_EQ(result.message, message);
        EXPECT_TRUE(result.fallBackToFolderScan);
        EXPECT_TRUE(result.patients.empty());
        EXPECT_EQ(result.skipped.size(), c.skipped);
    }
}

} // namespace
