// bench_render [FILE] [--rounds N] [--files N]: pixra-render against DCMTK's dcmj2pnm on
// the same file, both run as programs, in turn, in the same run. Without FILE it writes a
// 512 x 512 image of 16-bit samples.
//
// Like is compared with like: both write a 24-bit BMP of the image as it is (no scaling),
// which neither compresses, so that the times compare the work of drawing the picture.
// pixra-render draws its text overlay as it always does, which dcmj2pnm does not; that
// only counts against it. The PNG files of both are timed and measured for information,
// without a ratio: pixra-render writes colour at zlib's fastest level, dcmj2pnm grey at
// libpng's default, so their times do not measure the same work.
//
// Targets (each printed with "met" or "missed"; the exit status is 1 when one is missed):
//   the one-file form, the whole process, at most 1.2 x dcmj2pnm's whole process;
//   the batch form over FILES copies of the file (200 by default) in one process, per
//   image at most 0.3 x dcmj2pnm run once per file on the same files.
// Medians of the wall time; the processor time (user and system) is shown beside it, as
// the steadier figure on a shared machine. A run that fails (a program that cannot be
// started or exits non-zero, a picture not written, a file not made) ends the benchmark
// with exit 1 instead of entering a median.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "authoring/CDicomWriter.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path MakeImage(const fs::path& dir) {
    authoring::ImageParams params;
    params.rows = params.columns = 512;
    params.pixels.resize(512 * 512);
    for (std::size_t p = 0; p < params.pixels.size(); ++p) {
        const std::size_t x = p % 512;
        const std::size_t y = p / 512;
        // A disc on a ramp, so that both programs have structure to encode.
        const bool inside = (x - 256) * (x - 256) + (y - 256) * (y - 256) < 180 * 180;
        params.pixels[p] = static_cast<std::uint16_t>(inside ? 3000 + (x * 3 + y) % 700 : (x + y) * 2);
    }
    auto dataSet = authoring::MakeImageDataSet(params);
    dataSet.Sort();
    const fs::path path = dir / "image.dcm";
    authoring::SaveFile(path, authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle));
    return path;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs a program to its end with standard output and error dropped and answers its
// times; throws when it cannot be started or does not exit with 0.
Timing RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw std::runtime_error(args[0] + " cannot be started");
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error(args[0] + " was lost");
    Timing timing;
    timing.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const auto& arg : args)
            command += " " + arg;
        throw std::runtime_error("failed (" +
                                 (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                                    : "signal " + std::to_string(WTERMSIG(status))) +
                                 "):" + command);
    }
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    timing.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return timing;
}

