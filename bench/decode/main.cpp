// bench_decode [--frames N] [--rounds R] [--syntax jpeg|j2k]: a series of N (200) compressed 512 x 512 images
// opened through the series document, against the bare decoding of the same frames by
// the same decoder in one thread, for JPEG lossless (written by DCMTK's dcmcjpeg) and
// JPEG 2000 lossless (OpenJPEG's opj_compress). Rows:
//   - per core, the process held to that core: bare decode in one thread (the frames'
//     bytes in memory, the decoder only) and the document with one loader thread;
//   - the document with one loader thread per core, against the bare decoding of an
//     average core (the mean of the cores' figures), and of the fastest core for the record;
//   - medians of rounds after a first open, which also pays for memory new to the
//     process (shown for the record); ratios are taken within each round;
//   - for the record, the libraries' own tools over the same files, timed as processes;
//   - the peak resident memory of the loaded series against its decoded samples.
// The one-thread comparison is made core by core because the cores of a virtual machine
// need not be alike (on the machine this was written on, one decodes 30 % slower than the
// other): bare decoding on one core against a loader thread on another measures the
// cores, not the document.
// Each target is said to be met or missed; a missed target or a failed run (a series
// that does not open or loads short, a decoder or tool that fails) exits 1.
// The input is made at bench time; without the encoders the syntax is skipped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "authoring/media/IndexWriter.h"
#include "bench/support/Verdicts.h"
#include "catalogue/CMediaCatalogue.h"
#include "dcm/CDicomImage.h"
#include "dcm/LargeBuffers.h"
#include "dcm/codecs/CFrameDecoder.h"
#include "display/CPixraDoc.h"
#include "tests/support/CRecordingUiServices.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 512;
constexpr char kSeriesUid[] = "1.2.826.0.1.3680043.9.7433.3.88";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Processor time of the whole process (every thread), user and system.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

using bench::Fail;
using bench::Verdict;

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// An MR-like slice: a bright disc with smooth texture and a little noise, 12 bits.
std::vector<std::uint16_t> Slice(int index) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kSize) * kSize);
    unsigned noise = 12345u + static_cast<unsigned>(index);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double dx = x - kSize / 2.0;
            const double dy = y - kSize / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            noise = noise * 1103515245u + 12345u;
            double v = r < 200 ? 1500 + 600 * std::sin(x / 17.0 + index / 9.0) * std::cos(y / 23.0) : 40;
            v += static_cast<double>((noise >> 16) % 32);
            pixels[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>(std::clamp(v, 0.0, 4095.0));
        }
    return pixels;
}

authoring::ImageParams Params(int i) {
    authoring::ImageParams params;
    params.rows = params.columns = kSize;
    params.seriesUid = kSeriesUid;
    params.sopInstanceUid = std::string(kSeriesUid) + "." + std::to_string(i + 1);
    params.imageNumber = i + 1;
    params.pixels = Slice(i);
    return params;
}

