// The folder scan: grouping, order, what it passes over, how much it reads, and stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "catalogue/CFolderScan.h"
#include "catalogue/CMediaCatalogue.h"
#include "tests/catalogue/DicomDirWriter.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::MadeUpImage;
using cataloguetest::Outline;

const std::vector<MadeUpImage> kImages = {
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 2, "a/z1"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 10, "a/b/y2"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.2", "T2 axial", 2, 1, "x3"},
    {"P1", "DOE^JANE", "1.2.3", "20220101", "Spine", "1.2.3.1", "", 7, 1, "x4"},
    {"P9", "DOE^JANE", "1.2.9", "20240102", "Head", "1.2.9.1", "T1 axial", 1, 1, "x5"},
    {"P2", "roe^richard", "1.2.2", "20230505", "Knee", "1.2.2.1", "PD sagittal", 1, 1, "w6"},
};

// Counts the bytes read, and can stop the scan once a number of files has been opened.
class CCountingReader final : public CFileReader {
public:
    // Each read at offset 0 counts as one more file opened. When that count reaches stopAfter, the
    // stop is requested before the read, so the scan meets it while handling that file. With
    // stopAfter 0 the count never equals it and no stop is requested.
    std::optional<std::size_t> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                      std::span<std::uint8_t> bytes) const override {
        if (offset == 0 && ++files == stopAfter)
            stop.request_stop();
        const auto got = CFileReader::ReadAt(path, offset, bytes);
        // A failed read adds nothing to the byte count.
        read += got.value_or(0);
        return got;
    }
    // The counters are mutable because ReadAt is const.
    mutable std::atomic<std::size_t> read{0};
    mutable std::atomic<std::size_t> files{0};
    std::size_t stopAfter = 0;
    mutable std::stop_source stop;
};

void WriteAll(const std::filesystem::path& root, const std::vector<MadeUpImage>& images) {
    for (const auto& image : images)
        cataloguetest::WriteImageFile(root / image.file, image);
}

TEST(FolderScan, GroupsByPatientStudyAndSeriesInCatalogueOrder) {
    const cataloguetest::TempFolder folder;
    WriteAll(folder.Path(), kImages);
    // Files without a preamble, in either little-endian form, are DICOM by content too.
    MadeUpImage bare = kImages[0];
    // Instance numbers 3 and 4 place the two bare files between instances 2 and 10 of series
    // 1.2.1.1.
    bare.instanceNumber = 3;
    cataloguetest::WriteBytes(
        folder.Path() / "bare-implicit",
        cataloguetest::ImageDataSet(bare).Sort().Encode(authoring::Syntax::ImplicitLittle));
    bare.instanceNumber = 4;
    cataloguetest::WriteBytes(
        folder.Path() / "bare-explicit",
        cataloguetest::ImageDataSet(bare).Sort().Encode(authoring::Syntax::ExplicitLittle));

    const auto result = CFolderScan(folder.Path()).Run();
    // Images within a series come by instance number (2, 3, 4, 10), not by path. Studies come by
    // date, and the series without a description shows its date-time after its number. DOE^JANE
    // appears twice, once for each ID.
    EXPECT_EQ(Outline(result.patients, folder.Path()),
              "DOE^JANE\n"
              "  2022-01-01 10:15 Spine\n"
              "    7: 2022-01-01 10:15: x4\n"
              "  2024-01-02 10:15 Head\n"
              "    1: T1 axial: a/z1 bare-implicit bare-explicit a/b/y2\n"
              "    2: T2 axial: x3\n"
              "DOE^JANE\n"
              "  2024-01-02 10:15 Head\n"
              "    1: T1 axial: x5\n"
              "roe^richard\n"
              "  2023-05-05 10:15 Knee\n"
              "    1: PD sagittal: w6\n");
    // The six written images plus the two bare files.
    EXPECT_EQ(result.filesSeen, 8u);
    EXPECT_EQ(result.images, 8u);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_FALSE(result.cancelled);
}

TEST(FolderScan, PassesOverWhatIsNoImageWithItsReason) {
    const cataloguetest::TempFolder folder;
    WriteAll(folder.Path(), {kImages[0]});
    cataloguetest::WriteBytes(folder.Path() / "notes.txt", cataloguetest::Bytes("not DICOM at all"));
    cataloguetest::WriteBytes(folder.Path() / "DICOMDIR",
                              cataloguetest::WriteDicomDir(cataloguetest::RecordsFor({kImages[0]})).bytes);
    // A file holding only SOP class, instance and series UIDs, with no pixel data.
    const auto withoutPixels = [](const std::string& sopClass) {
        authoring::CDataSetBuilder dataSet;
        dataSet.Text(0x00080016, "UI", sopClass)
            .Text(0x00080018, "UI", "1.2.3.4")
            .Text(0x0020000E, "UI", "9.9");
        authoring::FileOptions options;
        options.sopClassUid = sopClass;
        return authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle, options);
    };
    cataloguetest::WriteBytes(folder.Path() / "report", withoutPixels("1.2.840.10008.5.1.4.1.1.88.11"));
    cataloguetest::WriteBytes(folder.Path() / "state", withoutPixels("1.2.840.10008.5.1.4.1.1.11.1"));
    cataloguetest::WriteBytes(folder.Path() / "nopixels", withoutPixels("1.2.840.10008.5.1.4.1.1.4"));

    const auto result = CFolderScan(folder.Path()).Run();
    EXPECT_EQ(result.images, 1u);
    const auto at = [&](const char* name) { return (folder.Path() / name).string(); };
    // The skipped files come in path order. The reason names the SOP class for the two other
    // classes, but not for the file of the image class that merely lacks pixels.
    EXPECT_EQ(result.skipped, (std::vector<CSkippedFile>{
                                  {at("DICOMDIR"), "a DICOMDIR"},
                                  {at("nopixels"), "holds no image"},
                                  {at("notes.txt"), "not a DICOM file"},
                                  {at("report"), "holds no image (SOP class 1.2.840.10008.5.1.4.1.1.88.11)"},
                                  {at("state"), "holds no image (SOP class 1.2.840.10008.5.1.4.1.1.11.1)"}}));
}

