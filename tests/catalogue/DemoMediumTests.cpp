// The demonstration medium read back through the catalogue, and a medium built from it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "authoring/media/CPhantom.h"
#include "authoring/media/DemoMedium.h"
#include "authoring/media/MediumBuilder.h"
#include "catalogue/CMediaCatalogue.h"
#include "catalogue/MediaPaths.h"
#include "dcm/CDicomImage.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::CurrentDirectory;
using cataloguetest::TempFolder;

// The fixture writes the demonstration medium once for the whole suite into a temporary folder.
// Before each test it enters that medium's VIEWER folder and loads the catalogue from the index
// found there, so the tests only read what the shared medium holds.
class DemoMedium : public testing::Test {
protected:
    // Suite setup stores the outcome and error text in statics instead of asserting, so that each
    // test's SetUp can fail with the writer's own message.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempFolder>();
        authoring::MediumSummary summary;
        std::string error;
        s_written = authoring::WriteDemoMedium(Root(), CMediaKeys::BuiltIn(), summary, error);
        s_summary = summary;
        s_error = error;
    }
    // Deleting the temporary folder removes both the demo medium and the "built" medium that one
    // test writes beside it.
    static void TearDownTestSuite() { s_folder.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_written) << s_error;
        // The directory change comes before the index lookup because LocateMediaIndex starts from
        // the current path. The optional member keeps the change in force for the whole test.
        m_inViewer.emplace(Root() / "VIEWER");
        std::string message;
        ASSERT_TRUE(
            m_catalogue.LoadMediaIndex(LocateMediaIndex(std::filesystem::current_path()), {}, message))
            << message;
    }
    // Everything the writer produces lies under "medium". The build test uses "built" in the same
    // folder, so the two never overlap.
    static std::filesystem::path Root() { return s_folder->Path() / "medium"; }

    // Each demo patient has exactly one study, so only the study index is fixed at 0. Out-of-range
    // indices throw from at() rather than reading past the vectors.
    const CSeriesEntry& SeriesAt(std::size_t patient, std::size_t series) const {
        return m_catalogue.Patients().at(patient).studies.at(0).series.at(series);
    }
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. On failure the unloaded image is still returned and later checks report the mismatch.
    static std::unique_ptr<dcm::CDicomImage> Load(const std::string& path) {
        auto image = std::make_unique<dcm::CDicomImage>();
        EXPECT_TRUE(image->LoadFile(path)) << path;
        return image;
    }
    // Gives the series' image paths in catalogue order, the form the catalogue's file-list calls
    // fill in, so the two can be compared with ==.
    static std::vector<std::string> Paths(const CSeriesEntry& series) {
        std::vector<std::string> paths;
        for (const auto& image : series.images)
            paths.push_back(image.path);
        return paths;
    }

    // Suite-wide state, set once in SetUpTestSuite and read by every test.
    static inline std::unique_ptr<TempFolder> s_folder;
    static inline bool s_written = false;
    static inline std::string s_error;
    static inline authoring::MediumSummary s_summary;
    std::optional<CurrentDirectory> m_inViewer;
    CMediaCatalogue m_catalogue;
};

