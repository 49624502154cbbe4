// The file reader: meta group, transfer syntaxes, sequences and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "authoring/CDicomWriter.h"
#include "dcm/dictionary.h"
#include "dcm/stream.h"
#include "dcm/tags.h"
#include "tests/support/TestFiles.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::Syntax;
using dcm::MakeTag;

// Outcome of one read: whether the reader returned true, and the message it wrote through the
// failure pointer. The message starts empty, so after a clean read it stays empty.
struct ReadResult {
    bool ok = false;
    std::string failure;
};

// Wraps the bytes as a file buffer and reads them against the built-in dictionary, passing nullptr
// as the third argument. The reader writes its failure text into r.failure through the pointer.
ReadResult ReadBytes(dcm::CDicomTagStream& ds, std::span<const std::uint8_t> bytes) {
    ReadResult r;
    r.ok = ds.ReadBuffer(dcm::CFileBuffer::FromBytes(bytes), dcm::BuiltinDictionary(), nullptr, &r.failure);
    return r;
}

// Looks the tag up and casts it to the element class the test expects. If the tag is absent or was
// read as another class, this throws, so the test fails on the exception instead of dereferencing
// null.
template <class Class> const Class& Element(const dcm::CDicomTagStream& ds, std::uint32_t tag) {
    const auto* e = dynamic_cast<const Class*>(ds.FindTag(tag));
    if (!e)
        throw std::runtime_error("missing element");
    return *e;
}

// Runs each TEST_P once for each transfer syntax listed at the instantiation below.
class EverySyntax : public ::testing::TestWithParam<Syntax> {};

TEST_P(EverySyntax, ReadsValuesOfEveryKind) {
    CDataSetBuilder ds;
    // One element of each value kind: single and multi-valued text, US, DS, FD and OW. A wrong
    // byte order or VR in any syntax then shows up as a value mismatch.
    ds.Text(MakeTag(0x0008, 0x0060), "CS", "MR")
        .Text(MakeTag(0x0010, 0x0010), "PN", "DOE^JOHN")
        .US(MakeTag(0x0028, 0x0010), {256})
        .Text(MakeTag(0x0028, 0x0030), "DS", "0.5\\0.75")
        .FD(MakeTag(0x0018, 0x9087), {1.25}) // not in a dictionary of 2000: arrives as UN or FD
        .OW(MakeTag(0x7FE0, 0x0010), std::vector<std::uint16_t>{1, 2, 0xABCD, 4});
    // Writes a complete file in the syntax under test: prefix, meta group, then the data set.
    const auto bytes = authoring::WriteDicomFile(ds, GetParam());
    dcm::CDicomTagStream read;
    const auto r = ReadBytes(read, bytes);
    ASSERT_TRUE(r.ok) << r.failure;
    // True once the meta group has been read, independent of the data set.
    EXPECT_TRUE(read.IsMetaRead());
    EXPECT_EQ(Element<dcm::CDicomTag_CS>(read, MakeTag(0x0008, 0x0060)).Values(),
              std::vector<std::string>{"MR"});
    EXPECT_EQ(Element<dcm::CDicomTag_US>(read, MakeTag(0x0028, 0x0010)).Values(),
              std::vector<std::uint16_t>{256});
    // The backslash separates the two DS values, so "0.5\\0.75" must parse into two doubles, 0.5
    // and 0.75.
    EXPECT_EQ(Element<dcm::CDicomTag_DS>(read, MakeTag(0x0028, 0x0030)).Values(),
              (std::vector<double>{0.5, 0.75}));
    // The words are copied into a vector for comparison. 0xABCD has two different bytes, so a
    // swapped byte order under ExplicitBig would read back as 0xCDAB.
    const auto words = Element<dcm::CDicomTag_OW>(read, MakeTag(0x7FE0, 0x0010)).Words();
    EXPECT_EQ(std::vector<std::uint16_t>(words.begin(), words.end()),
              (std::vector<std::uint16_t>{1, 2, 0xABCD, 4}));
}

// The lambda turns each parameter into a readable test-name suffix. The return after the switch
// covers any value outside the three listed enumerators.
INSTANTIATE_TEST_SUITE_P(Reader, EverySyntax,
                         ::testing::Values(Syntax::ImplicitLittle, Syntax::ExplicitLittle,
                                           Syntax::ExplicitBig),
                         [](const auto& row) -> std::string {
                             switch (row.param) {
                             case Syntax::ImplicitLittle:
                                 return "ImplicitLittle";
                             case Syntax::ExplicitLittle:
                                 return "ExplicitLittle";
                             case Syntax::ExplicitBig:
                                 return "ExplicitBig";
                             }
                             return "Unknown";
                         });

