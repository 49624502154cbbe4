// Every frame decoder, fed arbitrary frames under an arbitrary small image description
// (see FrameSeed.h): it must answer, never crash or write outside its output.
#include <cstdint>
#include <memory>
#include <string>

#include "dcm/codecs/CFrameDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const dcm::codecs::CFrameDecoder* decoders[] = {
        &dcm::codecs::JpegDecoder(), &dcm::codecs::JpegLsDecoder(), &dcm::codecs::Jpeg2000Decoder(),
        &dcm::codecs::RleDecoder()};
    dcm::codecs::CFrameInfo info;
    info.bitsAllocated = data[1] & 1 ? 16 : 8;
    info.pixelRepresentation = data[1] & 2 ? 1 : 0;
    // Small images only, so that a run stays quick whatever the header says.
    info.rows = (data[2] | data[3] << 8) % 2048;
    info.columns = (data[4] | data[5] << 8) % 2048;
    info.bitsStored = data[6] % 17;
    const std::size_t frameSize = info.FrameSize();
    if (frameSize == 0)
        return 0;
    // Exactly the frame's size, so that a write past it is caught, and left unset: most
    // frames fail within their first bytes, and clearing megabytes for them was most of
    // a run's time.
    const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(frameSize);
    std::string failure;
    (void)decoders[data[0] % 4]->Decode({data + 8, size - 8}, info, {out.get(), frameSize}, failure);
    return 0;
}
