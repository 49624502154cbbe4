// bench_render [FILE] [--rounds N]: the whole of pixra-render (start, load, fit, draw the
// cell with its overlay, write a PNG) against DCMTK's dcmj2pnm writing a PNG of the same
// file, both run as programs, in turn, in the same run. Without FILE it writes a 512 x 512
// image of 16-bit samples. Reports the median wall time and the median processor time
// (user and system) of each, and their ratios (pixra-render / dcmj2pnm; at most 1 is the
// target). On a shared machine the processor time is the steadier figure. Without
// dcmj2pnm on the PATH only pixra-render is timed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Runs a program to its end with standard output and error dropped; answers its exit
// status, or -1, and adds the processor time it took (user and system) to `cpuMs`.
int RunProgram(const std::vector<std::string>& args, double* cpuMs = nullptr) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return -1;
    if (cpuMs != nullptr) {
        auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        *cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    return WEXITSTATUS(status);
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

} // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    fs::path input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            input = arg;
    }
    const fs::path dir = fs::temp_directory_path() / ("pixra-bench-render-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if (input.empty())
        input = MakeImage(dir);
    // pixra-render as it is run: it picks its own display-less platform when none is
    // chosen, so none is chosen for it here.
    ::unsetenv("QT_QPA_PLATFORM");

    const std::vector<std::string> ours{PIXRA_RENDER_TOOL, input.string(), (dir / "ours.png").string()};
    const std::vector<std::string> theirs{"dcmj2pnm", "+on", input.string(), (dir / "theirs.png").string()};
    const bool withPeer = OnPath("dcmj2pnm");
    if (RunProgram(ours) != 0) {
        std::fprintf(stderr, "pixra-render failed on %s\n", input.c_str());
        return 1;
    }
    if (withPeer && RunProgram(theirs) != 0) {
        std::fprintf(stderr, "dcmj2pnm failed on %s\n", input.c_str());
        return 1;
    }

    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    std::vector<double> ourCpu;
    std::vector<double> theirCpu;
    for (int round = 0; round < rounds; ++round) {
        double cpu = 0;
        auto start = Clock::now();
        RunProgram(ours, &cpu);
        ourTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ourCpu.push_back(cpu);
        if (withPeer) {
            start = Clock::now();
            RunProgram(theirs, &cpu);
            theirTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            theirCpu.push_back(cpu);
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::printf("input: %s (%d rounds, medians per run)\n", input.c_str(), rounds);
    std::printf("                          %10s %10s\n", "wall", "processor");
    std::printf("pixra-render PNG          %7.2f ms %7.2f ms\n", Median(ourTimes), Median(ourCpu));
    if (withPeer) {
        std::printf("dcmj2pnm +on PNG          %7.2f ms %7.2f ms\n", Median(theirTimes), Median(theirCpu));
        std::printf("ratio pixra-render / dcmj2pnm: wall %.2f, processor %.2f (target: at most 1)\n",
                    Median(ourTimes) / Median(theirTimes), Median(ourCpu) / Median(theirCpu));
    } else {
        std::printf("dcmj2pnm not found: no comparison\n");
    }

    return 0;
}
