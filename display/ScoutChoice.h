#pragma once
// The scout images of an image that names none in its file. Most series do not list the
// localisers they were planned on, so the study itself is asked: its localiser images
// (Image Type (0008,0008) with LOCALIZER) first, else, from other series of the study in
// the image's Frame of Reference that cut its plane, the middle image of each, so that a
// scout line can be drawn on every scout chosen.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/LinkedSeries.h"

namespace dcm {
class CDicomImage;
}
struct CStudyEntry;

// As many scouts as the Scout bar has slots.
inline constexpr std::size_t kScoutSlots = 4;

// One image of another series of the study, as far as the choice needs it.
struct CScoutCandidate {
    std::string path;
    int series = 0; // which other series, in catalogue order
    bool localizer = false;
    bool hasPlane = false; // false: its orientation or position could not be read
    CLinkedPlane where;
};

// The files to take as scouts of `image`, at most kScoutSlots: the localiser candidates
// when there are any (those that cut the image's plane first), else the first candidate
// of each series that is in the image's frame and not parallel to it, one per series.
std::vector<std::string> ChooseScoutFiles(const CLinkedPlane& image,
                                          const std::vector<CScoutCandidate>& candidates);

// The image a series offers as a scout: its middle one.
inline std::size_t MiddleImageIndex(std::size_t imageCount) {
    return imageCount == 0 ? 0 : (imageCount - 1) / 2;
}

// What linking and the choice know of an image: its frame, the plane of its first frame
// from the top-level attributes and its thickness; `hasPlane` false when the orientation
// or position is missing or unreadable.
CLinkedPlane LinkedPlaneOf(const dcm::CDicomImage& image, bool& hasPlane);
bool IsLocalizer(const dcm::CDicomImage& image);

// Reads the candidates of the series of `study` other than `seriesUid`: the middle image of
// each, and every image of a series whose middle image is a localiser. `read` parses a file
// (null when it cannot).
using ScoutFileReader = std::function<std::unique_ptr<dcm::CDicomImage>(const std::string& path)>;
std::vector<CScoutCandidate> ReadScoutCandidates(const CStudyEntry& study, std::string_view seriesUid,
                                                 const ScoutFileReader& read);
