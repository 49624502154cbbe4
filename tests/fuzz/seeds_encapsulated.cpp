// Seeds for the encapsulated pixel data parser: item sequences with and without a
// basic offset table, cut at markers, and the pixel data of a real file when
// PIXRA_REAL_DATA is set. The first byte is the number of frames.
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "tests/fuzz/Seeds.h"
#include "tests/support/RealData.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Item(Bytes& b, const Bytes& value) {
    b.insert(b.end(), {0xFE, 0xFF, 0x00, 0xE0});
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(value.size() >> (8 * i)));
    b.insert(b.end(), value.begin(), value.end());
}

void WriteSeeds(const std::filesystem::path& dir) {
    const Bytes delimiter = {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0};
    Bytes table = {2};
    Item(table, {0, 0, 0, 0, 12, 0, 0, 0});
    Item(table, {0xFF, 0xD8, 1, 2});
    Item(table, {0xFF, 0xD8, 0xFF, 0xD9});
    table.insert(table.end(), delimiter.begin(), delimiter.end());
    fuzzseeds::WriteSeed(dir / "basic_table.bin", table);

    Bytes markers = {2};
    Item(markers, {});
    Item(markers, {0xFF, 0x4F, 1, 2});
    Item(markers, {3, 0xFF, 0xD9});
    Item(markers, {0xFF, 0xD8, 0xFF, 0xD9, 0x00});
    markers.insert(markers.end(), delimiter.begin(), delimiter.end());
    fuzzseeds::WriteSeed(dir / "markers.bin", markers);

    const auto file = testsupport::RealFile("pydicom+pydicom-data", "data_store/data/emri_small_RLE.dcm");
    dcm::CDicomImage image;
    if (file && image.LoadFile(*file)) {
        if (const auto* pixels = image.GetEncapsulatedPixelData();
            pixels && !pixels->Items().fragments.empty()) {
            // From the offset table item to the delimiter.
            const auto bytes = pixels->Bytes();
            const std::size_t start =
                pixels->Items().fragments.front().offset - 8 - pixels->Items().basicOffsets.size() * 4 - 8;
            Bytes seed = {static_cast<std::uint8_t>(image.GetNumberOfFrames())};
            seed.insert(seed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(pixels->Items().end));
            fuzzseeds::WriteSeed(dir / "emri_small_RLE.bin", seed);
        }
    }
}

const fuzzseeds::Register reg{"encapsulated", WriteSeeds};

} // namespace
