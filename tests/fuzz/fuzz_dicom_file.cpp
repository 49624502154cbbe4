// The file reader and the image object, fed arbitrary bytes.
#include <cstdint>
#include <span>
#include <string>

#include "dcm/dictionary.h"
#include "dcm/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dcm::CDicomImage image;
    std::string failure;
    if (image.LoadBuffer(std::span(data, size), dcm::BuiltinDictionary(), &failure)) {
        // Touch the accessors that walk values, sequences and the private set.
        try {
            (void)image.GetRows();
        } catch (const dcm::CDicomException&) {
        }
        std::vector<std::pair<std::string, std::string>> refs;
        image.GetReferencedImages(refs);
        (void)image.GetZoom();
        try {
            std::vector<std::uint8_t> scratch;
            if (image.GetEncapsulatedPixelData())
                (void)image.GetFrameBytes(0, scratch);
        } catch (const dcm::CDicomException&) {
        }
        (void)image.GetBedRotation();
    }
    return 0;
}
