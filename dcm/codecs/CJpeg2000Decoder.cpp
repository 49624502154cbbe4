// JPEG 2000 and High-Throughput JPEG 2000 frames, decoded by OpenJPEG from memory: a
// bare codestream or one wrapped in a JP2 file. The library reports errors through
// a handler and a return value; its messages are kept for the failure text.

#include <cstring>
#include <memory>

#include <openjpeg.h>

#include "dcm/codecs/CFrameDecoder.h"
#include "dcm/codecs/CodecModule.h"

namespace dcm::codecs {

namespace {

// A frame starting with these bytes is decoded as a JP2 file. Otherwise it must start with the two
// bytes checked in Decode to count as a bare codestream.
constexpr std::uint8_t kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                          0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// The read position of OpenJPEG's stream callbacks in the frame; `position` never passes
// `bytes.size()`.
struct CMemoryStream {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

// Copies at most what is left; with nothing left it returns (OPJ_SIZE_T)-1, which OpenJPEG takes
// as the end of the stream.
OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<CMemoryStream*>(user);
    const std::size_t left = s->bytes.size() - s->position;
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t take = std::min<std::size_t>(n, left);
    std::memcpy(buffer, s->bytes.data() + s->position, take);
    s->position += take;
    return take;
}

// Moves by at most the distance to either end of the frame and returns the distance actually
// moved, negative when moving back.
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<CMemoryStream*>(user);
    if (n < 0) {
        const auto back = std::min<std::size_t>(static_cast<std::size_t>(-n), s->position);
        s->position -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const auto ahead = std::min<std::size_t>(static_cast<std::size_t>(n), s->bytes.size() - s->position);
    s->position += ahead;
    return static_cast<OPJ_OFF_T>(ahead);
}

OPJ_BOOL SeekFn(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<CMemoryStream*>(user);
    // A position equal to the frame size is allowed: it is the end of the stream.
    if (position < 0 || static_cast<std::uint64_t>(position) > s->bytes.size())
        return OPJ_FALSE;
    s->position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

// Only the first error is kept, since later ones tend to follow from it; trailing newlines are cut
// so the text fits on one line.
void KeepError(const char* message, void* user) {
    auto* failure = static_cast<std::string*>(user);
    if (failure->empty() && message) {
        *failure = std::string("JPEG 2000: ") + message;
        while (!failure->empty() && failure->back() == '\n')
            failure->pop_back();
    }
}
// Warnings and progress messages are dropped.
void Ignore(const char*, void*) {}

// Stream, codec and image are declared in that order in Decode, so they are destroyed in reverse,
// and `memory` outlives all three.
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The image must have the data set's component count and size, with every component full size (no
// subsampling), and a precision of 1 up to Bits Allocated bits.
bool SameImage(const opj_image_t& image, const CFrameInfo& info) {
    if (image.numcomps != static_cast<OPJ_UINT32>(info.samplesPerPixel) || !image.comps)
        return false;
    if (image.x1 - image.x0 != static_cast<OPJ_UINT32>(info.columns) ||
        image.y1 - image.y0 != static_cast<OPJ_UINT32>(info.rows))
        return false;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (comp.w != static_cast<OPJ_UINT32>(info.columns) || comp.h != static_cast<OPJ_UINT32>(info.rows) ||
            comp.dx != 1 || comp.dy != 1 || comp.prec < 1 ||
            comp.prec > static_cast<OPJ_UINT32>(info.bitsAllocated))
            return false;
    }
    return true;
}

class CJpeg2000Decoder final : public CFrameDecoder {
public:
    bool Decode(std::span<const std::uint8_t> frame, const CFrameInfo& info, std::span<std::uint8_t> out,
                std::string& failure) const override {
        // Cleared first so that KeepError's first-message rule and Fail can tell whether the
        // library itself reported an error.
        failure.clear();
        // The caller's buffer must match the data set's frame size exactly, and FrameSize is 0 for
        // an unusable description, so a bad description fails here before any library call.
        if (info.FrameSize() == 0 || out.size() != info.FrameSize()) {
            failure = "JPEG 2000: unusable image description";
            return false;
        }
        const bool jp2 = frame.size() >= sizeof kJp2Signature &&
                         std::memcmp(frame.data(), kJp2Signature, sizeof kJp2Signature) == 0;
        if (!jp2 && (frame.size() < 2 || frame[0] != 0xFF || frame[1] != 0x4F)) {
            failure = "JPEG 2000: no codestream";
            return false;
        }
        CMemoryStream memory{frame, 0};
        std::unique_ptr<opj_stream_t, StreamDeleter> stream(
            opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        std::unique_ptr<opj_codec_t, CodecDeleter> codec(
            opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!stream || !codec) {
            failure = "JPEG 2000: no decoder";
            return false;
        }
        opj_stream_set_user_data(stream.get(), &memory, nullptr);
        // Gives the library the total length so that it can seek within the JP2 boxes and the
        // codestream.
        opj_stream_set_user_data_length(stream.get(), frame.size());
        opj_stream_set_read_function(stream.get(), ReadFn);
        opj_stream_set_skip_function(stream.get(), SkipFn);
        opj_stream_set_seek_function(stream.get(), SeekFn);
        opj_set_error_handler(codec.get(), KeepError, &failure);
        opj_set_warning_handler(codec.get(), Ignore, nullptr);
        opj_set_info_handler(codec.get(), Ignore, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            return Fail(failure, "JPEG 2000: decoder set-up failed");
        opj_image_t* raw = nullptr;
        // The image is owned right away so that it is freed even when the header read fails.
        const bool headerRead = opj_read_header(stream.get(), codec.get(), &raw);
        std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
        if (!headerRead || !image)
            return Fail(failure, "JPEG 2000: unreadable header");
        // Checked before decoding, so that a small codestream cannot make the library
        // decode an image far larger than the data set's.
        if (!SameImage(*image, info))
            return Fail(failure, "JPEG 2000: the codestream describes another image", true);
        if (!opj_decode(codec.get(), stream.get(), image.get()) ||
            !opj_end_decompress(codec.get(), stream.get()))
            return Fail(failure, "JPEG 2000: decoding failed");
        // Checked again after decoding, so that the copy below relies on the decoded image and not
        // only on its header.
        if (!SameImage(*image, info))
            return Fail(failure, "JPEG 2000: the codestream describes another image", true);
        const std::size_t spp = static_cast<std::size_t>(info.samplesPerPixel);
        const std::size_t pixels = info.SampleCount() / spp;
        // OpenJPEG gives one plane per component; the samples are interleaved here. For example,
        // with 3 samples per pixel, pixel 2 of component 1 goes to sample 7.
        for (std::size_t c = 0; c < spp; ++c) {
            const OPJ_INT32* data = image->comps[c].data;
            if (!data)
                return Fail(failure, "JPEG 2000: decoding failed");
            // The cast keeps the value's low bits, so StoreSample stores a negative sample as the
            // codestream's bits, without masking.
            for (std::size_t p = 0; p < pixels; ++p)
                StoreSample(out, p * spp + c, info.BytesPerSample(), static_cast<std::uint32_t>(data[p]));
        }
        return true;
    }

private:
    // Keeps the library's own message when it gave one, unless `replace`.
    static bool Fail(std::string& failure, const char* message, bool replace = false) {
        // A specific message from the library is kept over this generic one. When the codestream
        // describes another image, `replace` sets this message instead.
        if (failure.empty() || replace)
            failure = message;
        return false;
    }
};

} // namespace

// A function-local static: it is built once, on first use, and shared by every caller.
const CFrameDecoder& ModuleJpeg2000Decoder() {
    static const CJpeg2000Decoder decoder;
    return decoder;
}

} // namespace dcm::codecs
