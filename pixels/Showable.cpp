/*
 * Works out why an image's pixels cannot be shown, checking in a fixed order: whether the transfer
 * syntax has a decoder, whether Pixel Data is present, the photometric interpretation, Bits
 * Allocated, and Samples per Pixel. The first check that fails gives the reason, and an empty
 * string means every check passed. Attributes that throw dcm::CDicomException are read through
 * OrDefault, so a missing or malformed value is judged by its default instead of ending the check.
 * TransferSyntaxName turns known UIDs into readable names by a linear search of a fixed table.
 */
#include "pixels/Showable.h"

#include <array>
#include <utility>

#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/Tag.h"
#include "dcm/codecs/CFrameDecoder.h"

namespace {

// The search is linear, so entry order does not matter. Adding an entry beyond 27 means raising
// the count in the type, or the initialiser no longer compiles.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kSyntaxNames = {{
    {"1.2.840.10008.1.2", "Implicit VR Little Endian"},
    {"1.2.840.10008.1.2.1", "Explicit VR Little Endian"},
    {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian"},
    {"1.2.840.10008.1.2.2", "Explicit VR Big Endian"},
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline"},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended"},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless"},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, first-order prediction"},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless"},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Near-Lossless"},
    {"1.2.840.10008.1.2.4.90", "JPEG 2000 Lossless"},
    {"1.2.840.10008.1.2.4.91", "JPEG 2000"},
    {"1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Lossless"},
    {"1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component"},
    {"1.2.840.10008.1.2.4.94", "JPIP Referenced"},
    {"1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate"},
    {"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile"},
    {"1.2.840.10008.1.2.4.101", "MPEG2 High Profile"},
    {"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile"},
    {"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible High Profile"},
    {"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile"},
    {"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile"},
    {"1.2.840.10008.1.2.4.110", "JPEG XL Lossless"},
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Lossless"},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 (RPCL) Lossless"},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000"},
    {"1.2.840.10008.1.2.5", "RLE Lossless"},
}};

// Only dcm::CDicomException becomes the fallback; any other exception reaches the caller. Value is
// deduced from the fallback, which is why callers pass std::string("MONOCHROME2") and not a bare
// literal, which would make Value a pointer.
template <class Value, class Read> Value OrDefault(Read read, Value fallback) {
    try {
        return read();
    } catch (const dcm::CDicomException&) {
        return fallback;
    }
}

} // namespace

// Only an exact match counts. An unknown UID comes back unchanged, so the message still names it.
std::string TransferSyntaxName(std::string_view uid) {
    for (const auto& [known, name] : kSyntaxNames)
        if (known == uid)
            return std::string(name);
    return std::string(uid);
}

std::string WhyNotShown(const dcm::CDicomImage& image) {
    // A syntax the toolkit cannot read ends the file after its meta group, so it is
    // named before the missing pixel data it causes.
    const std::string syntax = image.GetTransferSyntax();
    // An empty syntax and the uncompressed and deflated syntaxes are read without a frame decoder.
    // Every other syntax needs FrameDecoderFor to answer one.
    const bool uncompressed = syntax.empty() || syntax == "1.2.840.10008.1.2" ||
                              syntax == "1.2.840.10008.1.2.1" || syntax == "1.2.840.10008.1.2.1.99" ||
                              syntax == "1.2.840.10008.1.2.2";
    if (!uncompressed && !dcm::codecs::FrameDecoderFor(syntax))
        return "transfer syntax " + TransferSyntaxName(syntax) + " is not shown";
    // Only the presence of the element is checked here, not its length.
    if (!image.FindTag(dcm::tags::PixelData))
        return "holds no image";
    // A missing or unreadable interpretation counts as MONOCHROME2, so the image is then judged as
    // grey.
    const std::string photometric =
        OrDefault([&] { return image.GetPhotometricInterpretation(); }, std::string("MONOCHROME2"));
    const bool grey = photometric == "MONOCHROME1" || photometric == "MONOCHROME2";
    // Compressed colour frames come out of their decoders as RGB (YBR_ICT and YBR_RCT
    // of JPEG 2000, YBR_PARTIAL_420 of JPEG); stored ones are converted here.
    const bool colour =
        photometric == "RGB" || photometric == "YBR_FULL" || photometric == "YBR_FULL_422" ||
        photometric == "PALETTE COLOR" ||
        (image.GetEncapsulatedPixelData() &&
         (photometric == "YBR_ICT" || photometric == "YBR_RCT" || photometric == "YBR_PARTIAL_420"));
    // For example, YBR_ICT in uncompressed data reaches this line and is refused, because only the
    // decoders convert it.
    if (!grey && !colour)
        return "photometric interpretation " + photometric + " is not shown";
    // An unreadable value counts as 16. Only 8 and 16 pass, so 32 gives "Bits Allocated 32 is not
    // shown".
    const int allocated = OrDefault([&] { return image.GetBitsAllocated(); }, 16);
    if (allocated != 8 && allocated != 16)
        return "Bits Allocated " + std::to_string(allocated) + " is not shown";
    const int samples = OrDefault([&] { return image.GetSamplesPerPixel(); }, 1);
    // The || binds before ?:, so grey and PALETTE COLOR need 1 sample and the RGB and YBR forms
    // need 3. For example, RGB with 1 sample gives "1 samples a pixel in RGB are not shown".
    if (samples != (grey || photometric == "PALETTE COLOR" ? 1 : 3))
        return std::to_string(samples) + " samples a pixel in " + photometric + " are not shown";
    return {};
}
