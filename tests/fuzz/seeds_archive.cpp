// Seeds for the stored annotations: measurement lists with every class, clips of each
// kind and none, and damaged ones (cut short, an unknown class, a back reference).
#include <memory>

#include "annotate/CClipManager.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/CTrackText.h"
#include "annotate/archive/CArchive.h"
#include "tests/fuzz/Seeds.h"

namespace {

// Stores a manager into a fresh archive and returns its output bytes; used below for the full
// track list and for an empty clip manager.
template <class Manager> std::vector<std::uint8_t> Stored(const Manager& manager) {
    CArchive ar;
    manager.Store(ar);
    return ar.Output();
}

// Registers the "archive" writer during static initialization, so MakeSeeds finds it in Registry()
// and calls it with <root>/archive after creating that folder.
const fuzzseeds::Register kRegister("archive", [](const std::filesystem::path& dir) {
    CTrackManager tracks;
    tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{1, 2}, CDoublePoint{30, 40}));
    tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{5, 6}, CDoublePoint{7, 8}));
    tracks.Append(std::make_unique<CTrackAngle>(CDoublePoint{0, 0}, CDoublePoint{5, 5}, CDoublePoint{9, 1}));
    tracks.Append(std::make_unique<CTrackArrow>(CDoublePoint{10, 10}, CDoublePoint{10, 16}));
    tracks.Append(std::make_unique<CTrackText>(CDoublePoint{7, 8}, "Two\nlines\n"));
    tracks.Append(std::make_unique<CStatisticalRect>(CDoubleRect{{1, 1}, {9, 9}}));
    tracks.Append(std::make_unique<CStatisticalOval>(CDoubleRect{{1, 1}, {9, 9}}));
    tracks.Append(std::make_unique<CTrackCircle>(CDoubleRect{{1, 1}, {9, 9}}));
    tracks.Append(
        std::make_unique<CStatisticalManual>(std::vector<CDoublePoint>{{1, 1}, {9, 1}, {5, 7}, {1, 1}}));
    // One store of every track class; the damaged seeds below are all cut from or edited in this
    // byte vector.
    const auto all = Stored(tracks);
    fuzzseeds::WriteSeed(dir / "tracks-every-class", all);
    // The first half, rounded down: a 101-byte store gives a 50-byte seed.
    fuzzseeds::WriteSeed(dir / "tracks-cut-short", std::span(all).first(all.size() / 2));
    // Keeps the first 4 + 6 + 10 + 32 = 52 bytes, so the store must be at least that long. The
    // first byte is then set to 2, and bytes 2 and 0 are appended.
    std::vector<std::uint8_t> backReference(all.begin(), all.begin() + 4 + 6 + 10 + 32);
    backReference[0] = 2;
    backReference.push_back(2);
    backReference.push_back(0);
    fuzzseeds::WriteSeed(dir / "tracks-back-reference", backReference);
    // Edits a copy, so the every-class seed written above stays intact.
    std::vector<std::uint8_t> unknown = all;
    unknown[10] = 'X'; // the first class name becomes "XTrackLine"
    fuzzseeds::WriteSeed(dir / "tracks-unknown-class", unknown);

    const std::unique_ptr<CClipObject> clips[] = {
        std::make_unique<CClipRect>(CDoubleRect{{2, 2}, {30, 30}}),
        std::make_unique<CClipOval>(CDoubleRect{{2, 2}, {30, 60}}, true),
        std::make_unique<CClipManual>(std::vector<CDoublePoint>{{0, 0}, {20, 0}, {0, 20}, {0, 0}}),
    };
    int n = 0;
    // Each clip goes through WriteObject alone, not through a manager. The pre-increment names the
    // seeds clip-1 to clip-3.
    for (const auto& clip : clips) {
        CArchive ar;
        ar.WriteObject(clip.get());
        fuzzseeds::WriteSeed(dir / ("clip-" + std::to_string(++n)), ar.Output());
    }
    // An empty manager's store is the seed with no clip.
    fuzzseeds::WriteSeed(dir / "clip-none", Stored(CClipManager()));
});

} // namespace