// One file per failure of the reader, each with the exact message.
struct FailureCase {
    // Shown through SCOPED_TRACE, so a failing check names its case.
    const char* name;
    // The whole file, prefix included, as handed to the reader.
    std::vector<std::uint8_t> bytes;
    // Compared character for character with the reader's failure text.
    const char* message;
    // Whether IsMetaRead() must be true after the failure, that is, whether the reader got past
    // the meta group before failing.
    bool metaRead;
};

// Explicit little endian with default file options unless a case asks otherwise.
std::vector<std::uint8_t> DicomFile(const CDataSetBuilder& ds, Syntax syntax = Syntax::ExplicitLittle,
                                    authoring::FileOptions options = {}) {
    return authoring::WriteDicomFile(ds, syntax, options);
}

std::vector<FailureCase> FailureCases() {
    std::vector<FailureCase> cases;
    CDataSetBuilder rows;
    // A one-element data set reused by the cases whose fault lies in the prefix or meta group.
    rows.US(MakeTag(0x0028, 0x0010), {4});
    {
        authoring::FileOptions o;
        // Any prefix other than DICM is rejected before the meta group, so metaRead stays false.
        o.prefix = "DICN";
        cases.push_back(
            {"NoPrefix", DicomFile(rows, Syntax::ExplicitLittle, o), "no DICM tag on stream", false});
    }
    {
        authoring::FileOptions o;
        o.transferSyntaxUid = "1.2.840.10008.1.2.4.100"; // MPEG-2: not decoded
        cases.push_back({"CompressedSyntax", DicomFile(rows, Syntax::ExplicitLittle, o),
                         "Unknown transfer syntax", true});
    }
    {
        authoring::FileOptions o;
        o.transferSyntaxUid = "1.2.840.10008.1.2.1 "; // space pad fails the UI check
        cases.push_back({"SyntaxPaddedWithSpace", DicomFile(rows, Syntax::ExplicitLittle, o),
                         "invalid Molteplicity associated to group", true});
    }
    {
        authoring::FileOptions o;
        // Without (0002,0000) the reader cannot tell where the meta group ends. It fails while
        // still in the meta group, so metaRead is false.
        o.metaGroupLength = false; // read on into group 0008
        CDataSetBuilder ds;
        ds.Text(MakeTag(0x0008, 0x0060), "CS", "MR");
        cases.push_back({"MetaWithoutGroupLength", DicomFile(ds, Syntax::ExplicitLittle, o),
                         "unexpetecd end of group", false});
    }
    {
        authoring::FileOptions o;
        authoring::WriterElement early;
        early.tag = MakeTag(0x0002, 0x0001); // after (0002,0013)
        early.vr = "OB";
        early.bytes = {0, 1};
        o.extraMeta.push_back(early);
        cases.push_back({"MetaOutOfOrder", DicomFile(rows, Syntax::ExplicitLittle, o),
                         "unexpected tag out of order", false});
    }
    {
        CDataSetBuilder ds;
        // The explicit VR written here is SS, which differs from the VR the dictionary gives the
        // tag. The reader rejects the element after the meta group.
        ds.Text(MakeTag(0x0028, 0x0010), "SS", "\x01\x00");
        cases.push_back({"ExplicitVRDiffersFromDictionary", DicomFile(ds), "invalid VR", true});
    }
    {
        CDataSetBuilder ds;
        const std::uint8_t four[] = {0, 0, 0x80, 0x3f};
        // Private tag in odd group 0011, written with the VR OF. The reader does not accept OF and
        // fails with the same message as a dictionary mismatch.
        ds.Raw(MakeTag(0x0011, 0x1001), "OF", four);
        cases.push_back({"PrivateElementWithUnknownVR", DicomFile(ds), "invalid VR", true});
    }
    {
        CDataSetBuilder ds;
        ds.US(MakeTag(0x0028, 0x0010), {4});
        auto bytes = DicomFile(ds);
        // Corrupt the reserved field of a long-length VR: write an OB with a non-zero reserved word.
        CDataSetBuilder ob;
        const std::uint8_t two[] = {1, 2};
        ob.OB(MakeTag(0x0009, 0x1010), two);
        auto withOb = DicomFile(ob);
        // The OB is the last element, laid out as tag 4, VR 2, reserved 2, length 4 and value 2
        // bytes. Counting back from the end (value 2, length 4, reserved 2) lands on the first
        // reserved byte; in a 200-byte file that is index 192.
        withOb[withOb.size() - 2 - 4 - 2] = 1; // reserved field after "OB"
        cases.push_back({"NonZeroReservedField", withOb, "no zero value after VR", true});
    }
    {
        CDataSetBuilder ds;
        ds.US(MakeTag(0x0028, 0x0010), {4});
        auto bytes = DicomFile(ds);
        // Removes the last byte of the two-byte US value, so the reader runs out of data inside
        // it.
        bytes.pop_back();
        cases.push_back({"EndInsideValue", bytes, "EOF", true});
    }
    {
        CDataSetBuilder ds;
        const std::uint8_t three[] = {1, 2, 3};
        // Three bytes cannot hold whole 16-bit values, so the US value is rejected.
        ds.Raw(MakeTag(0x0028, 0x0010), "US", three);
        cases.push_back({"MisalignedUS", DicomFile(ds), "unalligned data in US", true});
    }
    {
        CDataSetBuilder item;
        item.Text(MakeTag(0x0008, 0x1150), "UI", "1.2");
        CDataSetBuilder ds;
        // {true, true} gives both the sequence and its items undefined length. This is the same
        // pair the nested-sequence test below names undefinedSequences and undefinedItems.
        ds.Sequence(MakeTag(0x0008, 0x1140), {item}, {true, true});
        auto bytes = DicomFile(ds);
        // The sequence delimiter is 8 bytes (tag 4 + length 4). Without it the reader reaches the
        // end of the buffer while still inside the sequence.
        bytes.resize(bytes.size() - 8); // drop the sequence delimiter
        cases.push_back({"EndInsideSequence", bytes, "EOF", true});
    }
    {
        CDataSetBuilder ds;
        const std::uint8_t none[] = {1, 2, 3, 4};
        // The OB is given the undefined length 0xFFFFFFFF. The expected result is a failure with
        // "EOF".
        ds.Raw(MakeTag(0x0009, 0x1010), "OB", none, 0xFFFFFFFF);
        cases.push_back({"UndefinedLengthBytes", DicomFile(ds), "EOF", true});
    }
    {
        // 70 sequences, each the only element of the item of the one before.
        CDataSetBuilder inner;
        inner.Text(MakeTag(0x0008, 0x0060), "CS", "MR");
        // Each pass wraps the previous data set as the single item of a new sequence, giving 70
        // levels. The expected failure is the depth message, not EOF or a crash.
        for (int i = 0; i < 70; ++i) {
            CDataSetBuilder outer;
            outer.Sequence(MakeTag(0x0008, 0x1140), {inner}, {true, true});
            inner = outer;
        }
        cases.push_back({"NestingTooDeep", DicomFile(inner), "sequences nested too deeply", true});
    }
    return cases;
}

