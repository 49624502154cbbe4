// Windows paths of the index on this platform, and where the index is looked for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "catalogue/MediaPaths.h"
#include "tests/catalogue/TestMedium.h"

namespace {

struct PathCase {
    std::string_view text;
    std::string_view path;
};

const PathCase kPaths[] = {
    {"IM1", "../DICOM/IM1"},
    {"P1\\S2\\IM1", "../DICOM/P1/S2/IM1"},
    {"C:\\DATA\\IM1", "C:/DATA/IM1"},           // a drive colon keeps the text as written
    {"/mnt/cd/DICOM/IM1", "/mnt/cd/DICOM/IM1"}, // as does a leading slash
    {"", "../DICOM/"},
};

TEST(MediaPaths, MapsIndexTextsToFilePaths) {
    for (const auto& c : kPaths)
        EXPECT_EQ(ResolveIndexImagePath(c.text), c.path) << c.text;
}

dev_t Device(const std::filesystem::path& path) {
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s.st_dev;
}

TEST(MediaPaths, FileSystemRootIsTheTopmostAncestorOnTheSameDevice) {
    const cataloguetest::TempFolder folder;
    const auto inner = folder.Path() / "a" / "b";
    std::filesystem::create_directories(inner);
    const auto root = FileSystemRoot(inner);
    const auto canonical = std::filesystem::canonical(inner);
    EXPECT_TRUE(canonical.string().starts_with(root.string())) << root << " " << canonical;
    EXPECT_EQ(Device(root), Device(canonical));
    if (root != root.root_path()) {
        EXPECT_NE(Device(root.parent_path()), Device(root));
    }
}

TEST(MediaPaths, IndexIsLookedForInTheFolderThenUnderViewerAtTheRoot) {
    const cataloguetest::TempFolder folder;
    EXPECT_EQ(LocateMediaIndex(folder.Path()), FileSystemRoot(folder.Path()) / "VIEWER" / "PIXRA.XML");
    cataloguetest::WriteBytes(folder.Path() / "MediaContent.xml", cataloguetest::Bytes("x"));
    EXPECT_EQ(LocateMediaIndex(folder.Path()), FileSystemRoot(folder.Path()) / "VIEWER" / "PIXRA.XML");
    cataloguetest::WriteBytes(folder.Path() / "PIXRA.XML", cataloguetest::Bytes("x"));
    EXPECT_EQ(LocateMediaIndex(folder.Path()), folder.Path() / "PIXRA.XML");
}

// A disc mounted without Rock Ridge shows "viewer/pixra.xml" and "dicom/im1" where the
// index and the program name them in capitals.
TEST(MediaPaths, ComponentsThatDoNotExistAsWrittenAreMatchedIgnoringCase) {
    const cataloguetest::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "viewer");
    std::filesystem::create_directories(folder.Path() / "dicom" / "p1");
    cataloguetest::WriteBytes(folder.Path() / "dicom" / "p1" / "im1", cataloguetest::Bytes("x"));
    cataloguetest::WriteBytes(folder.Path() / "dicom" / "Exact", cataloguetest::Bytes("x"));

    EXPECT_EQ(FindPathIgnoringCase(folder.Path() / "DICOM" / "P1" / "IM1"),
              folder.Path() / "dicom" / "p1" / "im1");
    EXPECT_EQ(FindPathIgnoringCase(folder.Path() / "dicom" / "Exact"), folder.Path() / "dicom" / "Exact");
    EXPECT_EQ(FindPathIgnoringCase(folder.Path() / "DICOM" / "IM2"), std::nullopt);

    // Relative paths as the index gives them, from the program folder.
    const cataloguetest::CurrentDirectory inViewer(folder.Path() / "viewer");
    const auto located = LocateImageFile("../DICOM/P1/IM1");
    ASSERT_TRUE(located.has_value());
    EXPECT_EQ(*located, (std::filesystem::canonical(folder.Path()) / "dicom" / "p1" / "im1").string());
    EXPECT_EQ(LocateImageFile("../DICOM/P1"), std::nullopt); // a folder is no image
    EXPECT_EQ(LocateImageFile("../DICOM/P1/IM9"), std::nullopt);
}

} // namespace
