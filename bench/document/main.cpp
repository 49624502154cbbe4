// Opening a 200-image series of 512 x 512 through the series document, as the user-
// interface thread would: the loader's notifier wakes the "event loop", which delivers.
// Reports, each against a reference measured in the same run:
//   - time to the first image's bitmap and to the whole series, against reading the
//     same files into memory and keeping them;
//   - the same with reads throttled to 10 MB/s (a slow disc), with the longest single
//     delivery (how long the event loop would be blocked);
//   - the peak resident memory of the open series against its raw pixel bytes;
//   - how many files were read for the series (the opened file is parsed once).
// Each target is said to be met or missed; a missed one or a failed run (a series that
// does not open or loads short) exits 1.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "authoring/media/IndexWriter.h"
#include "bench/support/Verdicts.h"
#include "catalogue/CMediaCatalogue.h"
#include "display/CPixraDoc.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kImages = 200;
constexpr int kSize = 512;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long ResidentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

struct Series {
    std::filesystem::path folder;
    std::vector<std::string> paths;
    std::size_t bytes = 0;
    CMediaCatalogue catalogue;
};

void WriteSeries(Series& series) {
    series.folder =
        std::filesystem::temp_directory_path() / ("pixra-bench-document-" + std::to_string(::getpid()));
    std::filesystem::create_directories(series.folder);
    authoring::IndexSeries listed{"1.2.826.0.1.3680043.9.7433.3.77", "2020-01-02", "10:00", "bench", {}};
    for (int i = 0; i < kImages; ++i) {
        authoring::ImageParams params;
        params.rows = params.columns = kSize;
        params.seriesUid = listed.id;
        params.sopInstanceUid = listed.id + "." + std::to_string(i + 1);
        params.imageNumber = i + 1;
        params.pixels.resize(static_cast<std::size_t>(kSize) * kSize);
        for (std::size_t p = 0; p < params.pixels.size(); ++p)
            params.pixels[p] = static_cast<std::uint16_t>((p * 7 + static_cast<std::size_t>(i)) % 4096);
        authoring::FileOptions options;
        options.sopInstanceUid = params.sopInstanceUid;
        const auto bytes = authoring::WriteDicomFile(authoring::MakeImageDataSet(params).Sort(),
                                                     authoring::Syntax::ExplicitLittle, options);
        const auto path = series.folder / ("IM" + std::to_string(i + 1));
        authoring::SaveFile(path, bytes);
        series.paths.push_back(path.string());
        series.bytes += bytes.size();
        listed.images.push_back({path.string(), params.sopInstanceUid, "1.2.840.10008.5.1.4.1.1.4"});
    }
    authoring::MediumIndex index;
    index.softwareRelease = "bench";
    index.patients.push_back(
        {"BENCH^SERIES", {{"1.2.3", "2020-01-02", "10:00", "bench", {std::move(listed)}}}});
    std::string message;
    if (!series.catalogue.LoadMediaIndexText(authoring::WriteIndexText(index), {}, message))
        bench::Fail("index: " + message);
}

// Reading every file into memory and keeping it: what any viewer must at least do.
double ReadReference(const Series& series) {
    const auto start = Clock::now();
    std::vector<std::vector<char>> kept;
    for (const auto& path : series.paths) {
        std::ifstream in(path, std::ios::binary);
        kept.emplace_back(std::filesystem::file_size(path));
        in.read(kept.back().data(), static_cast<std::streamsize>(kept.back().size()));
    }
    return Seconds(Clock::now() - start);
}

// Sleeps so that the bytes read so far never arrive faster than `rate` bytes a second.
class CThrottle {
public:
    explicit CThrottle(double rate) : m_rate(rate) {}
    void Start() {
        m_start = Clock::now();
        m_total = 0;
        m_lastFile = 0;
    }
    void AfterChunk(std::size_t bytesOfFile) {
        // Bytes of this file since the last call (a new file starts below the last count).
        m_total += bytesOfFile >= m_lastFile ? bytesOfFile - m_lastFile : bytesOfFile;
        m_lastFile = bytesOfFile;
        std::this_thread::sleep_until(
            m_start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(m_total) / m_rate)));
    }

private:
    double m_rate;
    Clock::time_point m_start;
    std::size_t m_total = 0;
    std::size_t m_lastFile = 0;
};

struct Timing {
    bool opened = false;
    double firstBitmap = 0;
    double whole = 0;
    double longestDelivery = 0;
    int deliveries = 0;
    long peakKb = 0;
    int reads = 0;
};

