#pragma once
// Seed writers register themselves here; each writes a handful of files into its folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace fuzzseeds {

struct SeedWriter {
    std::string target; // fuzz target name without the "fuzz_" prefix
    std::function<void(const std::filesystem::path&)> write;
};

inline std::vector<SeedWriter>& Registry() {
    static std::vector<SeedWriter> writers;
    return writers;
}

struct Register {
    Register(std::string target, std::function<void(const std::filesystem::path&)> write) {
        Registry().push_back({std::move(target), std::move(write)});
    }
};

inline void WriteSeed(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace fuzzseeds
