// Fuzzes the stored annotations: the bytes are read as the archive of a measurement
// list and as that of a clip; what loads stores again to bytes that load to the same
// bytes, and is hit-tested and turned into clip regions as a cell would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "annotate/CClipManager.h"
#include "annotate/CTrackManager.h"
#include "annotate/archive/CArchive.h"

namespace {

class CFuzzMapper final : public CCoordinateMapper {
public:
    void MmToPixel(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.screen = {RoundToScreen(e.mm.x * 1.5), RoundToScreen(e.mm.y * 1.5)};
    }
    void PixelToMm(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.mm = {e.screen.x / 1.5, e.screen.y / 1.5};
    }
    double Zoom() const override { return 1.5; }
};

template <class Manager> std::vector<std::uint8_t> Stored(const Manager& manager) {
    CArchive ar;
    manager.Store(ar);
    return ar.Output();
}

template <class Manager> void RoundTrip(const Manager& manager) {
    const auto first = Stored(manager);
    Manager again;
    CArchive ar(first);
    try {
        again.Load(ar);
    } catch (const CArchiveException&) {
        std::abort(); // what was stored must load
    }
    if (Stored(again) != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const CFuzzMapper mapper;

    CTrackManager tracks;
    try {
        CArchive ar(bytes);
        tracks.Load(ar);
    } catch (const CArchiveException&) {
    }
    RoundTrip(tracks);
    (void)tracks.HitTestSelect({10, 10}, mapper);
    tracks.MakeSelectedCurrent();
    (void)tracks.DuplicateCurrent();
    tracks.DeleteSelected();

    CClipManager clips;
    try {
        CArchive ar(bytes);
        clips.Load(ar);
    } catch (const CArchiveException&) {
    }
    RoundTrip(clips);
    (void)clips.ClipRegion(mapper);
    return 0;
}
