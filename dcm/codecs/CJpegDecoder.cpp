// JPEG baseline, extended (12-bit) and lossless frames, decoded by DCMTK's IJG-based
// decoders for 8, 12 and 16 bits. Only those decoder classes are used: the codestream's
// precision chooses one, as the library's own codec does. libjpeg's fatal errors are
// turned into a returned condition by the decoder's error manager (a longjmp back into
// the decoder), so a damaged codestream never ends the process.

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdecabs.h>
#include <dcmtk/dcmjpeg/djdijg12.h>
#include <dcmtk/dcmjpeg/djdijg16.h>
#include <dcmtk/dcmjpeg/djdijg8.h>
#include <dcmtk/oflog/oflog.h>

#include "dcm/codecs/CFrameDecoder.h"
#include "dcm/codecs/CodecModule.h"

namespace dcm::codecs {

namespace {

// What the first frame header (SOFn) of a JPEG codestream says.
struct CJpegHeader {
    int precision = 0;
    int rows = 0;
    int columns = 0;
    int components = 0;
    bool lossless = false;
};

// Walks the marker segments up to the first frame header; none when the codestream
// does not start with SOI or ends (or starts its scan) before a frame header.
std::optional<CJpegHeader> ReadJpegHeader(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 1 < b.size()) {
        if (b[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        at += 2;
        if (marker == 0xFF) { // fill byte
            --at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > b.size())
            return std::nullopt;
        const std::size_t length = std::size_t{b[at]} << 8 | b[at + 1];
        if (length < 2 || b.size() - at < length)
            return std::nullopt;
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 8)
                return std::nullopt;
            CJpegHeader header;
            header.precision = b[at + 2];
            header.rows = b[at + 3] << 8 | b[at + 4];
            header.columns = b[at + 5] << 8 | b[at + 6];
            header.components = b[at + 7];
            header.lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
            return header;
        }
        at += length;
    }
    return std::nullopt;
}

// DCMTK reports through its logger; a viewer has no console to report to.
void QuietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { OFLog::configure(OFLogger::FATAL_LOG_LEVEL); });
}

std::unique_ptr<DJDecoder> MakeDecoder(int precision, const DJCodecParameter& parameters, bool isYbr) {
    if (precision <= 8)
        return std::make_unique<DJDecompressIJG8Bit>(parameters, isYbr);
    if (precision <= 12)
        return std::make_unique<DJDecompressIJG12Bit>(parameters, isYbr);
    return std::make_unique<DJDecompressIJG16Bit>(parameters, isYbr);
}

// One attempt with the given workaround. The samples land in `out` when the decoder
// writes samples of its width, else in `decoded` (the decoder's width).
bool DecodeOnce(std::span<const std::uint8_t> frame, const CJpegHeader& header, const CFrameInfo& info,
                bool cornellWorkaround, std::span<std::uint8_t> out, std::vector<std::uint8_t>& decoded,
                bool& direct, std::string& failure) {
    const DJCodecParameter parameters(ECC_lossyYCbCr, EDC_photometricInterpretation, EUC_never, EPC_default,
                                      OFFalse, cornellWorkaround ? OFTrue : OFFalse);
    const bool isYbr = info.photometric.starts_with("YBR");
    auto decoder = MakeDecoder(header.precision, parameters, isYbr);
    // Straight into the caller's buffer when the widths agree: a frame is then neither
    // allocated twice nor copied.
    direct = decoder->bytesPerSample() == info.BytesPerSample();
    std::span<std::uint8_t> target = out;
    if (!direct) {
        decoded.assign(info.SampleCount() * decoder->bytesPerSample(), 0);
        target = decoded;
    }
    OFCondition result = decoder->init();
    if (result.good()) {
        // The decoder only reads the codestream; its interface is not const-correct.
        result = decoder->decode(const_cast<Uint8*>(frame.data()), static_cast<Uint32>(frame.size()),
                                 target.data(), static_cast<Uint32>(target.size()),
                                 info.pixelRepresentation == 1 ? OFTrue : OFFalse);
    }
    if (result.good())
        return true;
    failure = std::string("JPEG: ") + result.text();
    return false;
}

class CJpegDecoder final : public CFrameDecoder {
public:
    bool Decode(std::span<const std::uint8_t> frame, const CFrameInfo& info, std::span<std::uint8_t> out,
                std::string& failure) const override {
        if (info.FrameSize() == 0 || out.size() != info.FrameSize()) {
            failure = "JPEG: unusable image description";
            return false;
        }
        const auto header = ReadJpegHeader(frame);
        if (!header) {
            failure = "JPEG: no frame header";
            return false;
        }
        if (header->rows != info.rows || header->columns != info.columns ||
            header->components != info.samplesPerPixel || header->precision < 2 || header->precision > 16 ||
            header->precision > info.bitsAllocated) {
            failure = "JPEG: the codestream describes another image";
            return false;
        }
        if (frame.size() > std::numeric_limits<Uint32>::max()) {
            failure = "JPEG: codestream too long";
            return false;
        }
        QuietLibrary();
        std::vector<std::uint8_t> decoded;
        bool direct = false;
        // Some lossless encoders wrote Huffman tables that overflow for 16-bit
        // differences; the library decodes those with a workaround, tried only when the
        // plain decode fails so that correct files are never decoded by it.
        if (!DecodeOnce(frame, *header, info, false, out, decoded, direct, failure) &&
            !(header->lossless && DecodeOnce(frame, *header, info, true, out, decoded, direct, failure)))
            return false;
        if (direct)
            return true;
        const std::size_t samples = info.SampleCount();
        const std::size_t width = decoded.size() / samples;
        const std::size_t bytesPerSample = info.BytesPerSample();
        for (std::size_t i = 0; i < samples; ++i) {
            std::uint32_t value = decoded[i];
            if (width == 2) {
                std::uint16_t word;
                std::memcpy(&word, &decoded[2 * i], 2);
                value = word;
            }
            StoreSample(out, i, bytesPerSample, value);
        }
        return true;
    }
};

} // namespace

const CFrameDecoder& ModuleJpegDecoder() {
    static const CJpegDecoder decoder;
    return decoder;
}

} // namespace dcm::codecs
