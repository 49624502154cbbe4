// The frame decoders: RLE on made-up segments, a JPEG made here, and damage of every
// kind answered with an error, never with a crash or a write outside the output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <link.h>

#include "dcm/codecs/CFrameDecoder.h"

namespace {

using dcm::codecs::CFrameDecoder;
using dcm::codecs::CFrameInfo;
using Bytes = std::vector<std::uint8_t>;

// Describes one greyscale frame. Other fields keep CFrameInfo's defaults, which one case changes
// to three samples per pixel.
CFrameInfo Grey(int rows, int columns, int bitsAllocated, int bitsStored) {
    CFrameInfo info;
    info.rows = rows;
    info.columns = columns;
    info.bitsAllocated = bitsAllocated;
    info.bitsStored = bitsStored;
    return info;
}

// Writes v low byte first into b[at] to b[at + 3]; the caller keeps that range inside b.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The header of 16 words, then the segments one after another.
Bytes RleFrame(const std::vector<Bytes>& segments, std::optional<std::uint32_t> count = std::nullopt) {
    // Word 0 holds the count and words 1 to 15 the offsets. Each offset is the frame size just
    // before its segment is appended, so segments of 4 and 2 bytes get offsets 64 and 68. At most
    // 15 segments fit, and count lets a case claim a different number.
    Bytes frame(64, 0);
    Put32(frame, 0, count.value_or(static_cast<std::uint32_t>(segments.size())));
    for (std::size_t s = 0; s < segments.size(); ++s) {
        Put32(frame, 4 + 4 * s, static_cast<std::uint32_t>(frame.size()));
        frame.insert(frame.end(), segments[s].begin(), segments[s].end());
    }
    return frame;
}

// Reads the output as 16-bit samples in host byte order. out must have an even size, because
// memcpy copies all of it.
std::vector<std::uint16_t> Words(const Bytes& out) {
    std::vector<std::uint16_t> words(out.size() / 2);
    std::memcpy(words.data(), out.data(), out.size());
    return words;
}

TEST(RleDecoder, DecodesLiteralsAndRunsIntoBytePlanes) {
    const CFrameDecoder& rle = dcm::codecs::RleDecoder();
    std::string failure;
    // 2 x 3, 8 bits: a literal of 2, a run of 3 (header -2), a no-op (-128), a literal of 1.
    const Bytes eight = RleFrame({{0x01, 10, 20, 0xFE, 30, 0x80, 0x00, 40}});
    Bytes out(6);
    // With 2 rows, 3 columns and 8 bits, the single byte plane fills the 6 output bytes in order.
    ASSERT_TRUE(rle.Decode(eight, Grey(2, 3, 8, 8), out, failure)) << failure;
    EXPECT_EQ(out, (Bytes{10, 20, 30, 30, 30, 40}));

    // 1 x 3, 16 bits: the high bytes in the first segment, the low in the second; a run
    // longer than the plane is cut at its end.
    const Bytes sixteen = RleFrame({{0x02, 0x01, 0x02, 0xFF}, {0xFB, 0x34}});
    Bytes words(6);
    // Traced: 0x02 is a literal of 3 high bytes (01 02 FF), and 0xFB is a run of six 0x34 bytes,
    // of which 3 fit. The expected 0xFF34 shows that 12 bits stored does not mask the high byte.
    ASSERT_TRUE(rle.Decode(sixteen, Grey(1, 3, 16, 12), words, failure)) << failure;
    EXPECT_EQ(Words(words), (std::vector<std::uint16_t>{0x0134, 0x0234, 0xFF34}));
}

// Each case breaks one rule on a 2 × 2 eight-bit image. Ten bytes fall short of the 64-byte
// header, two segments ask for two planes, a literal of 2 fills half the plane, 0x7F asks for 128
// literal bytes, 0xFE lacks its byte, and a count of 16 passes the 15 offset words.
TEST(RleDecoder, RefusesSegmentsThatDoNotFitTheImage) {
    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"no header", Bytes(10, 0)},
        {"segments for 16 bits in an 8-bit image", RleFrame({{0x00, 1}, {0x00, 2}})},
        {"too short a segment", RleFrame({{0x01, 1, 2}})},
        {"a literal past the segment's end", RleFrame({{0x7F, 1, 2}})},
        {"a run without its byte", RleFrame({{0x01, 1, 2, 0xFE}})},
        {"a count of segments past the header", RleFrame({{0x00, 1}}, 16)},
    };
    // A literal of 4 fills the plane exactly, so only the offset moved to 1000 is wrong, and its
    // exact message is checked.
    Bytes offsetOutside = RleFrame({{0x03, 1, 2, 3, 4}});
    Put32(offsetOutside, 4, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output is prefilled, but only the result and a non-empty message are checked.
        Bytes out(4, 0xEE);
        std::string failure;
        EXPECT_FALSE(dcm::codecs::RleDecoder().Decode(c.frame, Grey(2, 2, 8, 8), out, failure));
        EXPECT_FALSE(failure.empty());
    }
    Bytes out(4);
    std::string failure;
    EXPECT_FALSE(dcm::codecs::RleDecoder().Decode(offsetOutside, Grey(2, 2, 8, 8), out, failure));
    EXPECT_EQ(failure, "RLE: segment offsets outside the frame");
}