TEST(Reader, FailuresCarryTheirMessage) {
    // A fresh stream for each case, so no state carries over from one failure to the next.
    for (const auto& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        dcm::CDicomTagStream ds;
        const auto r = ReadBytes(ds, c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, c.message);
        EXPECT_EQ(ds.IsMetaRead(), c.metaRead);
    }
}

TEST(Reader, UnknownSyntaxKeepsTheMetaElements) {
    authoring::FileOptions o;
    o.transferSyntaxUid = "1.2.840.10008.1.2.4.100"; // MPEG-2: not decoded
    dcm::CDicomTagStream ds;
    // The transfer syntax is read, found undecodable and the read fails after the meta group.
    EXPECT_FALSE(ReadBytes(ds, DicomFile(CDataSetBuilder{}, Syntax::ExplicitLittle, o)).ok);
    // The meta elements already read remain in the stream. Nothing from the data set is present.
    EXPECT_NE(ds.FindTag(MakeTag(0x0002, 0x0010)), nullptr);
    EXPECT_EQ(ds.FindTag(MakeTag(0x0028, 0x0010)), nullptr);
}

TEST(Reader, FileEndingAfterTheMetaGroupIsComplete) {
    dcm::CDicomTagStream ds;
    // An empty data set: the file ends right after the meta group, which counts as a successful
    // read.
    const auto r = ReadBytes(ds, DicomFile(CDataSetBuilder{}));
    EXPECT_TRUE(r.ok) << r.failure;
    // All seven elements the writer puts in the meta group are kept.
    EXPECT_EQ(ds.GetCount(), 7u);
}

