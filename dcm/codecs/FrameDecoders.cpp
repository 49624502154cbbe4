/*
 * Maps a transfer syntax UID string to the decoder for its pixel encoding: the JPEG, JPEG-LS and
 * JPEG 2000 syntaxes go to decoders that forward to the loaded module, RLE runs in-process, and
 * any unlisted syntax gets null, which the caller must check.
 */
#include "dcm/codecs/CFrameDecoder.h"

namespace dcm::codecs {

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
