/*
 * These tests cover three things: decoding a private attribute block into a set of names and
 * Variants, the Variant byte accessors and text conversion, and the Windows-1252, UTF-8 and UTF-16
 * conversions. Blocks are built with CPrivateBlockWriter. Its raw-append and set-count calls let a
 * test place hand-made or malformed variant bytes between valid pairs. The decoder rule checked
 * throughout is that every pair before the first bad one is kept and decoding stops there. A
 * marker pair written after a raw variant decodes only if the decoder consumed exactly that
 * variant's bytes. One block is also spelled out byte by byte, which pins the stored layout for
 * both writer and decoder.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "authoring/CPrivateBlockWriter.h"
#include "dcm/PrivateAttributes.h"
#include "dcm/TextCodec.h"
#include "dcm/Variant.h"

namespace dcm {
namespace {

using authoring::CPrivateBlockWriter;
using Bytes = std::vector<std::uint8_t>;

// Decodes into a new empty set, so the result never holds entries left over from an earlier call.
PrivateAttributeSet Decode(const Bytes& block) {
    PrivateAttributeSet set;
    DecodePrivateAttributes(block, set);
    return set;
}

// Joins the parts in order into one byte vector.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Little-endian, low byte first: 0x1234 gives {0x34, 0x12}.
Bytes U16(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}
// Little-endian 32-bit: 7 gives {7, 0, 0, 0}.
Bytes U32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
Bytes ClassId(const std::array<std::uint8_t, 16>& id) {
    return Bytes(id.begin(), id.end());
}

// A block of one pair whose variant is given as raw bytes, then a marker pair
// "next" (I4 7) that decodes only when the raw variant took exactly its bytes.
Bytes BlockWithRawVariant(const Bytes& variant) {
    // The name "v" is appended raw, so the variant bytes follow it directly. SetCount(2) gives the
    // pair count that covers both the raw pair and "next".
    return CPrivateBlockWriter()
        .AppendRaw(CPrivateBlockWriter::EncodeString(std::string_view("v")))
        .AppendRaw(variant)
        .Add("next", Variant::Int32(7))
        .SetCount(2)
        .Finish();
}

// ASSERT stops the test before at() would throw when the marker pair is missing.
void ExpectMarkerDecoded(const PrivateAttributeSet& set) {
    ASSERT_TRUE(set.contains("next"));
    EXPECT_EQ(set.at("next"), Variant::Int32(7));
}

// ---- the format, byte for byte

// One pair "ImgMode" = I4 2, written out by hand.
const Bytes kImgModeBlock = Concat({
    {0x39, 0x33, 0xFE, 0xA9, 0x73, 0x7D, 0xD4, 0x11,          // {A9FE3339-7D73-11D4-
     0x8D, 0xB4, 0x00, 0x60, 0x97, 0xE3, 0xF6, 0x5E},         //  8DB4-006097E3F65E}
    {0x90, 0xAB, 0x12, 0xFE},                                 // magic
    {0x01, 0x00, 0x00, 0x00},                                 // one pair
    {0x10, 0x00, 0x00, 0x00},                                 // name: 16 bytes
    {'I', 0, 'm', 0, 'g', 0, 'M', 0, 'o', 0, 'd', 0, 'e', 0}, // "ImgMode" in UTF-16LE
    {0x00, 0x00},                                             // terminator
    {0x03, 0x00},                                             // VT_I4
    {0x02, 0x00, 0x00, 0x00},                                 // 2
    {0x90, 0xAB, 0x12, 0xFE},                                 // closing magic
});

TEST(PrivateBlockFormat, WriterProducesTheStoredLayout) {
    // The writer must give back exactly the hand-written bytes.
    EXPECT_EQ(CPrivateBlockWriter().Add("ImgMode", Variant::Int32(2)).Finish(), kImgModeBlock);
}

TEST(PrivateBlockFormat, DecoderReadsTheStoredLayout) {
    const PrivateAttributeSet set = Decode(kImgModeBlock);
    ASSERT_EQ(set.size(), 1u);
    // The type is kept as stored, and the value is read from the first four data bytes.
    EXPECT_EQ(set.at("ImgMode").type, VT_I4);
    EXPECT_EQ(set.at("ImgMode").DataInt32(), 2);
}

// ---- whole blocks

TEST(DecodePrivateAttributes, ReadsATypicalScannerBlock) {
    // A block mixing text, integer, double, boolean and 16-bit values, all of which must decode.
    const Bytes block = CPrivateBlockWriter()
                            .Add("Zoom", Variant::String("1.5;0;0;0"))
                            .Add("ImgMode", Variant::Int32(2))
                            .Add("QualityFactor", Variant::Double(0.875))
                            .Add("Window_Inversion", Variant::Bool(true))
                            .Add("Image_Progr", Variant::Int16(-3))
                            .Add("Patient_Vet_Name", Variant::String("Fido"))
                            .Finish();
    const PrivateAttributeSet set = Decode(block);
    ASSERT_EQ(set.size(), 6u);
    EXPECT_EQ(set.at("Zoom").type, VT_BSTR);
    EXPECT_EQ(set.at("Zoom").text, "1.5;0;0;0");
    EXPECT_EQ(set.at("ImgMode").DataInt32(), 2);
    EXPECT_EQ(set.at("QualityFactor").DataDouble(), 0.875);
    EXPECT_EQ(set.at("Window_Inversion").type, VT_BOOL);
    // Boolean true is stored with all bits set, so its 16-bit read gives -1.
    EXPECT_EQ(set.at("Window_Inversion").DataInt16(), -1);
    EXPECT_EQ(set.at("Image_Progr").DataInt16(), -3);
    EXPECT_EQ(set.at("Patient_Vet_Name"), Variant::String("Fido"));
}

// The set is cleared once the class id is read and recognised, even when the magic is wrong or the
// block ends right after the id. A foreign id, or fewer than 16 bytes, leaves the set as it was. A
// valid block with count 0 gives an empty set.
TEST(DecodePrivateAttributes, EmptiesTheSetUnlessTheClassIdIsForeign) {
    const PrivateAttributeSet stale = {{"old", Variant::Int32(1)}};
    const struct {
        const char* label;
        Bytes block;
        std::size_t expectedSize;
    } kCases[] = {
        {"count 0 and both magics", CPrivateBlockWriter().Finish(), 0},
        {"wrong first magic", CPrivateBlockWriter().SetMagic(0xFE12AB91).Add("a", Variant::Int32(1)).Finish(),
         0},
        {"cut after the class id", Bytes(kImgModeBlock.begin(), kImgModeBlock.begin() + 16), 0},
        {"foreign class id", CPrivateBlockWriter().SetClassId({1}).Add("a", Variant::Int32(1)).Finish(), 1},
        {"shorter than a class id", Bytes(kImgModeBlock.begin(), kImgModeBlock.begin() + 15), 1},
        {"no bytes", Bytes(), 1},
    };
    for (const auto& c : kCases) {
        PrivateAttributeSet set = stale;
        DecodePrivateAttributes(c.block, set);
        EXPECT_EQ(set.size(), c.expectedSize) << c.label;
        // An expected size of 1 means the decoder left the set alone, so it must still equal the
        // stale one.
        if (c.expectedSize == 1) {
            EXPECT_EQ(set, stale) << c.label;
        }
    }
}

// A repeated name does not add a pair: the later value replaces the earlier one.
TEST(DecodePrivateAttributes, KeepsTheSecondValueOfARepeatedName) {
    const PrivateAttributeSet set = Decode(
        CPrivateBlockWriter().Add("ImgMode", Variant::Int32(1)).Add("ImgMode", Variant::Int32(2)).Finish());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.at("ImgMode").DataInt32(), 2);
}

TEST(DecodePrivateAttributes, ANullNameBecomesTheEmptyName) {
    // A pair written with a null name is stored under the empty string.
    const PrivateAttributeSet set = Decode(CPrivateBlockWriter().AddWithNullName(Variant::Int32(5)).Finish());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.at("").DataInt32(), 5);
}

// Names are stored as UTF-16 and come back as UTF-8. A surrogate pair becomes one four-byte
// character, and a lone surrogate becomes U+FFFD.
TEST(DecodePrivateAttributes, ConvertsNamesToUtf8) {
    const struct {
        const char* label;
        std::u16string name;
        std::string expected;
    } kCases[] = {
        {"Latin-1 letters", u"Gr\u00f6\u00dfe", "Gr\u00f6\u00dfe"},
        {"euro sign", u"\u20AC", "\u20AC"},
        {"outside the code page", u"A\u0100B", "A\u0100B"},
        {"a surrogate pair is one character", u"x\U0001F600y", "x\U0001F600y"},
        {"a lone surrogate", u"x\xD800y", "x\uFFFDy"},
    };
    for (const auto& c : kCases) {
        const PrivateAttributeSet set = Decode(CPrivateBlockWriter().Add(c.name, Variant::Int32(1)).Finish());
        ASSERT_EQ(set.size(), 1u) << c.label;
        EXPECT_EQ(set.begin()->first, c.expected) << c.label;
    }
}

TEST(DecodePrivateAttributes, ACountBeyondThePairsKeepsThePairsThatAreThere) {
    // The declared count of 1000 runs past the end. The decoder stops at the end and keeps the two
    // complete pairs.
    const PrivateAttributeSet set = Decode(CPrivateBlockWriter()
                                               .Add("a", Variant::Int32(1))
                                               .Add("b", Variant::Int32(2))
                                               .SetCount(1000)
                                               .Finish());
    EXPECT_EQ(set.size(), 2u);
}

// ---- strings

TEST(DecodePrivateAttributes, StopsAtAnInvalidStringAndKeepsThePairsBefore) {
    // Each bad length stops decoding at the third pair. The two earlier pairs stay, and "fourth"
    // after the bad string is never read.
    const struct {
        const char* label;
        std::uint32_t length;
    } kCases[] = {
        {"length 1", 1},
        {"one byte over the limit", kMaxStoredStringBytes + 1},
        {"largest length", 0xFFFFFFFF},
        {"longer than the block", 64},
    };
    for (const auto& c : kCases) {
        const Bytes block = CPrivateBlockWriter()
                                .Add("first", Variant::Int32(1))
                                .Add("second", Variant::Int32(2))
                                .AddBadString(c.length)
                                .Add("fourth", Variant::Int32(4))
                                .Finish();
        const PrivateAttributeSet set = Decode(block);
        EXPECT_EQ(set.size(), 2u) << c.label;
        EXPECT_TRUE(set.contains("second")) << c.label;
        EXPECT_FALSE(set.contains("fourth")) << c.label;
    }
}

TEST(DecodePrivateAttributes, ChecksTheStringTerminator) {
    // The length counts the two-byte terminator; kImgModeBlock uses 16 for seven characters. So
    // 'B' and 0 stand where the zero terminator belongs. Decoding stops and keeps only "first".
    const Bytes badTerminator = Concat({U32(4), {'A', 0, 'B', 0}, U16(VT_EMPTY)});
    const PrivateAttributeSet set = Decode(CPrivateBlockWriter()
                                               .Add("first", Variant::Int32(1))
                                               .AppendRaw(badTerminator)
                                               .Add("third", Variant::Int32(3))
                                               .SetCount(3)
                                               .Finish());
    EXPECT_EQ(set.size(), 1u);
}

TEST(DecodePrivateAttributes, AcceptsStringsUpToTheLengthLimit) {
    // This many code units plus the two-byte terminator stay within kMaxStoredStringBytes, the
    // largest length accepted.
    const std::u16string longest((kMaxStoredStringBytes - 2) / 2, u'x');
    const PrivateAttributeSet set =
        Decode(CPrivateBlockWriter().Add("long", Variant::WideString(longest)).Finish());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.at("long").wide.size(), longest.size());
}

TEST(DecodePrivateAttributes, DropsTheHalfCodeUnitOfAnOddLength) {
    // Length 5: three bytes of text (one unit and a stray byte), then the terminator.
    const PrivateAttributeSet set =
        Decode(BlockWithRawVariant(Concat({U16(VT_BSTR), U32(5), {'Q', 0, 'Z', 0, 0}})));
    ExpectMarkerDecoded(set);
    EXPECT_EQ(set.at("v").wide, u"Q");
}

// ---- scalar variants

TEST(DecodePrivateAttributes, ReadsEachScalarTypeWithItsSize) {
    // Each scalar type is followed by exactly its size in payload bytes. The distinct bytes 0xA0,
    // 0xA1 and so on show the data is kept raw and in order. The marker proves no more and no
    // fewer bytes were read.
    const struct {
        std::uint16_t type;
        std::size_t size;
    } kCases[] = {
        {VT_EMPTY, 0}, {VT_NULL, 0},  {VT_I2, 2},  {VT_BOOL, 2}, {VT_UI2, 2},  {VT_I4, 4},
        {VT_R4, 4},    {VT_ERROR, 4}, {VT_UI4, 4}, {VT_INT, 4},  {VT_UINT, 4}, {VT_R8, 8},
        {VT_CY, 8},    {VT_DATE, 8},  {VT_I1, 1},  {VT_UI1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        Bytes payload;
        for (std::size_t i = 0; i < c.size; ++i)
            payload.push_back(static_cast<std::uint8_t>(0xA0 + i));
        const PrivateAttributeSet set = Decode(BlockWithRawVariant(Concat({U16(c.type), payload})));
        ExpectMarkerDecoded(set);
        ASSERT_TRUE(set.contains("v"));
        EXPECT_EQ(set.at("v").type, c.type);
        EXPECT_EQ(set.at("v").data, payload);
    }
}

// The VT_DISPATCH form is followed only by a 16-byte id. The VT_UNKNOWN form with the framed class
// id also carries a magic, a string and a closing magic. Both keep the 16-byte id as data.
TEST(DecodePrivateAttributes, ReadsObjectReferencesOfBothKinds) {
    const Bytes foreign = Concat({U16(VT_DISPATCH), Bytes(16, 0x42)});
    const Bytes framed =
        Concat({U16(VT_UNKNOWN), ClassId(kFramedObjectClassId), U32(kPrivateBlockMagic),
                CPrivateBlockWriter::EncodeString(std::string_view("state")), U32(kPrivateBlockMagic)});
    for (const Bytes& variant : {foreign, framed}) {
        const PrivateAttributeSet set = Decode(BlockWithRawVariant(variant));
        ExpectMarkerDecoded(set);
        ASSERT_TRUE(set.contains("v"));
        EXPECT_FALSE(set.at("v").IsAbsent());
        EXPECT_EQ(set.at("v").data.size(), 16u);
    }
    // A framed reference whose closing magic does not match stops decoding at "v", the first pair,
    // so the set is empty.
    const Bytes wrongClosingMagic =
        Concat({U16(VT_UNKNOWN), ClassId(kFramedObjectClassId), U32(kPrivateBlockMagic),
                CPrivateBlockWriter::EncodeNullString(), U32(0x12345678)});
    EXPECT_TRUE(Decode(BlockWithRawVariant(wrongClosingMagic)).empty());
}

// Builds the expected VT_DECIMAL directly, holding its normalised text.
Variant Decimal(std::string text) {
    Variant value;
    value.type = VT_DECIMAL;
    value.text = std::move(text);
    return value;
}

// A variant may carry its value as text, which is converted to the declared type. When conversion
// fails, decoding stops at "v", the first pair, so the set is empty.
TEST(DecodePrivateAttributes, ConvertsTextOfOtherTypesToTheDeclaredType) {
    const struct {
        const char* label;
        std::uint16_t type;
        const char* text;
        std::optional<Variant> expected;
    } kCases[] = {
        {"string", VT_BSTR, "abc", Variant::String("abc")},
        {"signed 64-bit", VT_I8, "-42", Variant::Int64(-42)},
        {"largest signed 64-bit", VT_I8, "9223372036854775807",
         Variant::Int64(std::numeric_limits<std::int64_t>::max())},
        {"signed 64-bit overflow", VT_I8, "9223372036854775808", std::nullopt},
        {"unsigned 64-bit", VT_UI8, "18446744073709551615", Variant::Scalar(VT_UI8, Bytes(8, 0xFF))},
        {"negative unsigned", VT_UI8, "-1", std::nullopt},
        {"half rounds to even", VT_I8, "12.5", Variant::Int64(12)},
        {"odd half rounds up", VT_I8, " 13.5 ", Variant::Int64(14)},
        {"exponent", VT_I8, "25e-1", Variant::Int64(2)},
        {"not a number", VT_I8, "12a", std::nullopt},
        {"empty", VT_I8, "", std::nullopt},
        {"decimal", VT_DECIMAL, "-001.2500", Decimal("-1.25")},
        {"decimal rounds past 28 places", VT_DECIMAL, "0.12345678901234567890123456785",
         Decimal("0.1234567890123456789012345678")},
        {"decimal beyond 96 bits", VT_DECIMAL, "79228162514264337593543950336", std::nullopt},
        {"decimal of letters", VT_DECIMAL, "abc", std::nullopt},
        {"variant from text", VT_VARIANT, "1", std::nullopt},
        {"unknown type", 0x40, "1", std::nullopt},
    };
    for (const auto& c : kCases) {
        const Bytes variant =
            Concat({U16(c.type), CPrivateBlockWriter::EncodeString(std::string_view(c.text))});
        const PrivateAttributeSet set = Decode(BlockWithRawVariant(variant));
        if (!c.expected) {
            EXPECT_TRUE(set.empty()) << c.label;
            continue;
        }
        ExpectMarkerDecoded(set);
        ASSERT_TRUE(set.contains("v")) << c.label;
        EXPECT_EQ(set.at("v"), *c.expected) << c.label;
    }
}

// ---- arrays

Variant Doubles(std::initializer_list<double> values) {
    std::vector<Variant> elements;
    for (const double v : values)
        elements.push_back(Variant::Double(v));
    // Bounds are inclusive {lower, upper} pairs, so n values have an upper bound of n - 1.
    return Variant::Array(VT_R8, {{0, static_cast<std::int32_t>(values.size()) - 1}}, std::move(elements));
}

TEST(DecodePrivateAttributes, ReadsAnArrayOfDoublesWith24BytesOfData) {
    // The type word, then one dimension with lower bound 0 and upper bound 2: three doubles of 8
    // bytes are 24 bytes. ElementAt reads an element out of the packed data.
    const Bytes variant = Concat({U16(0x2005), U32(1), U32(0), U32(2), Bytes(24, 0)});
    const PrivateAttributeSet set = Decode(BlockWithRawVariant(variant));
    ExpectMarkerDecoded(set);
    ASSERT_TRUE(set.contains("v"));
    EXPECT_EQ(set.at("v").bounds, (std::vector<VariantBounds>{{0, 2}}));
    EXPECT_EQ(set.at("v").ElementCount(), 3u);
    EXPECT_EQ(set.at("v").data.size(), 24u); // packed as stored
    EXPECT_EQ(set.at("v").ElementAt(2), Variant::Double(0.0));
    EXPECT_EQ(Doubles({1.5, 2.5, 3.5}).ElementAt(1), Variant::Double(2.5));
}

// Each array kind must survive the trip from writer to decoder unchanged. Two dimensions of {1,2}
// and {-1,1} hold 2 × 3 = 6 elements. An upper bound one below the lower, as in {5,4}, is a valid
// empty dimension.
TEST(DecodePrivateAttributes, ReadsArraysOfEveryKindOfElement) {
    const std::array<std::uint8_t, 16> foreign = {9, 9, 9};
    const struct {
        const char* label;
        Variant value;
    } kCases[] = {
        {"two dimensions of 16-bit integers",
         Variant::Array(VT_I2, {{1, 2}, {-1, 1}},
                        {Variant::Int16(1), Variant::Int16(2), Variant::Int16(3), Variant::Int16(4),
                         Variant::Int16(5), Variant::Int16(6)})},
        {"empty dimension", Variant::Array(VT_I4, {{5, 4}}, {})},
        {"bytes", Variant::Array(VT_UI1, {{0, 2}},
                                 {Variant::Scalar(VT_UI1, {1}), Variant::Scalar(VT_UI1, {2}),
                                  Variant::Scalar(VT_UI1, {255})})},
        {"strings", Variant::Array(VT_BSTR, {{0, 1}}, {Variant::String("a"), Variant::String("")})},
        {"variants holding an array",
         Variant::Array(VT_VARIANT, {{0, 2}},
                        {Variant::Int32(1), Doubles({1.5, 2.5}), Variant::String("s")})},
        {"object references", Variant::Array(VT_UNKNOWN, {{0, 1}},
                                             {Variant::ObjectReference(VT_UNKNOWN, kFramedObjectClassId),
                                              Variant::ObjectReference(VT_UNKNOWN, foreign)})},
        {"64-bit integers carry no element data", Variant::Array(VT_I8, {{0, 99}}, {})},
    };
    for (const auto& c : kCases) {
        const PrivateAttributeSet set =
            Decode(CPrivateBlockWriter().Add("v", c.value).Add("next", Variant::Int32(7)).Finish());
        ExpectMarkerDecoded(set);
        ASSERT_TRUE(set.contains("v")) << c.label;
        EXPECT_EQ(set.at("v"), c.value) << c.label;
    }
}

// Each bad header stops decoding at "v", keeping only "first". An upper bound two below the lower
// is rejected, while one below is the empty case. In the overflow cases each dimension runs from
// -2^31 to 2^31 - 1, which is 2^32 elements. Three such dimensions give 2^96, beyond any count.
TEST(DecodePrivateAttributes, StopsAtArrayHeadersThatCannotBeRight) {
    const struct {
        const char* label;
        Bytes variant;
    } kCases[] = {
        {"no dimensions", Concat({U16(0x2003), U32(0)})},
        {"upper bound two below the lower", Concat({U16(0x2003), U32(1), U32(5), U32(3)})},
        {"more dimensions than bytes", Concat({U16(0x2003), U32(0xFFFFFFFF), U32(0), U32(0)})},
        {"more bytes than remain", Concat({U16(0x2011), U32(1), U32(0), U32(0x7FFFFFFF), Bytes(16, 0)})},
        {"more strings than remain", Concat({U16(0x2008), U32(1), U32(0), U32(100), U32(0)})},
        {"element count overflows",
         Concat({U16(0x2011), U32(3), U32(0x80000000), U32(0x7FFFFFFF), U32(0x80000000), U32(0x7FFFFFFF),
                 U32(0x80000000), U32(0x7FFFFFFF)})},
        {"element count overflows without element data",
         Concat({U16(0x2014), U32(3), U32(0x80000000), U32(0x7FFFFFFF), U32(0x80000000), U32(0x7FFFFFFF),
                 U32(0x80000000), U32(0x7FFFFFFF)})},
    };
    for (const auto& c : kCases) {
        const Bytes block = CPrivateBlockWriter()
                                .Add("first", Variant::Int32(1))
                                .AppendRaw(CPrivateBlockWriter::EncodeString(std::string_view("v")))
                                .AppendRaw(c.variant)
                                .Add("next", Variant::Int32(7))
                                .SetCount(3)
                                .Finish();
        const PrivateAttributeSet set = Decode(block);
        EXPECT_EQ(set.size(), 1u) << c.label;
        EXPECT_TRUE(set.contains("first")) << c.label;
    }
}

// Wraps Int32(1) in `depth` levels of single-element VT_VARIANT arrays.
Variant NestedArrays(int depth) {
    Variant value = Variant::Int32(1);
    for (int i = 0; i < depth; ++i)
        value = Variant::Array(VT_VARIANT, {{0, 0}}, {std::move(value)});
    return value;
}

// Nesting up to kMaxVariantNesting decodes in full. One level deeper stops decoding at that pair,
// so only "first" remains.
TEST(DecodePrivateAttributes, LimitsHowDeeplyArraysOfVariantsNest) {
    const PrivateAttributeSet deepest =
        Decode(CPrivateBlockWriter().Add("v", NestedArrays(kMaxVariantNesting)).Finish());
    ASSERT_EQ(deepest.size(), 1u);
    EXPECT_EQ(deepest.at("v"), NestedArrays(kMaxVariantNesting));

    const PrivateAttributeSet tooDeep = Decode(CPrivateBlockWriter()
                                                   .Add("first", Variant::Int32(1))
                                                   .Add("v", NestedArrays(kMaxVariantNesting + 1))
                                                   .Finish());
    EXPECT_EQ(tooDeep.size(), 1u);
    EXPECT_TRUE(tooDeep.contains("first"));
}

// The block is cut at every byte offset. Whatever decodes must be exactly the first set.size()
// pairs with their full values, so no cut produces a partial or altered pair.
TEST(DecodePrivateAttributes, KeepsAPrefixOfThePairsWhereverTheBlockIsCut) {
    const std::vector<std::pair<std::string, Variant>> pairs = {
        {"Zoom", Variant::String("2;10;20;0")},
        {"ImgMode", Variant::Int32(2)},
        {"Arr", Variant::Array(VT_VARIANT, {{0, 1}}, {Variant::String("x"), Doubles({1.0})})},
        {"Obj", Variant::ObjectReference(VT_UNKNOWN, kFramedObjectClassId)},
        {"Big", Variant::Int64(-5)},
        {"Flag", Variant::Bool(false)},
    };
    CPrivateBlockWriter writer;
    for (const auto& [name, value] : pairs)
        writer.Add(name, value);
    const Bytes block = writer.Finish();
    ASSERT_EQ(Decode(block).size(), pairs.size());
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
        const Bytes prefix(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
        const PrivateAttributeSet set = Decode(prefix);
        PrivateAttributeSet expected(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(set.size()));
        EXPECT_EQ(set, expected) << "cut at " << cut;
    }
}

// ---- variants

TEST(Variant, ReadsTheFirstDataBytesAndCountsMissingOnesAsZero) {
    // Data bytes are read little-endian from the start of the data, and missing bytes count as
    // zero. A single 0xFF read as 16 bits is 0x00FF. The I2 bytes FE FF read as 32 bits are
    // 0xFFFE, not sign-extended. Empty data reads as 0.0.
    const Variant v = Variant::Scalar(VT_R8, {0x34, 0x12, 0x78, 0x56, 0, 0, 0xF0, 0x3F});
    EXPECT_EQ(v.DataInt16(), 0x1234);
    EXPECT_EQ(v.DataInt32(), 0x56781234);
    EXPECT_EQ(Variant::Scalar(VT_UI1, {0xFF}).DataInt16(), 0x00FF);
    EXPECT_EQ(Variant::Scalar(VT_I2, {0xFE, 0xFF}).DataInt32(), 0xFFFE);
    EXPECT_EQ(Variant::Scalar(VT_EMPTY, {}).DataDouble(), 0.0);
    EXPECT_EQ(Variant::Double(-2.5).DataDouble(), -2.5);
}

// ToText gives no text for null, error codes, objects and arrays, while empty gives "". Doubles
// show up to 15 significant digits, booleans show as "True" or "False", and a date at midnight
// drops its time.
TEST(Variant, ConvertsToTextAsAutomationDoes) {
    const struct {
        const char* label;
        Variant value;
        std::optional<std::string> text;
    } kCases[] = {
        {"empty", Variant{}, ""},
        {"null", Variant::Scalar(VT_NULL, {}), std::nullopt},
        {"16-bit", Variant::Int16(-5), "-5"},
        {"32-bit", Variant::Int32(123456), "123456"},
        {"double", Variant::Double(0.1), "0.1"},
        {"double, 15 digits", Variant::Double(1.0 / 3.0), "0.333333333333333"},
        {"float", Variant::Scalar(VT_R4, {0, 0, 0xC0, 0x3F}), "1.5"},
        {"float of a bed rotation", Variant::Scalar(VT_R4, {0x9A, 0x99, 0xB5, 0x42}), "90.8"},
        {"true", Variant::Bool(true), "True"},
        {"false", Variant::Bool(false), "False"},
        {"string", Variant::String("abc"), "abc"},
        {"currency", Variant::Scalar(VT_CY, {0x39, 0x30, 0, 0, 0, 0, 0, 0}), "1.2345"},
        {"negative whole currency", Variant::Scalar(VT_CY, {0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         "-1"},
        {"date and time", Variant::Scalar(VT_DATE, {0, 0, 0, 0, 0xD0, 0xD5, 0xE1, 0x40}),
         "2000-01-01 12:00:00"},
        {"date at midnight", Variant::Scalar(VT_DATE, {0, 0, 0, 0, 0xC0, 0xD5, 0xE1, 0x40}), "2000-01-01"},
        {"signed byte", Variant::Scalar(VT_I1, {0xFF}), "-1"},
        {"unsigned byte", Variant::Scalar(VT_UI1, {200}), "200"},
        {"unsigned 32-bit", Variant::Scalar(VT_UI4, {0xFF, 0xFF, 0xFF, 0xFF}), "4294967295"},
        {"64-bit", Variant::Int64(-9000000000), "-9000000000"},
        {"error code", Variant::Scalar(VT_ERROR, {1, 0, 0, 0}), std::nullopt},
        {"object", Variant::ObjectReference(VT_DISPATCH, {}), std::nullopt},
        {"array", Doubles({1.0}), std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.value.ToText(), c.text) << c.label;
}

TEST(Variant, DateTextGivesTheTimeAloneOnDayZero) {
    // On day zero only the time is shown.
    EXPECT_EQ(Variant::Scalar(VT_DATE, Bytes{0, 0, 0, 0, 0, 0, 0xD0, 0x3F}).ToText(), "06:00:00");
}

// ---- text conversions

TEST(TextCodec, Windows1252SurvivesTheTripThroughUtf16) {
    // Every byte value from 1 to 255, including those with no Windows-1252 character, must come
    // back unchanged after a trip through UTF-16.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf16ToWindows1252(Windows1252ToUtf16(all)), all);
}

TEST(TextCodec, ConvertsWindows1252ToUtf8) {
    EXPECT_EQ(Windows1252ToUtf8("abc"), "abc");
    EXPECT_EQ(Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");   // euro sign
    EXPECT_EQ(Windows1252ToUtf8("caf\xE9"), "caf\xC3\xA9"); // e acute
    // A byte with no character assigned maps to the code point of the same value.
    EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");       // unassigned byte
    EXPECT_EQ(Windows1252ToUtf8("\x9F"), "\xC5\xB8");       // Y diaeresis
}

// Each byte that is not part of a valid UTF-8 sequence is read as one Windows-1252 character. For
// example, the encoded surrogate gives three characters, its last byte 0x80 becoming the euro
// sign. Utf8Length counts characters the same way.
TEST(TextCodec, Utf8ReadsInvalidBytesAsWindows1252) {
    const struct {
        const char* label;
        std::string utf8;
        std::u16string wide;
        std::size_t characters;
    } kCases[] = {
        {"plain", "abc", u"abc", 3},
        {"two, three and four bytes", "\u00e9\u6c5f\U0001F600", u"\u00e9\u6c5f\U0001F600", 3},
        {"a lone Windows-1252 byte", "caf\xE9", u"caf\u00e9", 4},
        {"a sequence cut short", "a\xE6\xB1", u"a\u00e6\u00b1", 3},
        {"an overlong form", "\xC0\xAF", u"\u00c0\u00af", 2},
        {"an encoded surrogate", "\xED\xA0\x80", u"\u00ed\u00a0\u20ac", 3},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide) << c.label;
        EXPECT_EQ(Utf8Length(c.utf8), c.characters) << c.label;
    }
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\u00e9\u6c5f\U0001F600")), "\u00e9\u6c5f\U0001F600");
}

// Utf8Prefix takes whole characters, not bytes, and a count past the end gives the whole text. A
// lone Windows-1252 byte counts as one character.
TEST(TextCodec, PrefixesNeverCutACharacter) {
    const std::string text = "a\u00e9\u6c5f\U0001F600b";
    EXPECT_EQ(Utf8Prefix(text, 0), "");
    EXPECT_EQ(Utf8Prefix(text, 2), "a\u00e9");
    EXPECT_EQ(Utf8Prefix(text, 3), "a\u00e9\u6c5f");
    EXPECT_EQ(Utf8Prefix(text, 4), "a\u00e9\u6c5f\U0001F600");
    EXPECT_EQ(Utf8Prefix(text, 99), text);
    EXPECT_EQ(Utf8Length(text), 5u);
    EXPECT_EQ(Utf8Prefix("x\xE9y", 2), "x\xE9");
}

TEST(TextCodec, TellsWhatWindows1252CanHold) {
    // FitsWindows1252 is true only when every character is representable. Utf8ToWindows1252 turns
    // each character that is not into '?'.
    EXPECT_TRUE(FitsWindows1252("caf\u00e9 \u20AC ?"));
    EXPECT_FALSE(FitsWindows1252("\u6c5f"));
    EXPECT_EQ(Utf8ToWindows1252("caf\u00e9 \u20AC \u6c5f"), "caf\xE9 \x80 ?");
}

} // namespace
} // namespace dcm