std::uintmax_t SizeOf(const fs::path& file) {
    std::error_code code;
    const auto size = fs::file_size(file, code);
    if (code)
        throw std::runtime_error(file.string() + " was not written");
    return size;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string rest = path;
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        const fs::path candidate = fs::path(rest.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(const Timing& timing, double scale = 1.0) {
        wall.push_back(timing.wallMs * scale);
        cpu.push_back(timing.cpuMs * scale);
    }
};

void PrintRow(const char* label, const Series& series, const char* size = "") {
    std::printf("%-34s %9.2f ms %9.2f ms  %s\n", label, Median(series.wall), Median(series.cpu), size);
}

// Prints a target with its verdict; answers whether it was met.
bool Verdict(const char* what, double ratio, double target) {
    const bool met = ratio <= target;
    std::printf("%s: %.2f x (target: at most %.2f x) %s\n", what, ratio, target, met ? "met" : "missed");
    return met;
}

// The one-file form: medians over `rounds`, each program run in turn.
struct OneFile {
    Series oursBmp, theirsBmp, oursPng, theirsPng;
};

OneFile TimeOneFile(const fs::path& input, const fs::path& dir, int rounds, bool withPeer) {
    const auto ours = [&](const char* name) {
        return std::vector<std::string>{PIXRA_RENDER_TOOL, input.string(), (dir / name).string()};
    };
    const auto theirs = [&](const char* option, const char* name) {
        return std::vector<std::string>{"dcmj2pnm", option, input.string(), (dir / name).string()};
    };
    OneFile times;
    for (int round = 0; round < rounds; ++round) {
        times.oursBmp.Add(RunProgram(ours("ours.bmp")));
        times.oursPng.Add(RunProgram(ours("ours.png")));
        if (withPeer) {
            times.theirsBmp.Add(RunProgram(theirs("+obt", "theirs.bmp")));
            times.theirsPng.Add(RunProgram(theirs("+on", "theirs.png")));
        }
    }
    return times;
}

// `count` copies of the input in a folder of their own.
fs::path MakeCopies(const fs::path& input, const fs::path& dir, int count) {
    const fs::path folder = dir / "files";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        fs::copy_file(input, folder / ("IM" + std::to_string(100000 + i).substr(1)),
                      fs::copy_options::overwrite_existing);
    return folder;
}

// The pictures in a folder; throws unless there are `count`.
void ExpectPictures(const fs::path& folder, int count) {
    int found = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++found;
    if (found != count)
        throw std::runtime_error(folder.string() + " holds " + std::to_string(found) + " pictures, not " +
                                 std::to_string(count));
}

// The batch form against dcmj2pnm once per file: per image, medians over `rounds`.
struct Batch {
    Series ours, theirs;
};

Batch TimeBatch(const fs::path& files, const fs::path& dir, int count, int rounds, bool withPeer) {
    Batch times;
    const double perImage = 1.0 / count;
    for (int round = 0; round < rounds; ++round) {
        const fs::path out = dir / ("batch" + std::to_string(round));
        times.ours.Add(
            RunProgram({PIXRA_RENDER_TOOL, files.string(), "--out", out.string(), "--format", "bmp"}),
            perImage);
        ExpectPictures(out, count);
        if (!withPeer)
            continue;
        const fs::path theirsOut = dir / ("theirs" + std::to_string(round));
        fs::create_directories(theirsOut);
        Timing total;
        for (const auto& entry : fs::directory_iterator(files)) {
            const Timing one = RunProgram({"dcmj2pnm", "+obt", entry.path().string(),
                                           (theirsOut / entry.path().filename()).string() + ".bmp"});
            total.wallMs += one.wallMs;
            total.cpuMs += one.cpuMs;
        }
        times.theirs.Add(total, perImage);
        ExpectPictures(theirsOut, count);
    }
    return times;
}

int Run(int argc, char** argv, const fs::path& dir) {
    int rounds = 15;
    int count = 200;
    fs::path input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--files" && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else
            input = arg;
    }
    if (input.empty())
        input = MakeImage(dir);
    else if (!fs::is_regular_file(input))
        throw std::runtime_error("cannot open " + input.string());
    // pixra-render as it is run: it picks its own display-less platform when none is
    // chosen, so none is chosen for it here.
    ::unsetenv("QT_QPA_PLATFORM");
    const bool withPeer = OnPath("dcmj2pnm");

    const OneFile one = TimeOneFile(input, dir, rounds, withPeer);
    const int batchRounds = std::max(1, rounds / 5);
    const fs::path files = MakeCopies(input, dir, count);
    const Batch batch = TimeBatch(files, dir, count, batchRounds, withPeer);

    const auto size = [&](const char* name) { return std::to_string(SizeOf(dir / name)) + " bytes"; };
    std::printf("input: %s\n", input.c_str());
    std::printf("one file: %d rounds; batch: %d files, %d rounds (per image)\n", rounds, count, batchRounds);
    std::printf("%-34s %12s %12s  %s\n", "medians", "wall", "processor", "file size");
    PrintRow("pixra-render BMP", one.oursBmp, size("ours.bmp").c_str());
    if (withPeer)
        PrintRow("dcmj2pnm +obt BMP", one.theirsBmp, size("theirs.bmp").c_str());
    PrintRow("pixra-render PNG (colour, level 1)", one.oursPng, size("ours.png").c_str());
    if (withPeer)
        PrintRow("dcmj2pnm +on PNG (grey, default)", one.theirsPng, size("theirs.png").c_str());
    PrintRow("pixra-render --out, BMP, per image", batch.ours);
    if (withPeer)
        PrintRow("dcmj2pnm +obt per file, per image", batch.theirs);
    if (!withPeer) {
        std::printf("dcmj2pnm not found: no comparison, no target judged\n");
        return 1;
    }
    bool met = Verdict("one-file form / dcmj2pnm, whole process (BMP, wall)",
                       Median(one.oursBmp.wall) / Median(one.theirsBmp.wall), 1.2);
    met = Verdict("batch form / dcmj2pnm once per file, per image (BMP, wall)",
                  Median(batch.ours.wall) / Median(batch.theirs.wall), 0.3) &&
          met;
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / ("pixra-bench-render-" + std::to_string(::getpid()));
    int status = 1;
    try {
        fs::create_directories(dir);
        status = Run(argc, argv, dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_render: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