// The codestream as encapsulated pixel data: an empty offset table, one fragment.
std::vector<std::uint8_t> Encapsulated(std::vector<std::uint8_t> codestream) {
    if (codestream.size() % 2)
        codestream.push_back(0);
    std::vector<std::uint8_t> out = {0xFE, 0xFF, 0x00, 0xE0, 0, 0, 0, 0, 0xFE, 0xFF, 0x00, 0xE0};
    const auto length = static_cast<std::uint32_t>(codestream.size());
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * b)));
    out.insert(out.end(), codestream.begin(), codestream.end());
    out.insert(out.end(), {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    return out;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Series {
    std::string name;
    std::vector<std::string> paths;
    CMediaCatalogue catalogue;
};

// Writes the series compressed with `syntax`; false when the encoder is missing.
bool WriteSeries(const fs::path& folder, const std::string& syntax, int frames, Series& series) {
    fs::create_directories(folder);
    authoring::IndexSeries listed{kSeriesUid, "2020-01-02", "10:00", "bench", {}};
    for (int i = 0; i < frames; ++i) {
        const authoring::ImageParams params = Params(i);
        authoring::FileOptions options;
        options.sopInstanceUid = params.sopInstanceUid;
        const fs::path plain = folder / ("plain" + std::to_string(i));
        const fs::path path = folder / ("IM" + std::to_string(i + 1));
        if (syntax == "jpeg") {
            authoring::SaveFile(plain, authoring::WriteDicomFile(authoring::MakeImageDataSet(params).Sort(),
                                                                 authoring::Syntax::ExplicitLittle, options));
            if (!Run("dcmcjpeg +e1 '" + plain.string() + "' '" + path.string() + "'"))
                return false;
        } else {
            const fs::path raw = folder / ("raw" + std::to_string(i) + ".rawl");
            const fs::path j2k = folder / ("raw" + std::to_string(i) + ".j2k");
            std::ofstream(raw, std::ios::binary)
                .write(reinterpret_cast<const char*>(params.pixels.data()),
                       static_cast<std::streamsize>(params.pixels.size() * 2));
            if (!Run("opj_compress -i '" + raw.string() + "' -o '" + j2k.string() +
                     "' -F 512,512,1,12,u@1x1"))
                return false;
            options.transferSyntaxUid = "1.2.840.10008.1.2.4.90";
            const auto dataSet = authoring::MakeImageDataSet(params);
            authoring::CDataSetBuilder without;
            for (const auto& element : dataSet.Elements())
                if (element.tag != 0x7FE00010)
                    without.Add(element);
            without.Raw(0x7FE00010, "OB", Encapsulated(ReadBytes(j2k)), 0xFFFFFFFFu);
            authoring::SaveFile(
                path, authoring::WriteDicomFile(without.Sort(), authoring::Syntax::ExplicitLittle, options));
            fs::remove(raw);
            fs::remove(j2k);
        }
        series.paths.push_back(path.string());
        listed.images.push_back({path.string(), params.sopInstanceUid, "1.2.840.10008.5.1.4.1.1.4"});
    }
    authoring::MediumIndex index;
    index.softwareRelease = "bench";
    index.patients.push_back(
        {"BENCH^DECODE", {{"1.2.3", "2020-01-02", "10:00", "bench", {std::move(listed)}}}});
    std::string message;
    return series.catalogue.LoadMediaIndexText(authoring::WriteIndexText(index), {}, message);
}

// The decoder alone over the frames' bytes, in memory, in one thread.
double BareDecode(const Series& series) {
    std::vector<std::vector<std::uint8_t>> frames;
    std::string syntax;
    for (const auto& path : series.paths) {
        dcm::CDicomImage image;
        if (!image.LoadFile(path))
            break;
        std::vector<std::uint8_t> scratch;
        const auto bytes = image.GetFrameBytes(0, scratch);
        frames.emplace_back(bytes.begin(), bytes.end());
        syntax = image.GetTransferSyntax();
    }
    const auto* decoder = dcm::codecs::FrameDecoderFor(syntax);
    dcm::codecs::CFrameInfo info;
    info.rows = info.columns = kSize;
    info.bitsAllocated = 16;
    info.bitsStored = 12;
    std::vector<std::uint8_t> out(info.FrameSize());
    std::string failure;
    const auto start = Clock::now();
    bool decoded = decoder != nullptr && frames.size() == series.paths.size();
    for (const auto& frame : frames)
        if (decoded && !decoder->Decode(frame, info, out, failure)) {
            Fail("bare decode: " + failure);
            decoded = false;
        }
    const double seconds = Seconds(Clock::now() - start);
    if (!decoded)
        Fail("bare decode: not every frame decoded");
    return seconds;
}

struct Timing {
    double whole = 0;
    double first = 0;
    double cpu = 0;
    long faults = 0;
    long peakKb = 0;
};

// Opens the series as the user-interface thread would and waits for every image.
Timing OpenSeries(Series& series, int threads) {
    CSeriesLoaderOptions options;
    options.decodeThreads = threads;
    CRecordingUiServices ui;
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    Timing timing;
    const long baseline = ResidentKb();
    const double cpuStart = CpuSeconds();
    const long faultsStart = PageFaults();
    const auto start = Clock::now();
    auto doc = std::make_unique<CPixraDoc>(&series.catalogue, ui, options);
    doc->SetResultsReadyNotifier([&] {
        const std::lock_guard lock(mutex);
        pending = true;
        wake.notify_one();
    });
    if (!doc->OnOpenDocument(series.paths.front())) {
        Fail(series.name + ": the series does not open");
        return timing;
    }
    timing.first = Seconds(Clock::now() - start);
    while (doc->IsLoading()) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return pending; });
        pending = false;
        lock.unlock();
        doc->DeliverLoadedImages();
        timing.peakKb = std::max(timing.peakKb, ResidentKb() - baseline);
    }
    timing.whole = Seconds(Clock::now() - start);
    timing.cpu = CpuSeconds() - cpuStart;
    timing.faults = PageFaults() - faultsStart;
    timing.peakKb = std::max(timing.peakKb, ResidentKb() - baseline);
    if (doc->GetImageCount() != static_cast<int>(series.paths.size()) || !ui.Messages().empty())
        Fail(series.name + ": " + std::to_string(doc->GetImageCount()) + " images of " +
             std::to_string(series.paths.size()) + ", " + std::to_string(ui.Messages().size()) + " messages");
    return timing;
}

