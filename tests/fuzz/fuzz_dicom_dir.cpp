// Fuzzes the DICOMDIR reader: records, offsets and file IDs of any shape. The files it
// names are looked for under a folder that does not exist, so nothing is read but the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "catalogue/DicomDirReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = ReadDicomDirBytes(std::span(data, size), "/nonexistent/pixra-fuzz-medium", "fuzz");
    std::size_t images = 0;
    for (const auto& patient : result.patients)
        for (const auto& study : patient.studies)
            for (const auto& series : study.series)
                images += series.images.size();
    // The count it reports is the count it lists.
    if (images != result.images)
        __builtin_trap();
    return 0;
}