TEST(Reader, MissingFileIsFalseWithoutMessage) {
    dcm::CDicomTagStream ds;
    std::string failure = "untouched";
    // A file that cannot be opened returns false and sets the message to empty rather than leaving
    // it unchanged.
    EXPECT_FALSE(ds.Read("/nonexistent/file.dcm", dcm::BuiltinDictionary(), nullptr, &failure));
    EXPECT_EQ(failure, "");
}

TEST_P(EverySyntax, ReadsNestedSequencesOfEveryLengthForm) {
    // All four combinations of defined and undefined length for sequences and items, each in every
    // syntax.
    for (const bool undefinedSequences : {false, true}) {
        for (const bool undefinedItems : {false, true}) {
            CDataSetBuilder leaf;
            leaf.Text(MakeTag(0x0008, 0x1150), "UI", "1.2.3").Text(MakeTag(0x0008, 0x1155), "UI", "4.5.6");
            CDataSetBuilder withNested;
            withNested.Text(MakeTag(0x0008, 0x0100), "SH", "CODE")
                .Sequence(MakeTag(0x0008, 0x1140), {leaf, leaf}, {undefinedSequences, undefinedItems});
            CDataSetBuilder ds;
            ds.Sequence(MakeTag(0x0008, 0x1140), {withNested, leaf}, {undefinedSequences, undefinedItems})
                .US(MakeTag(0x0028, 0x0010), {7});
            dcm::CDicomTagStream read;
            const auto r = ReadBytes(read, DicomFile(ds, GetParam()));
            ASSERT_TRUE(r.ok) << r.failure;
            const auto& sq = Element<dcm::CDicomTag_SQ>(read, MakeTag(0x0008, 0x1140));
            ASSERT_EQ(sq.GetItemCount(), 2u);
            // The first item holds an SH and a nested sequence of the same tag. Items are searched
            // through their own data set, not the top level.
            const auto& nested = Element<dcm::CDicomTag_SQ>(sq.GetItem(0).DataSet(), MakeTag(0x0008, 0x1140));
            EXPECT_EQ(nested.GetItemCount(), 2u);
            // Each leaf holds its two UI elements and nothing from the enclosing levels.
            EXPECT_EQ(nested.GetItem(1).DataSet().GetCount(), 2u);
            EXPECT_EQ(sq.GetItem(1).DataSet().GetCount(), 2u);
            // Reading goes on after the sequence.
            EXPECT_EQ(Element<dcm::CDicomTag_US>(read, MakeTag(0x0028, 0x0010)).Values().front(), 7);
        }
    }
}

// A directory file addresses its records by the file offsets of their items.
TEST_P(EverySyntax, NotesWhereEachItemStarts) {
    CDataSetBuilder leaf;
    leaf.Text(MakeTag(0x0008, 0x1150), "UI", "1.2.3");
    CDataSetBuilder withNested;
    withNested.Text(MakeTag(0x0008, 0x0100), "SH", "CODE").Sequence(MakeTag(0x0008, 0x1140), {leaf, leaf});
    CDataSetBuilder ds;
    ds.Text(MakeTag(0x0008, 0x0060), "CS", "MR").Sequence(MakeTag(0x0008, 0x1140), {withNested, leaf});
    const auto bytes = DicomFile(ds, GetParam());
    dcm::CDicomTagStream read;
    ASSERT_TRUE(ReadBytes(read, bytes).ok);
    const bool big = GetParam() == Syntax::ExplicitBig;
    // Checks for the item tag (FFFE,E000) at a file offset, in the byte order of the syntax under
    // test.
    const auto isItemTagAt = [&](std::uint32_t at) {
        const std::uint8_t little[] = {0xFE, 0xFF, 0x00, 0xE0};
        const std::uint8_t bigOrder[] = {0xFF, 0xFE, 0xE0, 0x00};
        return at + 4 <= bytes.size() && std::equal(bytes.begin() + at, bytes.begin() + at + 4,
                                                    big ? std::begin(bigOrder) : std::begin(little));
    };
    const auto& sq = Element<dcm::CDicomTag_SQ>(read, MakeTag(0x0008, 0x1140));
    ASSERT_EQ(sq.GetItemCount(), 2u);
    const auto& nested = Element<dcm::CDicomTag_SQ>(sq.GetItem(0).DataSet(), MakeTag(0x0008, 0x1140));
    ASSERT_EQ(nested.GetItemCount(), 2u);
    // Listed in file order, depth first: outer item 0, both nested items, then outer item 1. Each
    // offset must point at an item tag and exceed the one before.
    const std::uint32_t offsets[] = {sq.GetItem(0).Offset(), nested.GetItem(0).Offset(),
                                     nested.GetItem(1).Offset(), sq.GetItem(1).Offset()};
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
        EXPECT_TRUE(isItemTagAt(offsets[i])) << "item " << i << " at " << offsets[i];
        if (i > 0) {
            EXPECT_GT(offsets[i], offsets[i - 1]);
        }
    }
    // Item header (8), the SH element (8 + 4), then the nested sequence's header: 12 bytes
    // with an explicit VR, 8 without.
    const bool explicitVr = GetParam() != Syntax::ImplicitLittle;
    // Explicit VR: 8 + 12 + 12 = 32. Implicit VR: the SH is still tag 4 + length 4 + "CODE", plus
    // an 8-byte sequence header, giving 8 + 12 + 8 = 28.
    EXPECT_EQ(offsets[1] - offsets[0], explicitVr ? 32u : 28u);
}

