// Encapsulated pixel data: the item sequence, the frames cut from its fragments, and
// compressed or deflated files read whole.

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomImage.h"
#include "dcm/CEncapsulatedPixelData.h"
#include "dcm/Inflate.h"
#include "dcm/dictionary.h"
#include "dcm/stream.h"
#include "dcm/tags.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::Syntax;
using Bytes = std::vector<std::uint8_t>;

// Appends v little endian, low byte first; 12 becomes 0C 00 00 00.
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An item (FFFE,E000) with its value; `length` overrides the value's length.
Bytes Item(const Bytes& value, std::optional<std::uint32_t> length = std::nullopt) {
    // The item tag in little-endian byte order, group FFFE then element E000. value_or uses the
    // value's own size unless an override is given, which is how items with too long or undefined
    // lengths are built.
    Bytes b = {0xFE, 0xFF, 0x00, 0xE0};
    Put32(b, length.value_or(static_cast<std::uint32_t>(value.size())));
    b.insert(b.end(), value.begin(), value.end());
    return b;
}
// The basic offset table is the first item, four bytes per offset. An empty list gives an item
// with just its 8-byte header.
Bytes OffsetTable(const std::vector<std::uint32_t>& offsets) {
    Bytes value;
    for (auto o : offsets)
        Put32(value, o);
    return Item(value);
}
// The sequence delimitation item (FFFE,E0DD) with length 0 that ends the fragment list.
const Bytes kDelimiter = {0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Returns the library exception's message, or "" when the call returns normally. Exceptions of
// other types propagate to gtest.
std::string MessageOf(auto&& call) {
    try {
        call();
    } catch (const dcm::CDicomException& e) {
        return e.Message();
    }
    return "";
}

// Three fragments: items at 0, 12 and 24 (counted from the first fragment item).
const Bytes kF0 = {1, 2, 3, 4}, kF1 = {5, 6, 7, 8}, kF2 = {9, 10, 11, 12, 13, 14};

// The frames as the bytes each one is made of.
std::vector<Bytes> FrameContents(const Bytes& all, const std::vector<dcm::CFrameRanges>& frames) {
    // FrameBytes returns bytes either inside `all` or gathered into `scratch` for a joined frame.
    // Each frame gets a fresh scratch, and the bytes are copied while it is still alive.
    std::vector<Bytes> contents;
    for (const auto& frame : frames) {
        Bytes scratch;
        const auto bytes = dcm::FrameBytes(all, frame, scratch);
        contents.emplace_back(bytes.begin(), bytes.end());
    }
    return contents;
}

// Two bytes precede the items, and parsing starts at offset 2. The first fragment's value begins
// at 2 + 16 + 8 = 26: the offset table item is an 8-byte header plus two 4-byte offsets, then
// comes the fragment's own 8-byte header.
TEST(EncapsulatedItems, ReadsTheOffsetTableAndTheFragmentsUpToTheDelimiter) {
    const Bytes all =
        Join({{0xAA, 0xBB}, OffsetTable({0, 12}), Item(kF0), Item(kF1), Item(kF2), kDelimiter, {0xCC}});
    const auto items = dcm::ParseEncapsulatedItems(all, 2);
    EXPECT_EQ(items.basicOffsets, (std::vector<std::uint32_t>{0, 12}));
    // Positions count from the first fragment item. Each 4-byte fragment item takes 12 bytes, so
    // the items sit at 0, 12 and 24. `end` lands just past the delimiter, one byte short of the
    // trailing 0xCC.
    EXPECT_EQ(items.itemPositions, (std::vector<std::uint64_t>{0, 12, 24}));
    ASSERT_EQ(items.fragments.size(), 3u);
    EXPECT_EQ(items.fragments[0], (dcm::CByteRange{2 + 16 + 8, 4}));
    EXPECT_EQ(items.fragments[2].length, 6u);
    EXPECT_EQ(items.end, all.size() - 1);
}

// Lengths of 100 and 0xFFFFFFFF both run past the data, and a missing delimiter runs off the end;
// all three report "EOF". A 3-byte table is not whole 4-byte entries. A data element among the
// items is refused.
TEST(EncapsulatedItems, RefusesDamage) {
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"fragment past the end", Join({Item({}), Item(kF0, 100), kDelimiter}), "EOF"},
        {"undefined item length", Join({Item({}), Item(kF0, 0xFFFFFFFF), kDelimiter}), "EOF"},
        {"no delimiter", Join({Item({}), Item(kF0)}), "EOF"},
        {"offset table of 4-byte entries", Join({Item({0, 0, 0}), Item(kF0), kDelimiter}),
         "invalid offset table in encapsulated pixel data"},
        {"a tag other than an item",
         Join({Item({}), {0x08, 0x00, 0x60, 0x00, 2, 0, 0, 0, 'M', 'R'}, kDelimiter}),
         "unexpected tag in encapsulated pixel data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf([&] { dcm::ParseEncapsulatedItems(c.bytes, 0); }), c.message);
    }
}