TEST_F(DemoMedium, CatalogueListsEveryPatientStudyAndSeries) {
    EXPECT_EQ(s_summary.patients, 3u);
    EXPECT_EQ(s_summary.studies, 3u);
    EXPECT_EQ(s_summary.series, 8u);
    // The leading 2 counts the two single-image localisers. The total is 2 + 20 + 24 + 12 + 15 +
    // 12 + 10 = 95 images over the 8 series.
    EXPECT_EQ(s_summary.images, 2u + 20 + 24 + 12 + 15 + 12 + 10);
    EXPECT_TRUE(s_summary.skipped.empty());
    EXPECT_EQ(m_catalogue.SoftwareRelease(), authoring::kMediumSoftwareRelease);

    // Patients and series are listed in the order the catalogue must give them, since the pairs
    // are compared as whole vectors.
    struct Expected {
        std::string patient;
        std::vector<std::pair<std::string, std::size_t>> series; // label, images
    } const expected[] = {
        {"DEMO^HEAD",
         {{"Localizer sagittal", 1},
          {"Localizer coronal", 1},
          {"T1 axial", 20},
          {"PD/T2 axial dual echo", 24},
          {"T2 coronal", 12}}},
        {"DEMO^KNEE", {{"PD sagittal", 15}, {"T1 coronal", 12}}},
        {"DEMO^VET", {{"T2 axial", 10}}},
    };
    // Stops here if the patient count is off, so the loop never indexes past either array.
    ASSERT_EQ(m_catalogue.Patients().size(), std::size(expected));
    for (std::size_t p = 0; p < std::size(expected); ++p) {
        const auto& patient = m_catalogue.Patients()[p];
        EXPECT_EQ(patient.name, expected[p].patient);
        ASSERT_EQ(patient.studies.size(), 1u);
        std::vector<std::pair<std::string, std::size_t>> series;
        for (const auto& entry : patient.studies[0].series)
            series.emplace_back(entry.label, entry.images.size());
        EXPECT_EQ(series, expected[p].series) << patient.name;
    }
}

// Shows three things for every series: FindSeries by UID returns an entry equal to the catalogued
// one, and the file list can be recovered from any member image.
TEST_F(DemoMedium, EverySeriesIsFoundWithItsFilesFromAnyOfItsImages) {
    for (const auto& patient : m_catalogue.Patients())
        for (const auto& series : patient.studies.at(0).series) {
            CStudyEntry study;
            CSeriesEntry found;
            ASSERT_TRUE(m_catalogue.FindSeries(series.id, study, found));
            EXPECT_EQ(found, series);
            // The last image is loaded rather than the first, so the lookup cannot depend on the
            // series' first file.
            const auto image = Load(series.images.back().path);
            EXPECT_EQ(image->GetSeriesInstanceUID(), series.id);
            std::vector<std::string> files;
            std::vector<std::string> referenced;
            ASSERT_TRUE(m_catalogue.GetSeriesFiles(*image, files, referenced)) << series.label;
            EXPECT_EQ(files, Paths(series)) << series.label;
        }
}

// Series 2 of the head study is the T1 axial. Its referenced list holds the single image of each
// localiser, sagittal first, then coronal.
TEST_F(DemoMedium, AxialT1ReferencesBothLocalisers) {
    const auto image = Load(SeriesAt(0, 2).images.front().path);
    std::vector<std::string> files;
    std::vector<std::string> referenced;
    ASSERT_TRUE(m_catalogue.GetSeriesFiles(*image, files, referenced));
    EXPECT_EQ(files.size(), 20u);
    EXPECT_EQ(referenced,
              (std::vector<std::string>{SeriesAt(0, 0).images.at(0).path, SeriesAt(0, 1).images.at(0).path}));
    // The other series refer to nothing.
    ASSERT_TRUE(m_catalogue.GetSeriesFiles(*Load(SeriesAt(0, 3).images.front().path), files, referenced));
    // The dual-echo series refers to nothing, and the call empties the referenced list rather than
    // leaving the localisers from the previous call.
    EXPECT_TRUE(referenced.empty());
}

