// Fuzzes the reading of an archive's search answers: the same text read as studies and as
// series either fails with a message or gives records whose UIDs are never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalogue/DicomJsonModel.h"
#include "catalogue/JsonValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto value = ParseJson(text, error);
    if (!value && error.empty())
        std::abort();

    std::vector<CArchiveStudy> studies;
    if (ReadArchiveStudies(text, studies, error)) {
        for (const auto& study : studies)
            if (study.studyUid.empty())
                std::abort();
    } else if (error.empty() || !studies.empty()) {
        std::abort();
    }
    std::vector<CArchiveSeries> series;
    if (ReadArchiveSeries(text, series, error)) {
        for (const auto& entry : series)
            if (entry.seriesUid.empty())
                std::abort();
    } else if (error.empty() || !series.empty()) {
        std::abort();
    }
    return 0;
}