// Odd length 5 is kept as is, with no pad added, so the second item starts 8 + 5 = 13 bytes after
// the first fragment item.
TEST(EncapsulatedItems, KeepsAFragmentOfOddLength) {
    const Bytes all = Join({Item({}), Item({0xFF, 0xD8, 0xFF, 0xD9, 0x00}), Item(kF0), kDelimiter});
    const auto items = dcm::ParseEncapsulatedItems(all, 0);
    ASSERT_EQ(items.fragments.size(), 2u);
    EXPECT_EQ(items.fragments[0].length, 5u);
    EXPECT_EQ(items.itemPositions[1], 13u);
}

// extendedOffsets and extendedLengths model the extended offset table and its lengths. frameCount
// is how many frames SplitFrames must produce.
struct SplitCase {
    const char* name;
    std::vector<std::uint32_t> basicTable;
    std::vector<Bytes> fragments;
    std::vector<std::uint64_t> extendedOffsets, extendedLengths;
    std::size_t frameCount;
    std::vector<Bytes> frames; // expected; empty when `message` is thrown
    const char* message = "";
};

// Extended offsets count from the first fragment item like itemPositions, and the lengths count
// frame bytes only. So length 10 at offset 12 covers kF1's 4 bytes and kF2's 6, skipping kF2's
// item header, and {4, 2} ends frame 1 inside kF1 as {5, 6}.
TEST(SplitFrames, FollowsTheRulesInOrder) {
    // A fragment starting FF D8 (JPEG start of image) or FF 4F (JPEG 2000 start of codestream)
    // opens a new frame. Other fragments join the frame before them, e.g. jpegStart, middle,
    // jpegEnd forms one frame.
    const Bytes jpegStart = {0xFF, 0xD8, 0x01}, jpegEnd = {0x02, 0xFF, 0xD9},
                jpegPadded = {0xFF, 0xD8, 0xFF, 0xD9, 0x00};
    const Bytes j2kWhole = {0xFF, 0x4F, 0x03, 0xFF, 0xD9}, j2kStart = {0xFF, 0x4F, 0x04},
                middle = {0x05, 0x06};
    // Basic tables fail when they point past the fragments (100), between item starts (5),
    // backwards (12 then 0), or hold two entries for three frames. An extended length of 11 at
    // offset 12 asks for more than the 10 bytes there.
    const SplitCase cases[] = {
        {"extended table first", {0, 12}, {kF0, kF1, kF2}, {0, 12}, {4, 10}, 2, {kF0, Join({kF1, kF2})}},
        {"extended table length inside a fragment", {}, {kF0, kF1, kF2}, {0, 12}, {4, 2}, 2, {kF0, {5, 6}}},
        {"basic table", {0, 12}, {kF0, kF1, kF2}, {}, {}, 2, {kF0, Join({kF1, kF2})}},
        {"one frame takes every fragment", {}, {kF0, kF1, kF2}, {}, {}, 1, {Join({kF0, kF1, kF2})}},
        {"a fragment per frame", {}, {kF0, kF1, kF2}, {}, {}, 3, {kF0, kF1, kF2}},
        {"JPEG markers, a pad byte after the end",
         {},
         {jpegStart, jpegEnd, jpegPadded, jpegStart, middle, jpegEnd},
         {},
         {},
         3,
         {Join({jpegStart, jpegEnd}), jpegPadded, Join({jpegStart, middle, jpegEnd})}},
        {"JPEG 2000 markers",
         {},
         {j2kStart, middle, j2kWhole, j2kStart},
         {},
         {},
         3,
         {Join({j2kStart, middle}), j2kWhole, j2kStart}},
        {"basic table pointing outside",
         {0, 100},
         {kF0, kF1, kF2},
         {},
         {},
         2,
         {},
         "invalid offset table in encapsulated pixel data"},
        {"basic table pointing between items",
         {0, 5},
         {kF0, kF1, kF2},
         {},
         {},
         2,
         {},
         "invalid offset table in encapsulated pixel data"},
        {"basic table going backwards",
         {12, 0},
         {kF0, kF1, kF2},
         {},
         {},
         2,
         {},
         "invalid offset table in encapsulated pixel data"},
        {"basic table of another frame count",
         {0, 12},
         {kF0, kF1, kF2},
         {},
         {},
         3,
         {},
         "invalid offset table in encapsulated pixel data"},
        {"extended table longer than the fragments",
         {},
         {kF0, kF1, kF2},
         {0, 12},
         {4, 11},
         2,
         {},
         "invalid offset table in encapsulated pixel data"},
        {"extended lengths missing",
         {},
         {kF0, kF1, kF2},
         {0, 12},
         {},
         2,
         {},
         "invalid offset table in encapsulated pixel data"},
        {"fewer fragments than frames",
         {},
         {kF0, kF1},
         {},
         {},
         3,
         {},
         "frames not found in encapsulated pixel data"},
        {"markers making too few frames",
         {},
         {jpegStart, middle, jpegEnd},
         {},
         {},
         2,
         {},
         "frames not found in encapsulated pixel data"},
        {"no fragments", {}, {}, {}, {}, 1, {}, "frames not found in encapsulated pixel data"},
    };
    // Each case rebuilds its bytes: its own basic table (empty when none), the fragments, then the
    // delimiter. The parse itself must succeed even for cases where SplitFrames is expected to
    // throw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes all = OffsetTable(c.basicTable);
        for (const auto& f : c.fragments) {
            const auto item = Item(f);
            all.insert(all.end(), item.begin(), item.end());
        }
        all.insert(all.end(), kDelimiter.begin(), kDelimiter.end());
        const auto items = dcm::ParseEncapsulatedItems(all, 0);
        // `message` defaults to "", so *c.message is false exactly for the rows that expect
        // frames.
        if (*c.message) {
            EXPECT_EQ(MessageOf([&] {
                          dcm::SplitFrames(all, items, c.extendedOffsets, c.extendedLengths, c.frameCount);
                      }),
                      c.message);
            continue;
        }
        const auto frames = dcm::SplitFrames(all, items, c.extendedOffsets, c.extendedLengths, c.frameCount);
        EXPECT_EQ(FrameContents(all, frames), c.frames);
    }
}

