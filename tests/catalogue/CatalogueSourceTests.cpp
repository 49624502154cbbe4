// Opening any path: which source it is, and what the catalogue holds then.
#include <gtest/gtest.h>

#include "authoring/media/MediumBuilder.h"
#include "catalogue/CatalogueSource.h"
#include "dcm/CDicomImage.h"
#include "tests/catalogue/DicomDirWriter.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::MadeUpImage;
using cataloguetest::Outline;

// Three made-up images of one patient and one study: two in series 1 and one in series 2 under a
// subfolder. The last field is the file's path relative to the medium root.
const std::vector<MadeUpImage> kImages = {
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 1, "DICOM/IM1"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1 axial", 1, 2, "DICOM/IM2"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.2", "T2 axial", 2, 1, "DICOM/SUB/IM3"},
};

// The expected outline lists the patient, the study's date-time and label, then each series'
// number, label and files, given relative to the root in lower case.
const std::string kOutline = "DOE^JANE\n  2024-01-02 10:15 Head\n    1: T1 axial: dicom/im1 dicom/im2\n"
                             "    2: T2 axial: dicom/sub/im3\n";

// The constructor writes every image file. A DICOMDIR is added only when a test asks for one,
// under the name it gives.
struct Medium {
    Medium() {
        for (const auto& image : kImages)
            cataloguetest::WriteImageFile(folder.Path() / image.file, image);
    }
    // The records are built from the same images, so the directory lists exactly the files that
    // were written.
    void WriteDicomDir(const std::string& name) const {
        cataloguetest::WriteBytes(folder.Path() / name,
                                  cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kImages)).bytes);
    }
    const std::filesystem::path& Root() const { return folder.Path(); }
    cataloguetest::TempFolder folder;
};

TEST(CatalogueSource, ProtectedIndexComesBeforeADicomDir) {
    const Medium medium;
    medium.WriteDicomDir("DICOMDIR");
    authoring::MediumIndex index;
    // The protected index lists a single series holding only IM1.
    index.patients.push_back(
        {"PROTECTED^ONE",
         {{"1.2.1", "2024-01-02", "10:15", "Head", {{"1.2.1.1", "", "", "T1", {{"IM1", "", ""}}}}}}});
    authoring::WriteProtectedIndex(medium.Root(), index, CMediaKeys::BuiltIn());
    CMediaCatalogue catalogue;
    // With both a protected index and a DICOMDIR present, the protected index is chosen and loaded
    // directly, without a scan. Its file is VIEWER/PIXRA.XML.
    const auto opened = OpenCatalogueSource(medium.Root(), {}, catalogue);
    EXPECT_EQ(opened.kind, CatalogueSourceKind::ProtectedMedium);
    EXPECT_TRUE(opened.loaded);
    EXPECT_FALSE(opened.scan);
    EXPECT_EQ(opened.indexFile, medium.Root() / "VIEWER" / "PIXRA.XML");
    // The index's image paths are found beside the index, wherever the current folder is.
    EXPECT_EQ(Outline(catalogue.Patients(), medium.Root()), "PROTECTED^ONE\n  Head\n    T1: dicom/im1\n");
}

TEST(CatalogueSource, DicomDirAtTheRootInAnyCase) {
    // The name is matched without regard to case, and a trailing ";1" or "." is also accepted.
    for (const char* name : {"DICOMDIR", "dicomdir", "DICOMDIR;1", "dicomdir."}) {
        const Medium medium;
        medium.WriteDicomDir(name);
        CMediaCatalogue catalogue;
        const auto opened = OpenCatalogueSource(medium.Root(), {}, catalogue);
        EXPECT_EQ(opened.kind, CatalogueSourceKind::DicomDir) << name;
        EXPECT_EQ(opened.indexFile, medium.Root() / name);
        EXPECT_TRUE(opened.loaded);
        EXPECT_FALSE(opened.scan);
        // A complete directory gives no message.
        EXPECT_EQ(opened.message, "");
        EXPECT_EQ(Outline(catalogue.Patients(), medium.Root()), kOutline) << name;
    }
}

TEST(CatalogueSource, DicomDirGivenItselfByNameOrByContent) {
    const Medium medium;
    medium.WriteDicomDir("DIRFILE");
    CMediaCatalogue catalogue;
    // A DICOMDIR under another name, passed as the path itself, is still recognised, and its file
    // references resolve against its own folder.
    const auto opened = OpenCatalogueSource(medium.Root() / "DIRFILE", {}, catalogue);
    EXPECT_EQ(opened.kind, CatalogueSourceKind::DicomDir);
    EXPECT_EQ(Outline(catalogue.Patients(), medium.Root()), kOutline);
}

