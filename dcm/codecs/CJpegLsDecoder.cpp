// JPEG-LS frames (lossless and near-lossless), decoded by CharLS through its C
// interface, which reports every failure as an error code rather than an exception.

#include <memory>
#include <vector>

#include <charls/charls.h>

#include "dcm/codecs/CFrameDecoder.h"
#include "dcm/codecs/CodecModule.h"

namespace dcm::codecs {

namespace {

struct DecoderDeleter {
    void operator()(charls_jpegls_decoder* d) const { charls_jpegls_decoder_destroy(d); }
};

// True when `code` is an error, with the library's message as the failure text. The || chain in
// Decode stops at the first failing call, so the message stays that of the first error.
bool Failed(charls_jpegls_errc code, std::string& failure) {
    if (code == charls::jpegls_errc::success)
        return false;
    failure = std::string("JPEG-LS: ") + charls_get_error_message(code);
    return true;
}

class CJpegLsDecoder final : public CFrameDecoder {
public:
    bool Decode(std::span<const std::uint8_t> frame, const CFrameInfo& info, std::span<std::uint8_t> out,
                std::string& failure) const override {
        if (info.FrameSize() == 0 || out.size() != info.FrameSize()) {
            failure = "JPEG-LS: unusable image description";
            return false;
        }
        // The decoder is freed on every return path.
        std::unique_ptr<charls_jpegls_decoder, DecoderDeleter> decoder(charls_jpegls_decoder_create());
        if (!decoder) {
            failure = "JPEG-LS: no decoder";
            return false;
        }
        charls_frame_info header{};
        charls_interleave_mode interleave{};
        // The order matters: the source must be set before the header is read, and the frame info
        // is only valid once the header has been read.
        if (Failed(charls_jpegls_decoder_set_source_buffer(decoder.get(), frame.data(), frame.size()),
                   failure) ||
            Failed(charls_jpegls_decoder_read_header(decoder.get()), failure) ||
            Failed(charls_jpegls_decoder_get_frame_info(decoder.get(), &header), failure) ||
            Failed(charls_jpegls_decoder_get_interleave_mode(decoder.get(), &interleave), failure))
            return false;
        if (header.width != static_cast<std::uint32_t>(info.columns) ||
            header.height != static_cast<std::uint32_t>(info.rows) ||
            header.component_count != info.samplesPerPixel || header.bits_per_sample < 2 ||
            header.bits_per_sample > 16 || header.bits_per_sample > info.bitsAllocated) {
            failure = "JPEG-LS: the codestream describes another image";
            return false;
        }
        // Samples of more than 8 bits come out of CharLS as 16-bit words.
        const std::size_t width = header.bits_per_sample > 8 ? 2 : 1;
        const std::size_t samples = info.SampleCount();
        std::size_t size = 0;
        // A stride of 0 asks for the size of tightly packed samples; it must equal samples ×
        // width, else the codestream does not match the data set.
        if (Failed(charls_jpegls_decoder_get_destination_size(decoder.get(), 0, &size), failure))
            return false;
        if (size != samples * width) {
            failure = "JPEG-LS: the codestream describes another image";
            return false;
        }
        std::vector<std::uint8_t> decoded(size);
        if (Failed(charls_jpegls_decoder_decode_to_buffer(decoder.get(), decoded.data(), decoded.size(), 0),
                   failure))
            return false;
        // Without interleaving the components come one plane after another.
        const std::size_t spp = static_cast<std::size_t>(info.samplesPerPixel);
        const std::size_t pixels = samples / spp;
        // Planar layout only matters with more than one component.
        const bool planar = interleave == charls::interleave_mode::none && spp > 1;
        for (std::size_t i = 0; i < samples; ++i) {
            // For a planar result, sample i is component i % spp of pixel i / spp. For example,
            // with 3 components and 100 pixels, i = 5 reads from 2 × 100 + 1 = 201.
            const std::size_t from = planar ? (i % spp) * pixels + i / spp : i;
            std::uint32_t value = decoded[from];
            if (width == 2) {
                std::uint16_t word;
                std::memcpy(&word, &decoded[2 * from], 2);
                value = word;
            }
            // Narrows or widens to the data set's sample width; Bits Allocated 8 with more than 8
            // bits per sample was refused above.
            StoreSample(out, i, info.BytesPerSample(), value);
        }
        return true;
    }
};

} // namespace

const CFrameDecoder& ModuleJpegLsDecoder() {
    static const CJpegLsDecoder decoder;
    return decoder;
}

} // namespace dcm::codecs
