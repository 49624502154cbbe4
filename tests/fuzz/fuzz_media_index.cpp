// Fuzzes the media index reader on plain index text (decryption skipped).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/CMediaCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const CMediaIndexOptions options;
    CMediaCatalogue catalogue;
    std::string message;
    if (catalogue.LoadMediaIndexText(text, options, message)) {
        // Walk what was built the way the queries do.
        CStudyEntry study;
        CSeriesEntry series;
        for (const auto& patient : catalogue.Patients())
            for (const auto& entry : patient.studies)
                for (const auto& candidate : entry.series)
                    (void)catalogue.FindSeries(candidate.id, study, series);
    }
    return 0;
}