TEST(CatalogueSource, DicomDirMissingFilesAdvisesAScanOfItsMedium) {
    const Medium medium;
    medium.WriteDicomDir("DICOMDIR");
    // With one referenced file removed, the DICOMDIR still loads. A scan of its folder is also
    // returned with a message, and the missing file is counted as skipped.
    std::filesystem::remove(medium.Root() / "DICOM/IM2");
    CMediaCatalogue catalogue;
    const auto opened = OpenCatalogueSource(medium.Root(), {}, catalogue);
    EXPECT_EQ(opened.kind, CatalogueSourceKind::DicomDir);
    EXPECT_TRUE(opened.loaded);
    ASSERT_TRUE(opened.scan);
    EXPECT_EQ(opened.scan->Folder(), medium.Root());
    EXPECT_FALSE(opened.message.empty());
    EXPECT_EQ(opened.skipped.size(), 1u);
}

TEST(CatalogueSource, FolderAndSingleFileAreScanned) {
    const Medium medium;
    CMediaCatalogue catalogue;
    // A folder without an index is not loaded at once. The returned scan produces the patients
    // when Run is called.
    const auto folder = OpenCatalogueSource(medium.Root(), {}, catalogue);
    EXPECT_EQ(folder.kind, CatalogueSourceKind::Folder);
    EXPECT_FALSE(folder.loaded);
    ASSERT_TRUE(folder.scan);
    EXPECT_EQ(Outline(folder.scan->Run().patients, medium.Root()), kOutline);

    // A single file: the series of its own folder, not of the folders below.
    const auto file = OpenCatalogueSource(medium.Root() / "DICOM/IM2", {}, catalogue);
    EXPECT_EQ(file.kind, CatalogueSourceKind::SingleFile);
    ASSERT_TRUE(file.scan);
    // Only series 1 appears: IM3 lies in DICOM/SUB, below the file's own folder, so it is not
    // gathered.
    EXPECT_EQ(Outline(file.scan->Run().patients, medium.Root()),
              "DOE^JANE\n  2024-01-02 10:15 Head\n    1: T1 axial: dicom/im1 dicom/im2\n");
}

TEST(CatalogueSource, NothingThereSaysSoAndEmptiesTheCatalogue) {
    const Medium medium;
    medium.WriteDicomDir("DICOMDIR");
    CMediaCatalogue catalogue;
    (void)OpenCatalogueSource(medium.Root(), {}, catalogue);
    ASSERT_FALSE(catalogue.Patients().empty());
    // A path that does not exist gives kind None and the reader's opening error, and it clears
    // what the catalogue held before.
    const auto opened = OpenCatalogueSource(medium.Root() / "none", {}, catalogue);
    EXPECT_EQ(opened.kind, CatalogueSourceKind::None);
    EXPECT_EQ(opened.message, "Error: opening source file \"" + (medium.Root() / "none").string() + "\".");
    EXPECT_TRUE(catalogue.Patients().empty());
}

// The series documents find a series and its neighbours in a catalogue from a DICOMDIR.
TEST(CatalogueSource, SeriesFilesAndNeighboursComeFromTheDicomDirCatalogue) {
    const Medium medium;
    medium.WriteDicomDir("DICOMDIR");
    CMediaCatalogue catalogue;
    (void)OpenCatalogueSource(medium.Root(), {}, catalogue);
    dcm::CDicomImage image;
    ASSERT_TRUE(image.LoadFile(medium.Root() / "DICOM/IM2"));
    std::vector<std::string> files, referenced;
    // IM2 identifies its series, and both files of series 1 come back as full paths in series
    // order.
    ASSERT_TRUE(catalogue.GetSeriesFiles(image, files, referenced));
    EXPECT_EQ(files, (std::vector<std::string>{(medium.Root() / "DICOM/IM1").string(),
                                               (medium.Root() / "DICOM/IM2").string()}));
    // The series after series 1 is series 2. The first series has no predecessor, so asking for
    // the previous one fails.
    ASSERT_TRUE(catalogue.GetNextSeriesFiles(image, files, referenced));
    EXPECT_EQ(files, std::vector<std::string>{(medium.Root() / "DICOM/SUB/IM3").string()});
    EXPECT_FALSE(catalogue.GetPreviousSeriesFiles(image, files, referenced));
}

} // namespace
