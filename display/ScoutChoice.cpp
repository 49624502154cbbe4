/*
 * ReadScoutCandidates reads the middle image of each other series, or every image of a localiser
 * series, into candidates numbered by series. ChooseScoutFiles then picks at most kScoutSlots
 * paths. If any localiser exists, only localisers are chosen, with those cutting the image first;
 * otherwise it takes one candidate per series that shares the frame and cuts the image.
 * LinkedPlaneOf builds each plane the way the display sizes it, and IsLocalizer tests the Image
 * Type values.
 */
#include "display/ScoutChoice.h"

#include <algorithm>
#include <array>
#include <set>

#include "catalogue/CatalogueEntries.h"
#include "dcm/image.h"
#include "dcm/tags.h"
#include "display/ScoutLines.h"

namespace {

// A candidate that cuts the image's plane: a scout line can be drawn for it.
bool Cuts(const CLinkedPlane& image, const CScoutCandidate& candidate) {
    // A parallel plane has no line of intersection to draw, and an unknown plane cannot be tested.
    return candidate.hasPlane && !PlanesParallel(image.plane, candidate.where.plane);
}

void AddCandidate(const dcm::CDicomImage& parsed, const std::string& path, int series,
                  std::vector<CScoutCandidate>& out) {
    CScoutCandidate candidate;
    candidate.path = path;
    candidate.series = series;
    candidate.localizer = IsLocalizer(parsed);
    candidate.where = LinkedPlaneOf(parsed, candidate.hasPlane);
    out.push_back(std::move(candidate));
}

} // namespace

std::vector<std::string> ChooseScoutFiles(const CLinkedPlane& image,
                                          const std::vector<CScoutCandidate>& candidates) {
    std::vector<std::string> chosen;
    std::vector<const CScoutCandidate*> localizers;
    for (const auto& candidate : candidates)
        if (candidate.localizer)
            localizers.push_back(&candidate);
    // Localisers win outright. Their frame is not checked, and they fill the slots even when they
    // do not cut the image.
    if (!localizers.empty()) {
        // The stable partition keeps the reading order inside each group, so cutting localisers
        // come first and non-cutting ones fill any slots left.
        std::stable_partition(localizers.begin(), localizers.end(),
                              [&](const CScoutCandidate* c) { return Cuts(image, *c); });
        for (const CScoutCandidate* candidate : localizers) {
            if (chosen.size() == kScoutSlots)
                break;
            chosen.push_back(candidate->path);
        }
        return chosen;
    }
    // Each series gives at most one path, the first of its candidates that qualifies. A skipped
    // candidate does not use up its series.
    std::set<int> seriesTaken;
    for (const auto& candidate : candidates) {
        if (chosen.size() == kScoutSlots)
            break;
        if (seriesTaken.contains(candidate.series) || !SameFrameOfReference(image, candidate.where) ||
            !Cuts(image, candidate))
            continue;
        seriesTaken.insert(candidate.series);
        chosen.push_back(candidate.path);
    }
    return chosen;
}

CLinkedPlane LinkedPlaneOf(const dcm::CDicomImage& image, bool& hasPlane) {
    CLinkedPlane where;
    where.frameOfReference = FrameOfReferenceOf(image);
    // hasPlane stays false on every early return. The frame and thickness are still filled in.
    hasPlane = false;
    try {
        where.sliceThickness = image.GetSliceThickness();
    } catch (const dcm::CDicomException&) {
        where.sliceThickness = 0.0;
    }
    try {
        // Without both the plane is unknown: a default would put it at the origin.
        if (!image.FindTag(dcm::MakeTag(0x0020, 0x0037)) || !image.FindTag(dcm::MakeTag(0x0020, 0x0032)))
            return where;
        const auto o = image.GetImageOrientation();
        const auto p = image.GetImagePosition();
        std::array<double, 2> spacing{1.0, 1.0};
        // A missing spacing stays 1 mm. The negated tests also reset a NaN or non-positive spacing
        // to 1.
        if (image.FindTag(dcm::MakeTag(0x0028, 0x0030)))
            spacing = image.GetPixelSpacing();
        if (!(spacing[0] > 0.0) || !(spacing[1] > 0.0))
            spacing = {1.0, 1.0};
        // Sized as the image's display state sizes it, so that the choice and the scout
        // lines agree.
        where.plane = CImagePlane({p[0], p[1], p[2]}, CImagePlane::NormaliseDirection({o[0], o[1], o[2]}),
                                  CImagePlane::NormaliseDirection({o[3], o[4], o[5]}),
                                  image.GetColumns() * spacing[0], image.GetRows() * spacing[1]);
        // The plane counts only when a normal can be computed from its directions.
        hasPlane = UnitNormal(where.plane).has_value();
    } catch (const dcm::CDicomException&) {
        hasPlane = false;
    }
    return where;
}

bool IsLocalizer(const dcm::CDicomImage& image) {
    std::vector<std::string> types;
    try {
        image.GetImageType(types);
    } catch (const dcm::CDicomException&) {
        return false;
    }
    // The test needs an exact value "LOCALIZER" among the Image Type values. A read failure counts
    // as not a localiser.
    return std::find(types.begin(), types.end(), "LOCALIZER") != types.end();
}

std::vector<CScoutCandidate> ReadScoutCandidates(const CStudyEntry& study, std::string_view seriesUid,
                                                 const ScoutFileReader& read) {
    std::vector<CScoutCandidate> candidates;
    int number = 0;
    for (const CSeriesEntry& series : study.series) {
        if (series.id == seriesUid || series.images.empty())
            continue;
        // The index is taken before the read, so a series that cannot be read still uses up a
        // number.
        const int index = number++;
        const std::size_t middle = MiddleImageIndex(series.images.size());
        const std::string& middlePath = series.images[middle].path;
        const auto parsed = read(middlePath);
        if (!parsed)
            continue;
        if (!IsLocalizer(*parsed)) {
            AddCandidate(*parsed, middlePath, index, candidates);
            continue;
        }
        // A localiser series: each of its images may lie in another plane.
        for (std::size_t i = 0; i < series.images.size(); ++i) {
            // The middle image was already read above and is reused here instead of being read
            // again.
            if (i == middle) {
                AddCandidate(*parsed, middlePath, index, candidates);
            } else if (const auto other = read(series.images[i].path)) {
                AddCandidate(*other, series.images[i].path, index, candidates);
            }
        }
    }
    return candidates;
}
