// Seeds for the saved display state: the forms a scanner writes, and damaged ones
// (short, no numbers, empty or reversed rectangles, fills that are 0, negative,
// infinite or not numbers, orientations out of range, far-off coordinates).
#include <string>

#include "tests/fuzz/Seeds.h"

namespace {

const fuzzseeds::Register kRegister("zoom_text", [](const std::filesystem::path& dir) {
    const std::pair<const char*, std::string> seeds[] = {
        {"half-cell-rotated", "1 0 0 256 256 0.5 0.5 2"},
        {"part-of-image", "1 10 20 40 30 0.9 0.9 1"},
        {"fill-zero", "1 10 20 120 110 0 0.5 3"},
        {"empty-rect", "1 0 0 0 48 0.5 0.5 0"},
        {"reversed-rect", "1 48 64 0 0 0.5 0.5 0"},
        {"negative-fill", "1 0 0 64 48 -1 0.5 0"},
        {"infinite-fill", "1 0 0 64 48 inf 1e999 0"},
        {"nan-fill", "1 0 0 64 48 nan nan 0"},
        {"huge-fill", "1 0 0 64 48 1e300 1e300 0"},
        {"tiny-fill", "1 0 0 64 48 1e-300 1e-300 0"},
        {"bad-orientation", "1 0 0 64 48 0.5 0.5 -2147483648"},
        {"far-off", "1 -2147483648 -2147483648 2147483647 2147483647 0.5 0.5 7"},
        {"short", "1 5"},
        {"words", "zoom please"},
        {"empty", ""},
    };
    for (const auto& [name, text] : seeds)
        fuzzseeds::WriteSeed(dir / name,
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
});

} // namespace
