// bench_load [DIR] [--rounds N]: loads every file of DIR with the image object and,
// in the same run, reads the same bytes with plain file reads (and, when built with
// DCMTK, loads them with DCMTK including pixel data). Without DIR it writes 200
// images of 512 x 512 16-bit samples in explicit VR little endian first.
// Each row reports the median of N rounds, run in turn so that all share the cache.
// Figures without targets; a file that cannot be read or loaded ends the benchmark with
// exit 1 (it would make a round look faster than it is).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "bench/support/Verdicts.h"
#include "dcm/dictionary.h"
#include "dcm/image.h"

#ifdef PIXRA_WITH_DCMTK
#include <dcmtk/dcmdata/dctk.h>
#endif

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> MakeDataSet(const fs::path& dir) {
    fs::create_directories(dir);
    std::vector<fs::path> files;
    authoring::ImageParams params;
    params.rows = params.columns = 512;
    params.bitsStored = 16;
    params.pixels.resize(512 * 512);
    for (int i = 0; i < 200; ++i) {
        for (std::size_t p = 0; p < params.pixels.size(); ++p)
            params.pixels[p] =
                static_cast<std::uint16_t>((p * 7 + static_cast<std::size_t>(i) * 13) & 0xFFFF);
        params.imageNumber = i + 1;
        params.sopInstanceUid = "1.2.826.0.1.3680043.9.7433.4." + std::to_string(i + 1);
        auto ds = authoring::MakeImageDataSet(params).Sort();
        const auto path = dir / ("IM" + std::to_string(i + 1) + ".dcm");
        authoring::SaveFile(path, authoring::WriteDicomFile(ds, authoring::Syntax::ExplicitLittle));
        files.push_back(path);
    }
    return files;
}

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

volatile std::uint64_t g_sink;

} // namespace

int main(int argc, char** argv) {
    fs::path dir;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            dir = arg;
    }
    std::vector<fs::path> files;
    if (dir.empty()) {
        dir = fs::temp_directory_path() / "pixra-bench-load";
        files = MakeDataSet(dir);
    } else {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    if (files.empty()) {
        bench::Fail("no files in " + dir.string());
        return bench::ExitCode();
    }
    std::uintmax_t bytes = 0;
    for (const auto& f : files)
        bytes += fs::file_size(f);
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);

    const dcm::CDicomDictionary& dictionary = dcm::BuiltinDictionary();
    int unread = 0;
    auto plain = [&] {
        std::vector<char> buffer;
        unread = 0;
        for (const auto& f : files) {
            std::FILE* file = std::fopen(f.c_str(), "rb");
            if (!file) {
                ++unread;
                continue;
            }
            buffer.resize(fs::file_size(f));
            if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
                ++unread;
            g_sink = g_sink + buffer.size();
            std::fclose(file);
        }
    };
    int failed = 0;
    auto pixra = [&] {
        failed = 0;
        for (const auto& f : files) {
            dcm::CDicomImage image;
            if (!image.LoadFile(f, dictionary))
                ++failed;
            g_sink = g_sink + image.GetCount();
        }
    };
#ifdef PIXRA_WITH_DCMTK
    int dcmtkFailed = 0;
    auto dcmtk = [&] {
        dcmtkFailed = 0;
        for (const auto& f : files) {
            DcmFileFormat format;
            if (format.loadFile(f.c_str()).good())
                format.loadAllDataIntoMemory();
            else
                ++dcmtkFailed;
            g_sink = g_sink + format.getDataset()->card();
        }
    };
#endif

    plain(); // warm the cache
    std::vector<double> tPlain, tPixra, tDcmtk;
    for (int r = 0; r < rounds; ++r) {
        tPlain.push_back(Seconds(plain));
        tPixra.push_back(Seconds(pixra));
#ifdef PIXRA_WITH_DCMTK
        tDcmtk.push_back(Seconds(dcmtk));
#endif
    }
    const double base = Median(tPlain);
    std::printf("%-12s %6s %9s %10s %10s %14s\n", "reader", "files", "MB", "seconds", "MB/s", "time / plain");
    auto row = [&](const char* name, double seconds) {
        std::printf("%-12s %6zu %9.1f %10.4f %10.1f %14.2f\n", name, files.size(), mb, seconds, mb / seconds,
                    seconds / base);
    };
    row("plain read", base);
    row("pixra", Median(tPixra));
#ifdef PIXRA_WITH_DCMTK
    row("dcmtk", Median(tDcmtk));
#endif
    if (unread)
        bench::Fail("plain reads failed on " + std::to_string(unread) + " files");
    if (failed)
        bench::Fail("pixra could not load " + std::to_string(failed) + " files");
#ifdef PIXRA_WITH_DCMTK
    if (dcmtkFailed)
        bench::Fail("dcmtk could not load " + std::to_string(dcmtkFailed) + " files");
#endif
    return bench::ExitCode();
}