TEST(Reader, ImplicitPrivateElementIsRawBytes) {
    CDataSetBuilder ds;
    const std::uint8_t raw[] = {9, 8, 7, 6};
    ds.OB(MakeTag(0x0011, 0x1001), raw);
    dcm::CDicomTagStream read;
    // In implicit VR the private tag has no dictionary entry, so its VR is unknown on reading.
    ASSERT_TRUE(ReadBytes(read, DicomFile(ds, Syntax::ImplicitLittle)).ok);
    // The element comes back as UN holding exactly the four bytes written.
    const auto bytes = Element<dcm::CDicomTag_UN>(read, MakeTag(0x0011, 0x1001)).Bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::vector<std::uint8_t>(raw, raw + 4));
}

TEST(Reader, PrivateSequenceOfUnknownVRIsReadThroughAndDropped) {
    // The inner Patient's Name must not replace the outer one.
    CDataSetBuilder inner;
    inner.Text(MakeTag(0x0010, 0x0010), "PN", "INNER^OTHER");
    CDataSetBuilder ds;
    ds.Text(MakeTag(0x0010, 0x0010), "PN", "OUTER^PATIENT")
        .Sequence(MakeTag(0x0019, 0x1001), {inner, inner}, {true, true})
        .US(MakeTag(0x0028, 0x0010), {3});
    // Implicit VR, and explicit VR where the sequence arrives as UN with its content
    // in implicit VR.
    auto explicitUN = ds;
    // The sequence element is taken from the copy so it can be re-encoded on its own.
    auto* sequence = explicitUN.Find(MakeTag(0x0019, 0x1001));
    const auto content = [&] {
        CDataSetBuilder only;
        only.Add(*sequence);
        // Encoded alone in implicit VR, the element is 8 bytes of tag and length followed by its
        // items and delimiter. Dropping those 8 bytes leaves only the content.
        auto bytes = only.Encode(Syntax::ImplicitLittle);
        return std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end()); // after tag and length
    }();
    // The builder is rebuilt so that the private tag carries that content as a UN of undefined
    // length instead of an SQ.
    explicitUN = CDataSetBuilder{};
    explicitUN.Text(MakeTag(0x0010, 0x0010), "PN", "OUTER^PATIENT")
        .Raw(MakeTag(0x0019, 0x1001), "UN", content, 0xFFFFFFFF)
        .US(MakeTag(0x0028, 0x0010), {3});
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"implicit", DicomFile(ds, Syntax::ImplicitLittle)},
        {"explicit UN", DicomFile(explicitUN, Syntax::ExplicitLittle)},
        {"big endian UN", DicomFile(explicitUN, Syntax::ExplicitBig)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        dcm::CDicomTagStream read;
        const auto r = ReadBytes(read, bytes);
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(Element<dcm::CDicomTag_PN>(read, MakeTag(0x0010, 0x0010)).Values().front(),
                  "OUTER^PATIENT");
        // The private sequence is kept as an empty UN. Its items are not hoisted to the top level,
        // so neither the Item tag nor the inner name replaces anything.
        EXPECT_EQ(Element<dcm::CDicomTag_UN>(read, MakeTag(0x0019, 0x1001)).Bytes().size(), 0u);
        EXPECT_EQ(read.FindTag(dcm::tags::Item), nullptr);
        EXPECT_EQ(Element<dcm::CDicomTag_US>(read, MakeTag(0x0028, 0x0010)).Values().front(), 3);
    }
}