TEST_F(DemoMedium, NextAndPreviousWalkTheStudyAndStopAtItsEnds) {
    const auto& head = m_catalogue.Patients().at(0).studies.at(0).series;
    std::vector<std::string> files;
    std::vector<std::string> referenced;
    // From the first series there is no previous one: the call fails and leaves the file list
    // empty.
    auto image = Load(head.front().images.front().path);
    EXPECT_FALSE(m_catalogue.GetPreviousSeriesFiles(*image, files, referenced));
    EXPECT_TRUE(files.empty());
    // Each step loads the first returned file as the next start, so the walk follows the
    // catalogue's own answers and not the test's list.
    for (std::size_t i = 1; i < head.size(); ++i) {
        ASSERT_TRUE(m_catalogue.GetNextSeriesFiles(*image, files, referenced)) << i;
        EXPECT_EQ(files, Paths(head[i]));
        image = Load(files.front());
    }
    // Past the last series, both output lists are cleared as well as the call failing.
    EXPECT_FALSE(m_catalogue.GetNextSeriesFiles(*image, files, referenced));
    EXPECT_TRUE(files.empty() && referenced.empty());
    // With five head series, i starts at 5 - 1 = 4. The test "4 > 0" then decrements, so i takes
    // 3, 2, 1, 0 and walks back from the last series to the first.
    for (std::size_t i = head.size() - 1; i-- > 0;) {
        ASSERT_TRUE(m_catalogue.GetPreviousSeriesFiles(*image, files, referenced)) << i;
        EXPECT_EQ(files, Paths(head[i]));
        image = Load(files.front());
    }
    // A study of one series has no neighbours, and the walk never crosses into another patient.
    const auto vet = Load(SeriesAt(2, 0).images.front().path);
    EXPECT_FALSE(m_catalogue.GetNextSeriesFiles(*vet, files, referenced));
    EXPECT_FALSE(m_catalogue.GetPreviousSeriesFiles(*vet, files, referenced));
    const auto knee = Load(SeriesAt(1, 1).images.front().path);
    // The knee's second series is the last of its study. Next fails instead of moving on to
    // DEMO^VET.
    EXPECT_FALSE(m_catalogue.GetNextSeriesFiles(*knee, files, referenced));
}

// The dual-echo series is 12 slices of 2 echoes each, stored interleaved. Image i is slice i / 2
// and echo i % 2 + 1.
TEST_F(DemoMedium, DualEchoImagesCountSlicesAndEchoesForTheEchoOrder) {
    const auto& series = SeriesAt(0, 3);
    for (std::size_t i = 0; i < series.images.size(); ++i) {
        const auto image = Load(series.images[i].path);
        EXPECT_EQ(image->GetNumberOfEchos(), 2);
        EXPECT_EQ(image->GetImageProgr(), static_cast<std::int16_t>(i));
        EXPECT_EQ(image->GetEchoNumber(), static_cast<int>(i % 2) + 1);
        EXPECT_EQ(image->GetImagesInAcquisition(), 24);
        EXPECT_DOUBLE_EQ(image->GetEchoTime(), i % 2 ? 90.0 : 20.0);
        // Slice index = Image_Progr / echoes + 1 and the position both advance per slice.
        EXPECT_DOUBLE_EQ(image->GetSliceLocation(), -40.0 + 8.0 * static_cast<double>(i / 2));
        // For example, image 17 is the second echo of slice 17 / 2 = 8, at -40 + 8 * 8 = 24. The
        // contrast test below picks that slice. In this axial geometry the position's z equals the
        // slice location.
        EXPECT_DOUBLE_EQ(image->GetImagePosition()[2], image->GetSliceLocation());
    }
}

