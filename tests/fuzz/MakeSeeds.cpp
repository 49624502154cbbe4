// Writes the seed corpus of every fuzz target: <root>/<target>/<seed files>.
#include <cstdio>
#include <filesystem>

#include "tests/fuzz/Seeds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pixra_fuzz_seeds ROOT\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    for (const auto& writer : fuzzseeds::Registry()) {
        const auto dir = root / writer.target;
        std::filesystem::create_directories(dir);
        writer.write(dir);
    }
    return 0;
}