TEST(Reader, LaterDuplicateReplacesEarlierAndOrderIsByTag) {
    CDataSetBuilder ds;
    // Tag (0028,0010) appears twice, after (0028,0011), so the file is written out of tag order
    // and with a duplicate.
    ds.US(MakeTag(0x0028, 0x0011), {5}).US(MakeTag(0x0028, 0x0010), {1}).US(MakeTag(0x0028, 0x0010), {2});
    dcm::CDicomTagStream read;
    ASSERT_TRUE(ReadBytes(read, DicomFile(ds)).ok);
    EXPECT_EQ(Element<dcm::CDicomTag_US>(read, MakeTag(0x0028, 0x0010)).Values().front(), 2);
    std::vector<std::uint32_t> order;
    // GetAt walks the stored elements by index. The first member of each pair is the tag, and the
    // sequence must come out ascending.
    for (std::size_t i = 0; i < read.GetCount(); ++i)
        order.push_back(read.GetAt(i).first);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(Reader, ElementsBeforeTheFirstItemAreDropped) {
    // A sequence whose value starts with an element instead of an item.
    CDataSetBuilder stray;
    stray.Text(MakeTag(0x0008, 0x0060), "CS", "MR");
    // A bare CS element encoded as bytes, used as the SQ value so the sequence starts with no item
    // tag.
    const auto strayBytes = stray.Encode(Syntax::ExplicitLittle);
    CDataSetBuilder ds;
    ds.Raw(MakeTag(0x0008, 0x1140), "SQ", strayBytes).US(MakeTag(0x0028, 0x0010), {3});
    dcm::CDicomTagStream read;
    const auto r = ReadBytes(read, DicomFile(ds));
    ASSERT_TRUE(r.ok) << r.failure;
    // The stray element belongs to no item, so the sequence has no items. The CS is not moved to
    // the top level either.
    EXPECT_EQ(Element<dcm::CDicomTag_SQ>(read, MakeTag(0x0008, 0x1140)).GetItemCount(), 0u);
    EXPECT_EQ(read.FindTag(MakeTag(0x0008, 0x0060)), nullptr);
}

TEST(Reader, ValuesOfAVRWithoutAClassAreSkipped) {
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6};
    CDataSetBuilder item;
    item.Raw(MakeTag(0x0009, 0x1001), "??", junk).Text(MakeTag(0x0008, 0x1150), "UI", "1.2");
    CDataSetBuilder ds;
    ds.Raw(MakeTag(0x0009, 0x1002), "??", junk)
        .Sequence(MakeTag(0x0008, 0x1140), {item})
        .US(MakeTag(0x0028, 0x0010), {3});
    dcm::CDicomTagStream read;
    const auto r = ReadBytes(read, DicomFile(ds));
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(read.FindTag(MakeTag(0x0009, 0x1002)), nullptr);
    const auto& itemSet = Element<dcm::CDicomTag_SQ>(read, MakeTag(0x0008, 0x1140)).GetItem(0).DataSet();
    // Only the UI survives in the item.
    EXPECT_EQ(itemSet.GetCount(), 1u);
    EXPECT_EQ(Element<dcm::CDicomTag_US>(read, MakeTag(0x0028, 0x0010)).Values().front(), 3);
}

TEST_P(EverySyntax, TruncationAtAnyByteNeverCrashes) {
    CDataSetBuilder item;
    item.Text(MakeTag(0x0008, 0x1150), "UI", "1.2.3");
    CDataSetBuilder ds = authoring::MakeImageDataSet({});
    // Undefined-length sequence with defined-length items. Sort orders the elements by tag, so the
    // pixel data end the file.
    ds.Sequence(MakeTag(0x0008, 0x1140), {item}, {true, false}).Sort();
    const auto bytes = DicomFile(ds, GetParam());
    // Every prefix, from the empty buffer up to one byte short of the whole file.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        dcm::CDicomTagStream read;
        // The span views the first cut bytes without copying them.
        const auto r = ReadBytes(read, std::span(bytes).first(cut));
        // A cut between two top-level elements is a clean end; anything else fails with a message.
        EXPECT_EQ(r.ok, r.failure.empty()) << "cut at " << cut;
        // The pixel data come last: no shorter file can hold them whole.
        EXPECT_FALSE(r.ok && read.FindTag(dcm::tags::PixelData)) << "cut at " << cut;
    }
}

} // namespace