TEST_F(DemoMedium, ImagesCarryTheAttributesTheViewerShows) {
    const auto t1 = Load(SeriesAt(0, 2).images.at(10).path);
    EXPECT_EQ(t1->GetRows(), 256);
    EXPECT_EQ(t1->GetColumns(), 256);
    EXPECT_EQ(t1->GetBitsStored(), 12);
    EXPECT_EQ(t1->GetPixelRepresentation(), 0);
    // 0.9375 matches the field of view of 240 over 256 samples checked below: 240 / 256 = 0.9375.
    EXPECT_EQ(t1->GetPixelSpacing(), (std::array<double, 2>{0.9375, 0.9375}));
    EXPECT_EQ(t1->GetImageOrientation(), (std::array<double, 6>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(t1->GetPatientName(), "DEMO^HEAD");
    EXPECT_EQ(t1->GetPatientSex(), "F");
    EXPECT_TRUE(t1->GetPatientBirthDate().valid);
    EXPECT_DOUBLE_EQ(t1->GetRepetitionTime(), 500);
    EXPECT_DOUBLE_EQ(t1->GetFlipAngle(), 90);
    EXPECT_DOUBLE_EQ(t1->GetSliceThickness(), 5);
    EXPECT_GT(t1->GetWindow().width, 0);
    EXPECT_EQ(t1->GetInstitutionName(), "Pixra Demonstration Hospital");
    EXPECT_EQ(t1->GetProtocolName(), "Head T1 SE");
    EXPECT_EQ(t1->GetSequenceName(), "SE_T1");
    EXPECT_EQ(t1->GetFovLet(), 240);
    EXPECT_EQ(t1->GetImgNCamp(), 256);
    EXPECT_EQ(t1->GetBodyPartIdentifier(), "HEAD");
    // The axial T1 carries no zoom. The coronal T2 checked next carries one.
    EXPECT_TRUE(t1->GetZoom().empty());
    EXPECT_NE(t1->GetQualityFactor(), -10000);

    EXPECT_EQ(Load(SeriesAt(0, 4).images.at(0).path)->GetZoom(), "0 48 48 208 208 1 1 0");
    const auto knee = Load(SeriesAt(1, 0).images.at(0).path);
    // The knee and veterinary images carry fields the head images do not. Each is checked on the
    // series that has it.
    EXPECT_EQ(knee->GetLaterality(), "R");
    EXPECT_FLOAT_EQ(knee->GetBedRotation(), 90);
    const auto vet = Load(SeriesAt(2, 0).images.at(0).path);
    EXPECT_EQ(vet->GetPatientVetName(), "Rex");
    EXPECT_EQ(vet->GetPatientVetSpecies(), "Canine");
    EXPECT_EQ(vet->GetPatientVetBreed(), "Labrador Retriever");
}

// The grey level at a patient point of an image, through its stored geometry.
int GreyAt(const dcm::CDicomImage& image, const authoring::Vec3& point) {
    // Projects the point's offset from the image position onto the row and column direction
    // cosines. This gives millimetres along each image axis.
    const auto position = image.GetImagePosition();
    const auto orientation = image.GetImageOrientation();
    const auto spacing = image.GetPixelSpacing();
    double along[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        along[0] += (point[i] - position[i]) * orientation[i];
        along[1] += (point[i] - position[i]) * orientation[3 + i];
    }
    // Pixel spacing holds the row spacing first, so distance along a row is divided by spacing[1]
    // and distance down a column by spacing[0]. With 0.9375 mm, a point 30 mm along the row lands
    // in column lround(32.0) = 32.
    const auto column = static_cast<std::size_t>(std::lround(along[0] / spacing[1]));
    const auto row = static_cast<std::size_t>(std::lround(along[1] / spacing[0]));
    const auto pixels = image.GetPixelData();
    // Pixels are stored row by row, so the index is row * columns + column.
    return (*pixels)[row * static_cast<std::size_t>(image.GetColumns()) + column];
}

TEST_F(DemoMedium, ContrastFollowsTheWeightingInEveryOrientation) {
    // A point in a lateral ventricle (fluid) and one in white matter, on each slice.
    const auto t1 = Load(SeriesAt(0, 2).images.at(12).path);                // z = -52 + 12 * 6 = 20
    // T1 slice 12 lies at z = 20. The white-matter grey level must exceed twice the ventricle's.
    EXPECT_GT(GreyAt(*t1, {30, 20, 20}), 2 * GreyAt(*t1, {9, -2, 20}));     // T1: fluid dark
    const auto pd = Load(SeriesAt(0, 3).images.at(16).path);                // slice 8 (z = 24), first echo
    const auto t2 = Load(SeriesAt(0, 3).images.at(17).path);                // the same slice, second echo
    // Both points lie on one slice of the dual echo, so only the echo differs between the pd and
    // t2 images.
    EXPECT_GT(GreyAt(*t2, {9, -2, 24}), 3 * GreyAt(*t2, {30, 20, 24}) / 2); // T2: fluid bright
    EXPECT_GT(GreyAt(*pd, {30, 20, 24}), 2 * GreyAt(*t2, {30, 20, 24}));    // the late echo is darker

    // The coronal localiser through y = 0 and the sagittal one through x = 0 meet on the
    // line x = y = 0: both show the same tissue there.
    const auto sagittal = Load(SeriesAt(0, 0).images.at(0).path);
    const auto coronal = Load(SeriesAt(0, 1).images.at(0).path);
    // Five heights along the line the two localiser planes share. Each must give nearly the same
    // grey level in both images.
    for (const double z : {-80.0, -40.0, 0.0, 40.0, 80.0}) {
        const int a = GreyAt(*sagittal, {0, 0, z});
        const int b = GreyAt(*coronal, {0, 0, z});
        // The two images need not match exactly: they must agree within 150 grey levels at each
        // height.
        EXPECT_NEAR(a, b, 150) << z;
    }
}

TEST_F(DemoMedium, BuildingFromTheDemoFilesListsExactlyTheirSeriesAndLeavesThemAlone) {
    const auto input = Root() / "DICOM";
    // A snapshot of every input file's bytes, so the build can afterwards be shown to have
    // rewritten none of them.
    std::map<std::filesystem::path, std::vector<std::uint8_t>> before;
    for (const auto& file : authoring::ListFiles({input}))
        before[file] = cataloguetest::ReadBytes(file);
    const TempFolder extra;
    // A second input folder holding one non-DICOM file. It must be the build's only skipped file.
    cataloguetest::WriteBytes(extra.Path() / "notes.txt", cataloguetest::Bytes("not DICOM"));

    authoring::BuildOptions options;
    // The output goes beside the demo medium. No other test uses this folder, so the first build
    // finds it empty.
    options.out = s_folder->Path() / "built";
    options.inputs = {input, extra.Path()};
    authoring::MediumSummary summary;
    std::string error;
    ASSERT_TRUE(authoring::BuildMedium(options, summary, error)) << error;
    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(summary.skipped[0].path, extra.Path() / "notes.txt");
    // The build keeps every demo image: the skipped text file adds nothing to the count.
    EXPECT_EQ(summary.images, s_summary.images);
    for (const auto& [file, bytes] : before)
        EXPECT_EQ(cataloguetest::ReadBytes(file), bytes) << file;

    // The built medium's index is loaded by its relative name from inside its own VIEWER folder.
    const CurrentDirectory inBuilt(options.out / "VIEWER");
    CMediaCatalogue built;
    std::string message;
    ASSERT_TRUE(built.LoadMediaIndex("PIXRA.XML", {}, message)) << message;
    std::vector<std::pair<std::string, std::size_t>> ours, theirs;
    // Collects (series UID, image count) pairs from both catalogues in traversal order. Equal
    // vectors mean the same series, in the same order, with the same sizes.
    for (const auto* catalogue : {&m_catalogue, &built})
        for (const auto& patient : catalogue->Patients())
            for (const auto& study : patient.studies)
                for (const auto& series : study.series)
                    (catalogue == &built ? theirs : ours).emplace_back(series.id, series.images.size());
    EXPECT_EQ(theirs, ours);
    // Images are stored under new names in the built medium's own DICOM folder, listed relative to
    // VIEWER.
    EXPECT_EQ(built.Patients().at(0).studies.at(0).series.at(0).images.at(0).path, "../DICOM/IM000001");

    // A second build into the same folder is refused.
    EXPECT_FALSE(authoring::BuildMedium(options, summary, error));
    // The build now fails because the output folder already holds the first build's files. Only a
    // substring of the error is checked.
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
}

} // namespace