// The library's command-line decoder over every file, as processes.
double ToolTime(const Series& series, const fs::path& scratch, const std::string& tool) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < series.paths.size(); ++i) {
        const std::string out = (scratch / ("tool" + std::to_string(i))).string();
        if (tool == "dcmdjpeg") {
            if (!Run("dcmdjpeg '" + series.paths[i] + "' '" + out + "'")) {
                Fail("dcmdjpeg failed on " + series.paths[i]);
                return -1;
            }
        } else {
            // OpenJPEG decodes codestreams: the fragment is cut out beforehand, untimed
            // bytes aside, so only the process and its decoding count.
            if (!Run("opj_decompress -i '" + out + ".j2k' -o '" + out + ".pgm'")) {
                Fail("opj_decompress failed on " + out + ".j2k");
                return -1;
            }
        }
    }
    return Seconds(Clock::now() - start);
}

void PrepareCodestreams(const Series& series, const fs::path& scratch) {
    for (std::size_t i = 0; i < series.paths.size(); ++i) {
        dcm::CDicomImage image;
        if (!image.LoadFile(series.paths[i]))
            continue;
        std::vector<std::uint8_t> frameScratch;
        const auto bytes = image.GetFrameBytes(0, frameScratch);
        std::ofstream((scratch / ("tool" + std::to_string(i) + ".j2k")).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// The cores this process may run on.
std::vector<int> AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores.push_back(c);
    return cores;
}

// Holds the calling thread, and the threads it starts from now on, to `cores`.
void HoldTo(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    if (sched_setaffinity(0, sizeof(set), &set) != 0)
        Fail("cannot hold the process to its cores");
}

} // namespace

int main(int argc, char** argv) {
    int frames = 200;
    int rounds = 5;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames")
            frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--rounds")
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--syntax")
            only = argv[++i];
    }
    const fs::path root = fs::temp_directory_path() / ("pixra-bench-decode-" + std::to_string(::getpid()));
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const double decodedMb = frames * kSize * kSize * 2.0 / (1024.0 * 1024.0);
    std::printf("%d frames of %d x %d, 12 bits; %d cores; decoded samples %.1f MB\n", frames, kSize, kSize,
                cores, decodedMb);
    for (const std::string syntax : {"jpeg", "j2k"}) {
        if (!only.empty() && syntax != only)
            continue;
        Series series;
        series.name = syntax == "jpeg" ? "JPEG lossless" : "JPEG 2000 lossless";
        const fs::path folder = root / syntax;
        if (!WriteSeries(folder, syntax, frames, series)) {
            std::printf("%s: skipped (encoder missing: apt packages dcmtk, libopenjp2-tools)\n",
                        series.name.c_str());
            continue;
        }
        // Memory first, with no block of an earlier series kept: later rounds reuse what
        // earlier ones freed and would hide it.
        dcm::TrimLargeBuffers(0);
        const Timing first = OpenSeries(series, cores);
        // Rounds interleave every measurement, and each ratio is taken within a round:
        // the speed of a virtual machine's cores drifts by tens of per cent over seconds,
        // which figures measured one after the other would take for the document's.
        struct PerCore {
            int core = 0;
            std::vector<double> bare, one, ratio;
            Timing timing;
        };
        const std::vector<int> allowed = AllowedCores();
        std::vector<PerCore> perCore(allowed.size());
        std::vector<double> manyTimes, speedUps, fastestSpeedUps;
        Timing many;
        for (int round = 0; round < rounds; ++round) {
            double bareSum = 0;
            double fastest = 0;
            for (std::size_t c = 0; c < allowed.size(); ++c) {
                PerCore& row = perCore[c];
                row.core = allowed[c];
                HoldTo({row.core});
                const double bare = BareDecode(series);
                row.timing = OpenSeries(series, 1);
                row.bare.push_back(bare);
                row.one.push_back(row.timing.whole);
                row.ratio.push_back(row.timing.whole / bare);
                bareSum += bare;
                fastest = fastest == 0 ? bare : std::min(fastest, bare);
            }
            HoldTo(allowed);
            many = OpenSeries(series, cores);
            manyTimes.push_back(many.whole);
            speedUps.push_back(bareSum / static_cast<double>(allowed.size()) / many.whole);
            fastestSpeedUps.push_back(fastest / many.whole);
        }
        if (syntax == "j2k")
            PrepareCodestreams(series, folder);
        const double tool = ToolTime(series, folder, syntax == "jpeg" ? "dcmdjpeg" : "opj_decompress");
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        double worstRatio = 0;
        for (const auto& row : perCore)
            worstRatio = std::max(worstRatio, median(row.ratio));
        const double manyWhole = median(manyTimes);
        const double speedUp = median(speedUps);
        const double peakMb = static_cast<double>(first.peakKb) / 1024.0;
        const double limitMb = 1.5 * decodedMb + 50;
        std::printf("%s\n", series.name.c_str());
        for (const auto& row : perCore)
            std::printf("  core %d: bare decode, 1 thread %7.3f s; document, 1 loader thread %7.3f s; %.2fx bare "
                        "(median of the rounds' ratios); first image %.3f s; processor %.3f s, %ld page faults\n",
                        row.core, median(row.bare), median(row.one), median(row.ratio), row.timing.first,
                        row.timing.cpu, row.timing.faults);
        std::printf("  document, 1 loader thread: %.2fx bare on the core where it is furthest (target <= 1.2x: "
                    "%s)\n",
                    worstRatio, Verdict(worstRatio <= 1.2));
        if (cores >= 2)
            std::printf(
                "  document, %d loader threads    %7.3f s  %.2fx faster than the bare decoding of an average "
                "core (target >= 1.6x on 2 cores: %s); %.2fx the fastest core's (for the record); "
                "first image %.3f s; processor %.3f s, %ld page faults\n",
                cores, manyWhole, speedUp, Verdict(speedUp >= 1.6), median(fastestSpeedUps), many.first,
                many.cpu, many.faults);
        else
            std::printf(
                "  document, 1 core              %7.3f s  (no second core: the two-core target is not "
                "measured)\n",
                manyWhole);
        std::printf("  first open in the process     %7.3f s  (%d loader threads, every buffer in memory the "
                    "system has not yet given it; for the record)\n",
                    first.whole, cores);
        std::printf("  %-15s (processes)     %7.3f s  (for the record)\n",
                    syntax == "jpeg" ? "dcmdjpeg" : "opj_decompress", tool);
        std::printf("  memory of the series          %7.1f MB  (the first open, resident growth at its peak; "
                    "limit 1.5 x %.1f + 50 = %.1f MB: %s)\n",
                    peakMb, decodedMb, limitMb, Verdict(peakMb > 0 && peakMb <= limitMb));
    }
    std::error_code error;
    fs::remove_all(root, error);
    return bench::ExitCode();
}
