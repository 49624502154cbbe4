// bench_scan [--rounds N]: the catalogue's sources over 1,000 images of 512 x 512 16-bit
// samples (10 series of 100, written first under a temporary folder):
//   - a folder scan from the page cache against reading each file's first 16 KB in the
//     same run (target: at most 2 x);
//   - the same scan through a reader that delivers 10 MB/s: the time until the first
//     series is reported (target: at most 1 s);
//   - reading a DICOMDIR that lists the 1,000 images (target: at most 50 ms).
// Each row is the median of N rounds, run in turn so that all share the cache. Each
// target is said to be met or missed; a missed one or a failed run (a scan or DICOMDIR
// that finds fewer images, a first series never reported) exits 1.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "bench/support/Verdicts.h"
#include "catalogue/CFolderScan.h"
#include "catalogue/DicomDirReader.h"
#include "tests/catalogue/DicomDirWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeries = 10;
constexpr int kPerSeries = 100;

std::vector<cataloguetest::MadeUpImage> Images() {
    std::vector<cataloguetest::MadeUpImage> images;
    for (int s = 0; s < kSeries; ++s)
        for (int i = 0; i < kPerSeries; ++i)
            images.push_back({"P1", "BENCH^SCAN", "1.2.826.0.1.3680043.9.7433.9", "20240102", "Bench",
                              "1.2.826.0.1.3680043.9.7433.9." + std::to_string(s + 1), "Series", s + 1, i + 1,
                              "DICOM/S" + std::to_string(s + 1) + "/IM" + std::to_string(i + 1)});
    return images;
}

void MakeMedium(const fs::path& root, const std::vector<cataloguetest::MadeUpImage>& images) {
    std::vector<std::uint16_t> pixels(512 * 512);
    for (std::size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = static_cast<std::uint16_t>(p * 7);
    for (const auto& image : images) {
        const auto path = root / image.file;
        if (fs::exists(path))
            continue;
        auto dataSet = cataloguetest::ImageDataSet(image);
        dataSet.Find(0x00280010)->words = {512};
        dataSet.Find(0x00280011)->words = {512};
        dataSet.Find(0x7FE00010)->words.assign(pixels.begin(), pixels.end());
        fs::create_directories(path.parent_path());
        authoring::SaveFile(path, authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle));
    }
    const auto records = cataloguetest::RecordsFor(images);
    const auto bytes = cataloguetest::WriteDicomDir(records).bytes;
    authoring::SaveFile(root / "DICOMDIR", bytes);
}

// Reads as a disc of 10 MB/s would: each read takes as long as its bytes need.
class CSlowReader final : public CFileReader {
public:
    std::optional<std::size_t> ReadAt(const fs::path& path, std::uint64_t offset,
                                      std::span<std::uint8_t> bytes) const override {
        const auto got = CFileReader::ReadAt(path, offset, bytes);
        std::this_thread::sleep_for(
            std::chrono::duration<double>(static_cast<double>(got.value_or(0)) / 10e6));
        return got;
    }
};

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

volatile std::uint64_t g_sink;

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[++i]));
    const fs::path root = fs::temp_directory_path() / "pixra-bench-scan";
    const auto images = Images();
    MakeMedium(root, images);
    std::vector<fs::path> files;
    for (const auto& image : images)
        files.push_back(root / image.file);

    const auto prefixes = [&] {
        std::vector<char> buffer(16 * 1024);
        for (const auto& file : files) {
            std::FILE* stream = std::fopen(file.c_str(), "rb");
            if (!stream)
                continue;
            g_sink = g_sink + std::fread(buffer.data(), 1, buffer.size(), stream);
            std::fclose(stream);
        }
    };
    std::size_t scanned = 0;
    const auto scan = [&] {
        scanned = CFolderScan(root / "DICOM").Run().images;
        if (scanned != files.size())
            bench::Fail("the folder scan found " + std::to_string(scanned) + " of " +
                        std::to_string(files.size()) + " images");
    };
    std::size_t listed = 0;
    const auto directory = [&] {
        listed = ReadDicomDir(root / "DICOMDIR").images;
        if (listed != files.size())
            bench::Fail("the DICOMDIR lists " + std::to_string(listed) + " of " +
                        std::to_string(files.size()) + " images");
    };

    prefixes(); // warm the cache
    scan();
    std::vector<double> tPrefixes, tScan, tDirectory;
    for (int r = 0; r < rounds; ++r) {
        tPrefixes.push_back(Seconds(prefixes));
        tScan.push_back(Seconds(scan));
        tDirectory.push_back(Seconds(directory));
    }

    // The first series at 10 MB/s, the scan stopped as soon as it is reported.
    std::vector<double> tFirst;
    for (int r = 0; r < rounds; ++r) {
        const CSlowReader slow;
        CFolderScanOptions options;
        options.reader = &slow;
        std::stop_source stop;
        CFolderScanCallbacks callbacks;
        const auto start = std::chrono::steady_clock::now();
        double first = -1;
        callbacks.added = [&](const CCatalogueAddition& addition) {
            if (addition.newSeries && first < 0) {
                first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                stop.request_stop();
            }
        };
        (void)CFolderScan(root / "DICOM", options).Run(stop.get_token(), callbacks);
        if (first < 0)
            bench::Fail("no series reported at 10 MB/s");
        else
            tFirst.push_back(first);
    }

    const double base = Median(tPrefixes);
    const double scanTime = Median(tScan);
    const double firstTime = tFirst.empty() ? -1 : Median(tFirst);
    const double directoryTime = Median(tDirectory);
    std::printf("%-40s %6s %10s %10s %12s\n", "what", "files", "seconds", "ratio", "target");
    std::printf("%-40s %6zu %10.4f %10.2f\n", "read the first 16 KB of each file", files.size(), base, 1.0);
    std::printf("%-40s %6zu %10.4f %10.2f %12s %s\n", "folder scan (page cache)", scanned, scanTime,
                scanTime / base, "<= 2 x", bench::Verdict(scanTime / base <= 2.0));
    if (firstTime >= 0)
        std::printf("%-40s %6s %10.4f %10s %12s %s\n", "first series at 10 MB/s", "", firstTime, "", "<= 1 s",
                    bench::Verdict(firstTime <= 1.0));
    std::printf("%-40s %6zu %10.4f %10s %12s %s\n", "DICOMDIR of the 1,000 images", listed, directoryTime, "",
                "<= 0.05 s", bench::Verdict(directoryTime <= 0.05));
    return bench::ExitCode();
}