// A small grey image whose pixel data is the given items, in the given syntax.
CDataSetBuilder CompressedImage(const Bytes& items, int frames = 1) {
    // The frame count is written only when it is above one. The pixel data goes in raw as OB with
    // undefined length 0xFFFFFFFF, so `items` must carry its own offset table and delimiter.
    CDataSetBuilder ds;
    ds.US(0x00280002, {1}).Text(0x00280004, "CS", "MONOCHROME2");
    if (frames > 1)
        ds.Text(0x00280008, "IS", std::to_string(frames));
    ds.US(0x00280010, {2}).US(0x00280011, {2}).US(0x00280100, {8}).US(0x00280101, {8}).US(0x00280102, {7});
    ds.US(0x00280103, {0}).Raw(0x7FE00010, "OB", items, 0xFFFFFFFF);
    return ds;
}

// Three fragments for three frames with an empty basic table, so frame 2 is kF2 alone. It is
// returned as a view inside the stored pixel bytes, which the pointer range checks confirm, and
// scratch stays empty.
TEST(EncapsulatedFile, FramesAreViewsOfTheFileUntilJoined) {
    const Bytes items = Join({OffsetTable({}), Item(kF0), Item(kF1), Item(kF2), kDelimiter});
    authoring::FileOptions options;
    options.transferSyntaxUid = "1.2.840.10008.1.2.5";
    const auto file = authoring::WriteDicomFile(CompressedImage(items, 3), Syntax::ExplicitLittle, options);
    dcm::CDicomImage image;
    std::string failure;
    ASSERT_TRUE(image.LoadBuffer(file, dcm::BuiltinDictionary(), &failure)) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(image.GetRows(), 2);
    const auto* pixels = image.GetEncapsulatedPixelData();
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(image.GetFrames().size(), 3u);
    Bytes scratch;
    const auto frame = image.GetFrameBytes(2, scratch);
    EXPECT_EQ(Bytes(frame.begin(), frame.end()), kF2);
    EXPECT_TRUE(scratch.empty());
    EXPECT_GE(frame.data(), pixels->Bytes().data());
    EXPECT_LE(frame.data() + frame.size(), pixels->Bytes().data() + pixels->Bytes().size());
    // Index 3 is one past the three frames and throws the same message as a failed split.
    EXPECT_EQ(MessageOf([&] { image.GetFrameBytes(3, scratch); }),
              "frames not found in encapsulated pixel data");
}