// A grey JPEG (baseline, 8 bits) of a flat picture: it decodes to the same value.
Bytes FlatJpeg(int width, int height, std::uint8_t value) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer and sets size when compression finishes; the bytes are
    // copied out and the buffer is released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // A constant picture has no AC energy and quality 100 quantizes by 1, so the decoded samples
    // come back exactly as value.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width), value);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

// The position of the first byte after the marker's two bytes.
std::size_t MarkerAt(const Bytes& jpeg, std::uint8_t marker) {
    // Finds the first 0xFF followed by marker. A result of 0 means not found, since a real result
    // is at least 2.
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i + 2;
    return 0;
}

TEST(JpegDecoder, DecodesABaselineFrameIntoEightOrSixteenBitSamples) {
    // A 16 × 8 picture is 8 rows of 16 columns, which matches Grey(8, 16, …).
    const Bytes jpeg = FlatJpeg(16, 8, 77);
    std::string failure;
    Bytes bytes(16 * 8);
    ASSERT_TRUE(dcm::codecs::JpegDecoder().Decode(jpeg, Grey(8, 16, 8, 8), bytes, failure)) << failure;
    EXPECT_EQ(bytes, Bytes(16 * 8, 77));
    Bytes words(2 * 16 * 8);
    // With 16 bits allocated, each sample is widened to a word of the same value, so the output is
    // twice as large.
    ASSERT_TRUE(dcm::codecs::JpegDecoder().Decode(jpeg, Grey(8, 16, 16, 8), words, failure)) << failure;
    EXPECT_EQ(Words(words), std::vector<std::uint16_t>(16 * 8, 77));
}

// libjpeg ends the process on a fatal error unless its error manager jumps back: a
// bogus Huffman table must come back as a failure.
TEST(JpegDecoder, ALibraryFatalErrorComesBackAsAFailure) {
    Bytes jpeg = FlatJpeg(16, 8, 77);
    // dht points at the segment length. After its 2 bytes and the class/identifier byte come the
    // 16 code-length counts.
    const std::size_t dht = MarkerAt(jpeg, 0xC4);
    ASSERT_GT(dht, 0u);
    // Setting all 16 counts to 255 claims 4080 codes.
    for (std::size_t i = dht + 3; i < dht + 3 + 16; ++i)
        jpeg[i] = 0xFF; // code counts far beyond 256 symbols
    Bytes out(16 * 8);
    std::string failure;
    EXPECT_FALSE(dcm::codecs::JpegDecoder().Decode(jpeg, Grey(8, 16, 8, 8), out, failure));
    EXPECT_FALSE(failure.empty());
}

