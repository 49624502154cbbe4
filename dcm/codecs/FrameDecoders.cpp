#include "dcm/codecs/CFrameDecoder.h"

#include <limits>

namespace dcm::codecs {

namespace {
// No frame of a viewer's image is larger; a description beyond it is damage.
constexpr std::size_t kMaxFrameBytes = std::size_t{256} << 20;
} // namespace

std::size_t CFrameInfo::SampleCount() const {
    if (rows <= 0 || columns <= 0 || samplesPerPixel <= 0 || rows > 65535 || columns > 65535 ||
        samplesPerPixel > 4)
        return 0;
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) *
           static_cast<std::size_t>(samplesPerPixel);
}

std::size_t CFrameInfo::FrameSize() const {
    const std::size_t size = SampleCount() * BytesPerSample();
    if (size > kMaxFrameBytes || bitsStored < 1 || bitsStored > bitsAllocated)
        return 0;
    return size;
}

const CFrameDecoder* FrameDecoderFor(std::string_view syntax) {
    if (syntax == "1.2.840.10008.1.2.4.50" || syntax == "1.2.840.10008.1.2.4.51" ||
        syntax == "1.2.840.10008.1.2.4.57" || syntax == "1.2.840.10008.1.2.4.70")
        return &JpegDecoder();
    if (syntax == "1.2.840.10008.1.2.4.80" || syntax == "1.2.840.10008.1.2.4.81")
        return &JpegLsDecoder();
    if (syntax == "1.2.840.10008.1.2.4.90" || syntax == "1.2.840.10008.1.2.4.91" ||
        syntax == "1.2.840.10008.1.2.4.201" || syntax == "1.2.840.10008.1.2.4.202" ||
        syntax == "1.2.840.10008.1.2.4.203")
        return &Jpeg2000Decoder();
    if (syntax == "1.2.840.10008.1.2.5")
        return &RleDecoder();
    return nullptr;
}

} // namespace dcm::codecs
