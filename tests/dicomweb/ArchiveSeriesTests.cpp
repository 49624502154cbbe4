// A series whose files arrive one by one: the loader shows each as it comes, and the cache
// keeps whole series, dropping those used least recently.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "authoring/CDicomWriter.h"
#include "catalogue/CArchiveCache.h"
#include "display/CSeriesLoader.h"
#include "display/SeriesFileSource.h"
#include "tests/support/TestFiles.h"

namespace {

std::vector<std::string> WriteSeries(const testsupport::CTempDir& dir, int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        authoring::ImageParams params;
        params.imageNumber = i;
        params.sopInstanceUid = "1.2.3." + std::to_string(i);
        paths.push_back(
            dir.Write("im" + std::to_string(i), authoring::WriteDicomFile(authoring::MakeImageDataSet(params),
                                                                          authoring::Syntax::ExplicitLittle))
                .string());
    }
    return paths;
}

TEST(ArrivingSeries, TheLoaderHandsEachFileOverAsItArrives) {
    const testsupport::CTempDir dir;
    const auto paths = WriteSeries(dir, 3);
    auto source = std::make_shared<CArrivingFiles>(3);
    CSeriesLoaderOptions options;
    options.decodeThreads = 2;
    CSeriesLoader loader(source, nullptr, options);

    for (std::size_t i = 0; i < paths.size(); ++i) {
        source->Push(paths[i]);
        // The file is read and handed over while the next has not come yet.
        std::vector<CLoadedFile> taken;
        while (taken.empty()) {
            loader.WaitForMore();
            taken = loader.Take();
        }
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].index, i);
        ASSERT_TRUE(taken[0].image);
        EXPECT_EQ(loader.Progress(), (CLoadProgress{i + 1, 3}));
        EXPECT_FALSE(loader.IsFinished());
    }
    // More than announced: the total follows.
    source->Push(paths[0]);
    source->Close();
    loader.WaitForMore();
    while (!loader.IsFinished())
        loader.WaitForMore();
    EXPECT_EQ(loader.Take().size(), 1u);
    EXPECT_EQ(loader.Progress(), (CLoadProgress{4, 4}));
}

TEST(ArrivingSeries, CancellingDoesNotWaitForFilesStillToCome) {
    auto source = std::make_shared<CArrivingFiles>(10);
    const auto start = std::chrono::steady_clock::now();
    {
        CSeriesLoader loader(source, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The destructor returns although no file ever came and the source never closed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

void WriteBytes(const std::filesystem::path& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

TEST(ArchiveCache, KeepsWholeSeriesAndDropsThoseUsedLeastRecently) {
    const testsupport::CTempDir dir;
    // Room for two series of 3000 bytes (and their lists), not three.
    const CArchiveCache cache(dir.Path(), 7000);
    const std::string url = "https://pacs.example/dicom-web";
    std::vector<std::filesystem::path> folders;
    for (const char* series : {"1.1", "1.2", "1.3"}) {
        const auto folder = cache.SeriesFolder(url, "9.9", series);
        std::filesystem::create_directories(folder);
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < 3; ++i) {
            files.push_back(folder / (std::to_string(i) + ".dcm"));
            WriteBytes(files.back(), 1000);
        }
        ASSERT_TRUE(cache.MarkComplete(folder, files));
        folders.push_back(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(folders[0].parent_path().parent_path().parent_path(), dir.Path());
    EXPECT_NE(cache.SeriesFolder("https://other.example/dicom-web", "9.9", "1.1"), folders[0]);
    // Using the oldest makes the second the least recently used.
    ASSERT_TRUE(cache.CachedSeries(folders[0]));
    EXPECT_EQ(cache.CachedSeries(folders[0])->size(), 3u);
    // A series broken off (no list) is not cached and goes before any whole one.
    const auto broken = cache.SeriesFolder(url, "9.9", "1.4");
    std::filesystem::create_directories(broken);
    WriteBytes(broken / "0.dcm", 500);
    EXPECT_FALSE(cache.CachedSeries(broken));

    cache.Trim(folders[2]);
    EXPECT_FALSE(std::filesystem::exists(broken));
    EXPECT_FALSE(std::filesystem::exists(folders[1]));
    EXPECT_TRUE(cache.CachedSeries(folders[0]));
    EXPECT_TRUE(cache.CachedSeries(folders[2]));

    // The series being opened stays even when it alone is over the cap.
    const CArchiveCache tiny(dir.Path(), 10);
    tiny.Trim(folders[2]);
    EXPECT_TRUE(cache.CachedSeries(folders[2]));
    EXPECT_FALSE(std::filesystem::exists(folders[0]));

    // A file gone, a folder in its place, or a list naming something outside its folder:
    // not cached.
    std::filesystem::remove(folders[2] / "1.dcm");
    EXPECT_FALSE(cache.CachedSeries(folders[2]));
    std::filesystem::create_directory(folders[2] / "1.dcm");
    EXPECT_FALSE(cache.CachedSeries(folders[2]));
    std::ofstream(folders[2] / "series.list") << "../../../etc/passwd\n";
    EXPECT_FALSE(cache.CachedSeries(folders[2]));
}

} // namespace