TEST(Decoders, RefuseACodestreamOfAnotherImageOrGarbage) {
    const Bytes jpeg = FlatJpeg(16, 8, 77);
    const Bytes garbage = {0xFF, 0xD8, 0xFF, 0x4F, 0x12, 0x34, 0x56,
                           0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x00, 0x00};
    const Bytes j2kHeaderOnly = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
    const Bytes jp2Signature = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0, 0};
    const struct {
        const char* name;
        const CFrameDecoder& decoder;
        Bytes frame;
        CFrameInfo info;
    } cases[] = {
        {"JPEG of other rows", dcm::codecs::JpegDecoder(), jpeg, Grey(9, 16, 8, 8)},
        {"JPEG of three samples", dcm::codecs::JpegDecoder(), jpeg,
         [] {
             // The same JPEG, but the frame claims three samples per pixel while the codestream
             // has one component.
             auto i = Grey(8, 16, 8, 8);
             i.samplesPerPixel = 3;
             return i;
         }()},
        {"JPEG cut after its header", dcm::codecs::JpegDecoder(), Bytes(jpeg.begin(), jpeg.begin() + 20),
         Grey(8, 16, 8, 8)},
        {"JPEG garbage", dcm::codecs::JpegDecoder(), garbage, Grey(8, 16, 8, 8)},
        {"JPEG-LS garbage", dcm::codecs::JpegLsDecoder(), garbage, Grey(8, 16, 8, 8)},
        {"JPEG-LS given a JPEG", dcm::codecs::JpegLsDecoder(), jpeg, Grey(8, 16, 8, 8)},
        {"JPEG 2000 garbage", dcm::codecs::Jpeg2000Decoder(), garbage, Grey(8, 16, 8, 8)},
        {"JPEG 2000 header cut", dcm::codecs::Jpeg2000Decoder(), j2kHeaderOnly, Grey(8, 16, 8, 8)},
        {"JP2 signature alone", dcm::codecs::Jpeg2000Decoder(), jp2Signature, Grey(8, 16, 8, 8)},
        {"empty frame", dcm::codecs::Jpeg2000Decoder(), Bytes{}, Grey(8, 16, 8, 8)},
        {"32 bits allocated", dcm::codecs::JpegDecoder(), jpeg, Grey(8, 16, 32, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output is sized by FrameSize, so each failure comes from the frame and not from a
        // short buffer.
        Bytes out(c.info.FrameSize());
        std::string failure;
        EXPECT_FALSE(c.decoder.Decode(c.frame, c.info, out, failure));
        EXPECT_FALSE(failure.empty());
    }
}

TEST(Decoders, AreChosenByTransferSyntax) {
    // Decoders are single instances compared by address. A syntax with no decoder, compressed or
    // not, gives nullptr.
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.4.70"), &dcm::codecs::JpegDecoder());
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.4.51"), &dcm::codecs::JpegDecoder());
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.4.81"), &dcm::codecs::JpegLsDecoder());
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.4.203"), &dcm::codecs::Jpeg2000Decoder());
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.5"), &dcm::codecs::RleDecoder());
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.1"), nullptr);
    EXPECT_EQ(dcm::codecs::FrameDecoderFor("1.2.840.10008.1.2.4.100"), nullptr);
}

// Whether a shared object whose file name holds `part` is in the process.
bool Mapped(std::string_view part) {
    // dl_iterate_phdr passes each loaded object to the callback with data pointing at search.
    // Returning 0 keeps it walking through all of them.
    struct Search {
        std::string_view part;
        bool found = false;
    } search{part};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // dlpi_name is checked for null before matching, and the main program's name may be
            // empty.
            if (info->dlpi_name && std::string_view(info->dlpi_name).find(s->part) != std::string_view::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// A program pays for the codec libraries only once it meets a compressed frame: in a
// fresh process, none is loaded at the start or by an RLE frame, all are by a JPEG one.
int LoadOrderFailures() {
    // These are substrings of file names, so suffixes after them in the names still match.
    const char* libraries[] = {"libpixra_frame_codecs", "libdcmjpeg", "libcharls", "libopenjp2"};
    const auto anyMapped = [&] { return std::any_of(std::begin(libraries), std::end(libraries), Mapped); };
    const auto allMapped = [&] { return std::all_of(std::begin(libraries), std::end(libraries), Mapped); };
    const bool atStart = anyMapped();
    std::string failure;
    Bytes out(2);
    // A single 2-byte literal fills the 1 × 2 output, which needs no codec library.
    const bool rle = dcm::codecs::RleDecoder().Decode(RleFrame({{0x01, 1, 2}}), Grey(1, 2, 8, 8), out, failure);
    const bool afterRle = anyMapped();
    Bytes bytes(16 * 8);
    const bool jpeg = dcm::codecs::JpegDecoder().Decode(FlatJpeg(16, 8, 77), Grey(8, 16, 8, 8), bytes, failure);
    const bool afterJpeg = allMapped();
    // The states go to stderr because only the exit code reaches the parent test.
    std::fprintf(stderr, "loaded at the start %d, after RLE %d, after JPEG %d; %s\n", atStart, afterRle, afterJpeg,
                 failure.c_str());
    // Returns 0 only when nothing is loaded at the start or after RLE, both decodes succeed with
    // the right samples, and every library is loaded after JPEG.
    return !atStart && rle && !afterRle && jpeg && bytes == Bytes(16 * 8, 77) && afterJpeg ? 0 : 1;
}

TEST(DecoderModuleDeathTest, LoadsTheCodecLibrariesWithTheFirstJpegFrame) {
    // The threadsafe style re-runs the test binary for this test alone. Libraries loaded by
    // earlier tests therefore do not count, and the child exits with LoadOrderFailures' result.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(LoadOrderFailures()), testing::ExitedWithCode(0), "");
}

} // namespace
