// bench_archive [--images N] [--rounds R]: a series of N (200) 512 x 512 MR images in an
// Orthanc started on loopback, opened through the series document from the archive. Rows
// (medians of R rounds, 21 by default):
//   - curl: the archive's own answer for the series written to a file, timed as a process
//     (the same request: the same Accept header and credentials);
//   - first image: from asking for the series until the document has built its first image
//     (what the window shows first), with an empty cache;
//   - whole series: until every image is built, with an empty cache (ratio to curl);
//   - from the cache: the same series opened again (the archive is not asked);
//   - from files: the cached files opened as a series from a disc would be; the cache's ratio
//     to it is taken three times within each round (cache, files, files, cache) and the median
//     of those ratios printed.
// Each target is said to be met or missed; a missed one, or a failed run, exits 1.
#include <QtCore/QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "bench/support/Verdicts.h"
#include "catalogue/CArchiveCache.h"
#include "catalogue/CDicomWebArchive.h"
#include "dicomweb/CQtArchiveHttp.h"
#include "display/CArchiveSeriesFeed.h"
#include "display/CPixraDoc.h"
#include "tests/dicomweb/COrthancServer.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/TestFiles.h"

namespace {

using Clock = std::chrono::steady_clock;
using dicomwebtest::COrthancServer;
constexpr int kSize = 512;
constexpr int kCacheCycles = 3;
constexpr char kStudyUid[] = "1.2.826.0.1.3680043.9.7433.2.77";
constexpr char kSeriesUid[] = "1.2.826.0.1.3680043.9.7433.3.77";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::vector<std::uint8_t> Image(int index) {
    authoring::ImageParams params;
    params.rows = params.columns = kSize;
    params.pixels.resize(static_cast<std::size_t>(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            params.pixels[static_cast<std::size_t>(y * kSize + x)] =
                static_cast<std::uint16_t>((x * 7 + y * 3 + index * 11) % 4096);
    params.studyUid = kStudyUid;
    params.seriesUid = kSeriesUid;
    params.imageNumber = index + 1;
    params.sopInstanceUid = std::string(kSeriesUid) + "." + std::to_string(index + 1);
    authoring::FileOptions options;
    options.sopInstanceUid = params.sopInstanceUid;
    return authoring::WriteDicomFile(authoring::MakeImageDataSet(params), authoring::Syntax::ExplicitLittle,
                                     options);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int images = 200;
    int rounds = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--images")
            images = std::atoi(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::atoi(argv[i + 1]);
    }
    std::string error;
    auto server = COrthancServer::Start(error);
    if (!server) {
        std::fprintf(stderr, "bench_archive: %s\n", error.c_str());
        return 1;
    }
    std::printf("uploading %d images of %d x %d ...\n", images, kSize, kSize);
    for (int i = 0; i < images; ++i)
        if (!server->Upload(Image(i), error)) {
            std::fprintf(stderr, "bench_archive: %s\n", error.c_str());
            return 1;
        }

    CQtArchiveHttp http(server->DicomWebUrl(),
                        {ArchiveAuthentication::Basic, COrthancServer::kUser, COrthancServer::kPassword},
                        nullptr);
    const CDicomWebArchive archive(server->DicomWebUrl(), http);
    const testsupport::CTempDir scratch;
    CRecordingUiServices ui;
    std::vector<double> curl, first, whole, cached, files, cacheRatios;
    for (int round = 0; round < rounds; ++round) {
        const auto answer = scratch.Path() / "answer.bin";
        const std::string command = "curl -s -f -u " + std::string(COrthancServer::kUser) + ":" +
                                    COrthancServer::kPassword + " -H '" +
                                    "Accept: " + CDicomWebArchive::RetrieveAccept() + "' -o " +
                                    answer.string() + " '" + archive.RetrieveUrl(kStudyUid, kSeriesUid) + "'";
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_archive: curl failed\n");
            return 1;
        }
        curl.push_back(Seconds(Clock::now() - start));

        const auto cacheRoot = scratch.Path() / ("cache" + std::to_string(round));
        const CArchiveCache cache(cacheRoot, CArchiveCache::kDefaultCap);
        {
            start = Clock::now();
            auto feed = std::make_shared<CArchiveSeriesFeed>(archive, cache, kStudyUid, kSeriesUid,
                                                             static_cast<std::size_t>(images));
            CPixraDoc document(nullptr, ui);
            if (!document.LoadArrivingSeries(feed)) {
                std::fprintf(stderr, "bench_archive: %s\n", feed->Failure().c_str());
                return 1;
            }
            first.push_back(Seconds(Clock::now() - start));
            document.WaitForLoad();
            whole.push_back(Seconds(Clock::now() - start));
            if (document.GetImageCount() != images) {
                std::fprintf(stderr, "bench_archive: %d images of %d\n", document.GetImageCount(), images);
                return 1;
            }
        }
        const auto cachedFiles =
            cache.CachedSeries(cache.SeriesFolder(archive.BaseUrl(), kStudyUid, kSeriesUid));
        if (!cachedFiles) {
            std::fprintf(stderr, "bench_archive: the cache does not list the series\n");
            return 1;
        }
        std::vector<std::string> paths;
        for (const auto& path : *cachedFiles)
            paths.push_back(path.string());
        const auto fromCache = [&]() -> bool {
            const auto begin = Clock::now();
            auto feed = std::make_shared<CArchiveSeriesFeed>(archive, cache, kStudyUid, kSeriesUid,
                                                             static_cast<std::size_t>(images));
            CPixraDoc document(nullptr, ui);
            if (!feed->FromCache() || !document.LoadArrivingSeries(feed)) {
                std::fprintf(stderr, "bench_archive: the series is not in the cache\n");
                return false;
            }
            document.WaitForLoad();
            cached.push_back(Seconds(Clock::now() - begin));
            return true;
        };
        const auto fromFiles = [&]() -> bool {
            const auto begin = Clock::now();
            CPixraDoc document(nullptr, ui);
            if (!document.LoadSeries(paths, {})) {
                std::fprintf(stderr, "bench_archive: the cached files do not open\n");
                return false;
            }
            document.WaitForLoad();
            files.push_back(Seconds(Clock::now() - begin));
            return true;
        };
        // Each open takes about as long as a hiccup of the machine, and the second of two
        // in a row finds more of the system warm: each comparison opens the series from the
        // cache, from the files, from the files and from the cache again, and sets the sums
        // against each other, which cancels the order and a drift; several per round, as one
        // comparison can be a fifth off.
        for (int cycle = 0; cycle < kCacheCycles; ++cycle) {
            const auto before = cached.size();
            if (!fromCache() || !fromFiles() || !fromFiles() || !fromCache())
                return 1;
            cacheRatios.push_back((cached[before] + cached[before + 1]) / (files[before] + files[before + 1]));
        }
        std::error_code ignored;
        std::filesystem::remove_all(cacheRoot, ignored);
    }
    const double base = Median(curl);
    const double firstImage = Median(first);
    const double wholeRatio = Median(whole) / base;
    const double cacheRatio = Median(cacheRatios);
    using bench::Verdict;
    std::printf("%d images of %d x %d, median of %d rounds\n", images, kSize, kSize, rounds);
    std::printf("  %-34s %8.3f s\n", "curl of the series into a file", base);
    std::printf("  %-34s %8.3f s  (target <= 0.5 s: %s)\n", "first image (empty cache)", firstImage,
                Verdict(firstImage <= 0.5));
    std::printf("  %-34s %8.3f s  %.2f x curl (target <= 1.5 x: %s)\n", "whole series (empty cache)",
                Median(whole), wholeRatio, Verdict(wholeRatio <= 1.5));
    std::printf("  %-34s %8.3f s  %.2f x the disc's (target: as fast, <= 1.1 x: %s)\n",
                "again from the cache", Median(cached), cacheRatio, Verdict(cacheRatio <= 1.1));
    std::printf("  %-34s %8.3f s\n", "the cached files as a disc's", Median(files));
    return bench::ExitCode();
}