// The user-interface thread: waits for the notifier, then delivers.
Timing OpenSeries(Series& series, CSeriesLoaderOptions options, const std::function<void()>& onStart) {
    std::atomic<int> reads{0};
    options.beforeRead = [&reads](const std::string&) { ++reads; };
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    CRecordingUiServices ui;
    Timing timing;
    long peak = 0;
    const long baseline = ResidentKb("VmRSS:");
    const auto sample = [&] { peak = std::max(peak, ResidentKb("VmRSS:") - baseline); };

    auto doc = std::make_unique<CPixraDoc>(&series.catalogue, ui, options);
    doc->SetResultsReadyNotifier([&] {
        {
            const std::lock_guard lock(mutex);
            pending = true;
        }
        wake.notify_one();
    });
    if (onStart)
        onStart();
    const auto start = Clock::now();
    if (!doc->OnOpenDocument(series.paths[0]) || doc->GetImageCount() == 0) {
        bench::Fail("the series does not open");
        return timing;
    }
    CImageState& first = doc->GetImage(0)->state();
    first.FitToCell(kSize, kSize);
    (void)first.GetBitmap();
    timing.firstBitmap = Seconds(Clock::now() - start);
    while (doc->IsLoading()) {
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return pending; });
            pending = false;
        }
        const auto before = Clock::now();
        doc->DeliverLoadedImages();
        timing.longestDelivery = std::max(timing.longestDelivery, Seconds(Clock::now() - before));
        ++timing.deliveries;
        sample();
    }
    timing.whole = Seconds(Clock::now() - start);
    sample();
    timing.peakKb = peak;
    timing.reads = reads; // the worker ended with the load
    if (doc->GetImageCount() != kImages || !ui.Messages().empty())
        bench::Fail("loaded " + std::to_string(doc->GetImageCount()) + " of " + std::to_string(kImages) +
                    " images, " + std::to_string(ui.Messages().size()) + " messages");
    else
        timing.opened = true;
    return timing;
}

} // namespace

int main() {
    Series series;
    WriteSeries(series);
    const double rawMb = static_cast<double>(kImages) * kSize * kSize * 2 / 1e6;
    std::printf("series: %d images of %d x %d, %.1f MB of files, %.1f MB of raw pixels\n", kImages, kSize,
                kSize, static_cast<double>(series.bytes) / 1e6, rawMb);

    (void)ReadReference(series); // into the page cache
    const double reference = ReadReference(series);
    const Timing fast = OpenSeries(series, {}, {});
    const double reference2 = ReadReference(series);
    const double ref = std::min(reference, reference2);
    const double peakMb = static_cast<double>(fast.peakKb) / 1e3;
    const double limitMb = 1.5 * rawMb + 50;
    std::printf("\nfrom the page cache (reference: reading the files into memory, %.3f s)\n", ref);
    if (fast.opened) {
        std::printf("  first image's bitmap ready  %.3f s   (target <= 0.200 s: %s)\n", fast.firstBitmap,
                    bench::Verdict(fast.firstBitmap <= 0.2));
        std::printf("  whole series loaded         %.3f s   = %.2f x reference (target <= 2: %s)\n",
                    fast.whole, fast.whole / ref, bench::Verdict(fast.whole / ref <= 2.0));
        std::printf("  longest single delivery     %.1f ms over %d deliveries (target <= 50 ms: %s)\n",
                    fast.longestDelivery * 1e3, fast.deliveries,
                    bench::Verdict(fast.longestDelivery <= 0.05));
        std::printf(
            "  peak resident growth        %.1f MB = %.2f x raw pixels (limit 1.5 x raw + 50 MB = %.1f MB: "
            "%s)\n",
            peakMb, peakMb / rawMb, limitMb, bench::Verdict(peakMb <= limitMb));
        std::printf("  files read                  %d for %d files\n", fast.reads, kImages);
    }

    constexpr double kDiscRate = 10e6;
    CThrottle throttle(kDiscRate);
    CSeriesLoaderOptions slow;
    slow.afterChunk = [&throttle](std::size_t bytes) { throttle.AfterChunk(bytes); };
    const Timing disc = OpenSeries(series, slow, [&] { throttle.Start(); });
    const double discReference = static_cast<double>(series.bytes) / kDiscRate;
    std::printf("\nat a simulated disc speed of 10 MB/s (reference: the bytes at that speed, %.2f s)\n",
                discReference);
    if (disc.opened) {
        std::printf("  first image's bitmap ready  %.3f s   (target <= 0.200 s: %s)\n", disc.firstBitmap,
                    bench::Verdict(disc.firstBitmap <= 0.2));
        std::printf("  whole series loaded         %.2f s   = %.2f x reference (target <= 2: %s)\n",
                    disc.whole, disc.whole / discReference,
                    bench::Verdict(disc.whole / discReference <= 2.0));
        std::printf("  longest single delivery     %.1f ms over %d deliveries (target <= 50 ms: %s)\n",
                    disc.longestDelivery * 1e3, disc.deliveries,
                    bench::Verdict(disc.longestDelivery <= 0.05));
    }

    std::error_code error;
    std::filesystem::remove_all(series.folder, error);
    return bench::ExitCode();
}
