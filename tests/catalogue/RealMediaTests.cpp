// Real DICOMDIRs (written by other programs, some edited to break them) over real images:
// each gives the same tree as a folder scan of the same files. The files are taken from
// the real-data folder named by PIXRA_REAL_DATA at test time and never kept.
#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/CFolderScan.h"
#include "catalogue/DicomDirReader.h"
#include "tests/catalogue/TestMedium.h"

namespace {

const char* kPydicomFiles = "src/pydicom/data/test_files/dicomdirtests";

std::optional<std::filesystem::path> RealData(const std::string& repository) {
    const char* root = std::getenv("PIXRA_REAL_DATA");
    if (!root)
        return std::nullopt;
    const auto path = std::filesystem::path(root) / repository / "repo";
    std::error_code error;
    return std::filesystem::exists(path, error) ? std::optional(path) : std::nullopt;
}

// Runs a command through the shell, its messages dropped; true when it succeeded.
bool Shell(const std::string& command) {
    return std::system(std::string("(").append(command).append(") 2>/dev/null").c_str()) == 0;
}

std::string Quoted(const std::filesystem::path& path) {
    return std::string("'").append(path.string()).append("'");
}

// What must agree between two sources: who, which study and series, which files; the
// labels may not (a directory record need not carry the series description).
std::string Shape(const std::vector<CPatientEntry>& patients) {
    std::string text;
    for (const auto& patient : patients)
        for (const auto& study : patient.studies)
            for (const auto& series : study.series) {
                text.append(patient.name).append(" | ").append(study.id).append(" | ").append(series.id);
                for (const auto& image : series.images)
                    text.append(" ").append(std::filesystem::path(image.path).filename().string());
                text.append("\n");
            }
    return text;
}

class PydicomDirectories : public ::testing::Test {
protected:
    void SetUp() override {
        const auto repository = RealData("pydicom+pydicom");
        if (!repository)
            GTEST_SKIP() << "PIXRA_REAL_DATA does not hold pydicom+pydicom/repo";
        if (!Shell("git --git-dir=" + Quoted(*repository) + " archive HEAD " + kPydicomFiles +
                   " | tar -x -C " + Quoted(m_folder.Path())))
            GTEST_SKIP() << "cannot extract " << kPydicomFiles << " with git and tar";
        m_files = m_folder.Path() / kPydicomFiles;
        // Another medium lives beside the three patients' folders: out of the scan.
        std::filesystem::rename(m_files / "TINY_ALPHA", m_folder.Path() / "TINY_ALPHA");
    }
    cataloguetest::TempFolder m_folder;
    std::filesystem::path m_files;
};

TEST_F(PydicomDirectories, EveryVariantGivesTheTreeOfAFolderScan) {
    const auto scanned = CFolderScan(m_files).Run();
    ASSERT_EQ(scanned.images, 31u);
    const std::string expected = Shape(scanned.patients);
    for (const char* name :
         {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-nooffset", "DICOMDIR-reordered"}) {
        const auto result = ReadDicomDir(m_files / name);
        EXPECT_EQ(Shape(result.patients), expected) << name;
        EXPECT_EQ(result.message, "") << name;
        EXPECT_TRUE(result.skipped.empty()) << name;
    }
    // Every label of the directory's tree is there, in the same order.
    const auto plain = ReadDicomDir(m_files / "DICOMDIR");
    ASSERT_EQ(plain.patients.size(), 2u);
    EXPECT_EQ(plain.patients[0].name, "Doe^Archibald");
    EXPECT_EQ(plain.patients[0].studies.at(0).label, "1995-09-03 17:30 CT, HEAD/BRAIN WO CONTRAST");
    // The series record has no description: its first image lends its own.
    EXPECT_EQ(plain.patients[0].studies.at(0).series.at(0).label, "2: Routine Brain");
}

TEST_F(PydicomDirectories, RecordsOfNoKnownKindLeaveTheirImagesInPlace) {
    // The patients' records carry a type of no known kind: their studies go under no patient.
    const auto result = ReadDicomDir(m_files / "DICOMDIR-nopatient");
    EXPECT_EQ(result.images, 31u);
    ASSERT_EQ(result.patients.size(), 1u);
    EXPECT_EQ(result.patients[0].studies.size(), 6u);
}

// Its files were cut down to their headers: the directory lists them, a scan finds no image.
TEST_F(PydicomDirectories, ADirectoryListsWhatItNamesWithoutReadingTheFiles) {
    const auto result = ReadDicomDir(m_folder.Path() / "TINY_ALPHA" / "DICOMDIR");
    EXPECT_EQ(result.images, 50u);
    EXPECT_EQ(result.message, "");
    const auto scanned = CFolderScan(m_folder.Path() / "TINY_ALPHA").Run();
    EXPECT_EQ(scanned.images, 0u);
    EXPECT_EQ(scanned.skipped.size(), 52u); // the images, the DICOMDIR and the README
}

// A directory written by another program over scanner series copied under short upper-case names.
TEST(ScannerDirectory, WrittenOverScannerSeriesGivesTheTreeOfAFolderScan) {
    const auto repository = RealData("neurolabusc+dcm_qa_toshiba");
    if (!repository)
        GTEST_SKIP() << "PIXRA_REAL_DATA does not hold neurolabusc+dcm_qa_toshiba/repo";
    if (!Shell("command -v dcmmkdir >/dev/null"))
        GTEST_SKIP() << "dcmmkdir (package dcmtk) is not installed";
    const cataloguetest::TempFolder folder;
    const char* series[] = {"10006_DTI_ALL_20d", "6006_DTI_SAG_30d", "7006_DTI_ortho"};
    for (int s = 0; s < 3; ++s) {
        const auto target = folder.Path() / ("SER" + std::to_string(s + 1));
        std::filesystem::create_directories(target);
        for (const char* number : {"0001", "0002", "0003", "0004"})
            ASSERT_TRUE(Shell("git --git-dir=" + Quoted(*repository) + " show HEAD:In/Galan/" + series[s] +
                              "/" + number + ".dcm > " + Quoted(target / (std::string("IM") + number))));
    }
    ASSERT_TRUE(Shell("cd " + Quoted(folder.Path()) +
                      " && dcmmkdir +r --output-file DICOMDIR SER1 SER2 SER3 >/dev/null"));
    const auto result = ReadDicomDir(folder.Path() / "DICOMDIR");
    EXPECT_EQ(result.images, 12u);
    EXPECT_EQ(result.message, "");
    const auto scanned = CFolderScan(folder.Path()).Run();
    EXPECT_EQ(Shape(result.patients), Shape(scanned.patients));
    ASSERT_EQ(scanned.skipped.size(), 1u);
    EXPECT_EQ(scanned.skipped[0].reason, "a DICOMDIR");
}

} // namespace