// Both OV values are 8-byte little-endian integers. Offsets {0, 12} with lengths {4, 10} make
// frame 1 span kF1 and kF2. Sort puts the added elements in tag order before the file is written.
TEST(EncapsulatedFile, ReadsTheExtendedOffsetTable) {
    const Bytes items = Join({OffsetTable({}), Item(kF0), Item(kF1), Item(kF2), kDelimiter});
    auto ds = CompressedImage(items, 2);
    Bytes offsets, lengths;
    for (std::uint64_t v : {0, 12})
        for (int i = 0; i < 8; ++i)
            offsets.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    for (std::uint64_t v : {4, 10})
        for (int i = 0; i < 8; ++i)
            lengths.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    ds.Raw(dcm::tags::ExtendedOffsetTable, "OV", offsets)
        .Raw(dcm::tags::ExtendedOffsetTableLengths, "OV", lengths);
    ds.Sort();
    authoring::FileOptions options;
    options.transferSyntaxUid = "1.2.840.10008.1.2.4.201";
    dcm::CDicomImage image;
    std::string failure;
    ASSERT_TRUE(image.LoadBuffer(authoring::WriteDicomFile(ds, Syntax::ExplicitLittle, options),
                                 dcm::BuiltinDictionary(), &failure))
        << failure;
    Bytes scratch;
    const auto second = image.GetFrameBytes(1, scratch);
    EXPECT_EQ(Bytes(second.begin(), second.end()), Join({kF1, kF2}));
}

// An item length of 400 runs past the data. LoadBuffer still returns true, but reports "EOF"
// through `failure` and keeps no encapsulated pixel data.
TEST(EncapsulatedFile, ADamagedItemSequenceFailsTheRead) {
    const Bytes items = Join({OffsetTable({}), Item(kF0, 400), kDelimiter});
    authoring::FileOptions options;
    options.transferSyntaxUid = "1.2.840.10008.1.2.4.70";
    dcm::CDicomImage image;
    std::string failure;
    EXPECT_TRUE(
        image.LoadBuffer(authoring::WriteDicomFile(CompressedImage(items), Syntax::ExplicitLittle, options),
                         dcm::BuiltinDictionary(), &failure));
    EXPECT_EQ(failure, "EOF");
    EXPECT_EQ(image.GetEncapsulatedPixelData(), nullptr);
}

// Compresses in one Z_FINISH call into a buffer of deflateBound size, which is large enough for
// that call to finish. Negative windowBits gives raw deflate; positive adds the zlib header and
// checksum.
Bytes Deflate(const Bytes& plain, int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, plain.size()));
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(DeflatedFile, IsInflatedBeforeItIsRead) {
    CDataSetBuilder ds;
    ds.Text(0x00100010, "PN", "DOE^JANE")
        .US(0x00280010, {3})
        .OW(0x7FE00010, std::vector<std::uint16_t>{7, 8, 9});
    authoring::FileOptions options;
    options.transferSyntaxUid = "1.2.840.10008.1.2.1.99";
    const auto plain = authoring::WriteDicomFile(ds, Syntax::ExplicitLittle, options);
    const auto metaOnly = authoring::WriteDicomFile(CDataSetBuilder{}, Syntax::ExplicitLittle, options);
    // The body is everything past the length of a file written with an empty data set, taking that
    // length as the size of the meta part.
    const Bytes body(plain.begin() + static_cast<std::ptrdiff_t>(metaOnly.size()), plain.end());
    // Both raw deflate and the zlib-wrapped form must load to the same rows, name and pixel words.
    for (const int windowBits : {-MAX_WBITS, MAX_WBITS}) {
        SCOPED_TRACE(windowBits);
        Bytes file(metaOnly);
        const auto deflated = Deflate(body, windowBits);
        file.insert(file.end(), deflated.begin(), deflated.end());
        dcm::CDicomImage image;
        std::string failure;
        ASSERT_TRUE(image.LoadBuffer(file, dcm::BuiltinDictionary(), &failure)) << failure;
        EXPECT_EQ(failure, "");
        EXPECT_EQ(image.GetRows(), 3);
        EXPECT_EQ(image.GetPatientName(), "DOE^JANE");
        const auto words = image.GetPixelData();
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(std::vector<std::uint16_t>(words->begin(), words->end()),
                  (std::vector<std::uint16_t>{7, 8, 9}));
    }
    // Four 0xFF bytes are not a valid deflate stream. LoadBuffer returns true but sets `failure`
    // to "invalid deflated data set".
    Bytes damaged(metaOnly);
    damaged.insert(damaged.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    dcm::CDicomImage image;
    std::string failure;
    EXPECT_TRUE(image.LoadBuffer(damaged, dcm::BuiltinDictionary(), &failure));
    EXPECT_EQ(failure, "invalid deflated data set");
}

// 100000 zero bytes compress to very little, so the bound applies to the inflated size. A bound of
// 4096 throws, while a bound equal to the plain size gives exactly that many bytes.
TEST(DeflatedFile, InflatingStopsAtTheBound) {
    const Bytes zeros(100000, 0);
    const auto deflated = Deflate(zeros, -MAX_WBITS);
    EXPECT_EQ(MessageOf([&] { dcm::InflateDataSet(deflated, 4096); }), "deflated data set too large");
    EXPECT_EQ(dcm::InflateDataSet(deflated, zeros.size())->Size(), zeros.size());
}

} // namespace