TEST(FolderScan, ReadsHeadersOnlyGrowingThePrefixForALongOne) {
    const cataloguetest::TempFolder folder;
    authoring::ImageParams large;
    large.rows = large.columns = 256;
    authoring::SaveFile(
        folder.Path() / "large",
        authoring::WriteDicomFile(authoring::MakeImageDataSet(large), authoring::Syntax::ExplicitLittle));
    // A private block of 40 KB before the pixel data: the first 16 KB do not reach them.
    auto longHeader = authoring::MakeImageDataSet(large);
    longHeader.OB(0x00291010, std::vector<std::uint8_t>(40 * 1024, 7)).Sort();
    // Gives the second file a series UID different from the first one's.
    longHeader.Find(0x0020000E)->bytes = {'7', '.', '7'};
    authoring::SaveFile(folder.Path() / "long",
                        authoring::WriteDicomFile(longHeader, authoring::Syntax::ExplicitLittle));

    CCountingReader reader;
    CFolderScanOptions options;
    options.reader = &reader;
    const auto result = CFolderScan(folder.Path(), options).Run();
    EXPECT_EQ(result.images, 2u);
    const auto fileBytes = std::filesystem::file_size(folder.Path() / "large") +
                           std::filesystem::file_size(folder.Path() / "long");
    // 16 KB of the first file; 16 KB and then the prefix grown to 64 KB of the second.
    EXPECT_EQ(reader.read.load(), 16u * 1024 + 64u * 1024);
    // Neither file is read whole.
    EXPECT_LT(reader.read.load(), fileBytes);
}

TEST(FolderScan, StopsWhenAskedAndKeepsWhatItFound) {
    const cataloguetest::TempFolder folder;
    std::vector<MadeUpImage> images;
    for (int i = 0; i < 10; ++i) {
        MadeUpImage image = kImages[0];
        image.instanceNumber = i + 1;
        image.file = "IM" + std::to_string(10 + i);
        images.push_back(image);
    }
    WriteAll(folder.Path(), images);
    CCountingReader reader;
    // The stop is requested during the fourth file's first read.
    reader.stopAfter = 4;
    CFolderScanOptions options;
    options.reader = &reader;
    // The token comes from the reader's own stop source, so the request made inside ReadAt reaches
    // this scan.
    const auto result = CFolderScan(folder.Path(), options).Run(reader.stop.get_token());
    EXPECT_TRUE(result.cancelled);
    // The fourth file is left the moment its read asked for the stop.
    EXPECT_EQ(result.filesSeen, 3u);
    EXPECT_EQ(result.images, 3u);
    EXPECT_EQ(reader.files.load(), 4u);
}

// The UI fills its tree and catalogue from the additions as they come.
TEST(FolderScan, AdditionsAppliedInOrderGiveTheSameCatalogue) {
    const cataloguetest::TempFolder folder;
    WriteAll(folder.Path(), kImages);
    CMediaCatalogue catalogue;
    std::size_t seriesFound = 0;
    std::size_t lastProgress = 0;
    bool applied = true;
    CFolderScanCallbacks callbacks;
    callbacks.added = [&](const CCatalogueAddition& addition) {
        seriesFound += addition.newSeries;
        // Add comes before the && so every addition is applied even after one fails; applied stays
        // true only if all of them succeed.
        applied = catalogue.Add(addition) && applied;
    };
    callbacks.progress = [&](const CScanProgress& progress) { lastProgress = progress.filesSeen; };
    const auto result = CFolderScan(folder.Path()).Run({}, callbacks);
    EXPECT_TRUE(applied);
    EXPECT_EQ(catalogue.Patients(), result.patients);
    EXPECT_EQ(seriesFound, 5u);
    // The last progress report has counted all six files.
    EXPECT_EQ(lastProgress, kImages.size());
}

TEST(FolderScan, AnAdditionThatDoesNotFitChangesNothing) {
    CMediaCatalogue catalogue;
    CCatalogueAddition addition;
    addition.patient = 1; // a new patient can only come at 0 in an empty catalogue
    addition.newPatient = addition.newStudy = addition.newSeries = true;
    EXPECT_FALSE(catalogue.Add(addition));
    addition.patient = 0;
    // Patient 0 marked as a new patient and study, but not as a new series, is refused as well.
    addition.newSeries = false;
    EXPECT_FALSE(catalogue.Add(addition));
    // Neither refused addition left anything behind.
    EXPECT_TRUE(catalogue.Patients().empty());
}

TEST(FolderScan, FolderOnlyLeavesItsSubfoldersAlone) {
    const cataloguetest::TempFolder folder;
    WriteAll(folder.Path(), kImages);
    CFolderScanOptions options;
    options.recursive = false;
    // Without recursion the scan of "a" finds a/z1 but not a/b/y2; the outline still gives paths
    // relative to the outer folder.
    const auto result = CFolderScan(folder.Path() / "a", options).Run();
    EXPECT_EQ(Outline(result.patients, folder.Path()),
              "DOE^JANE\n  2024-01-02 10:15 Head\n    1: T1 axial: a/z1\n");
}

} // namespace
