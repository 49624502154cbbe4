#pragma once
// Series written to a scratch folder and a catalogue that lists them, for the
// series document tests and benchmarks.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "catalogue/CMediaCatalogue.h"
#include "tests/support/TestFiles.h"

namespace documenttest {

// One image of a series; unset values are left out of the file.
struct ImageSpec {
    int rows = 4;
    int columns = 4;
    std::vector<std::uint16_t> pixels; // empty: a ramp
    std::optional<int> imageProgr;
    std::optional<int> numberOfEchos;
    std::optional<int> echoNumber;
    std::vector<std::string> imageType;
    std::string seriesDate;                       // "YYYYMMDD"
    std::string seriesTime;                       // "HHMMSS"
    std::string patientName;                      // empty: none
    std::optional<std::string> seriesDescription; // none: the writer's; empty: no element
    std::optional<int> windowCentre;
    bool withPixelData = true;
    bool withSize = true;
    // Written as the pixel data instead of the image's samples (a damaged file).
    std::optional<std::vector<std::uint16_t>> pixelDataOverride;
    // Saved measurements that end before their one object: they cannot be read.
    bool unreadableGraphics = false;
};

// A medium in a scratch folder: one patient, one study, series added in order.
class CTestSeriesMedium {
public:
    // Writes the images of one series and answers their paths, in order.
    std::vector<std::string> AddSeries(const std::string& seriesUid, const std::vector<ImageSpec>& images);
    // Files in the series' list that are not DICOM at all.
    std::string AddGarbageFile(const std::string& seriesUid, const std::string& name);
    const CMediaCatalogue& Catalogue();
    const std::filesystem::path& Folder() const { return m_dir.Path(); }

private:
    struct Listed {
        std::string path;
        std::string sopInstanceUid;
    };
    struct Series {
        std::string uid;
        std::vector<Listed> files;
    };
    Series& SeriesOf(const std::string& uid);

    testsupport::CTempDir m_dir;
    std::vector<Series> m_series;
    int m_files = 0;
    std::unique_ptr<CMediaCatalogue> m_catalogue;
};

// The file of one image as the writer makes it.
std::vector<std::uint8_t> ImageFile(const ImageSpec& imageSpec, const std::string& seriesUid,
                                    const std::string& sopInstanceUid, int imageNumber);

} // namespace documenttest
