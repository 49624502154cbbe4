/*
 * Tests the tag dictionary: the table built into the program, loading it from a resource table,
 * the line format Load reads, and FindOrInsert. Each line holds a tag as group,element in hex, a
 * VR, a VM and a name. The tests check how Load maps those columns to an entry, which lines it
 * skips while reading on, and the one case where it stops. ExpectEntry compares every field of a
 * found entry against a row, and LoadText builds a dictionary from a string and requires Load to
 * report success.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "dcm/CDicomDictionary.h"
#include "dcm/Tag.h"
#include "resources/ResourceTable.h"

namespace dcm {
namespace {

// Returns the dictionary by value; a failed Load is reported through EXPECT_TRUE, but the test
// goes on with whatever was read.
CDicomDictionary LoadText(std::string_view text) {
    std::istringstream in{std::string(text)};
    CDicomDictionary dictionary;
    EXPECT_TRUE(dictionary.Load(in));
    return dictionary;
}

struct EntryCase {
    const char* label;
    std::uint32_t tag;
    std::uint16_t vr;
    std::int32_t vmMin;
    // A vmMax of -1 stands for an unbounded VM written with n, as in 1-n; 1-0 is kept as 1 and 0.
    std::int32_t vmMax;
    const char* name;
};

// ASSERT_NE returns only from this helper, so a missing tag ends this row's check while the
// calling test continues. SCOPED_TRACE tags every failure with the row's label.
void ExpectEntry(const CDicomDictionary& dictionary, const EntryCase& expected) {
    SCOPED_TRACE(expected.label);
    const CDicomDictEntry* entry = dictionary.Find(expected.tag);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->tag, expected.tag);
    EXPECT_EQ(entry->vr, expected.vr);
    EXPECT_EQ(entry->vmMin, expected.vmMin);
    EXPECT_EQ(entry->vmMax, expected.vmMax);
    EXPECT_EQ(entry->name, expected.name);
}

// ---- the table built into the program

TEST(BuiltinDictionary, HoldsOneEntryPerLineOfTheTable) {
    // FindsEveryLineOfItsResourceWithThatLinesName ties this count to the number of lines in the
    // DICTIONARY resource.
    EXPECT_EQ(BuiltinDictionary().GetCount(), 1550u);
}

TEST(BuiltinDictionary, AnswersTheEntriesTheReaderAndImageRelyOn) {
    // Pseudo-VRs such as OB-or-OW and US-or-SS come out as UN, while na is kept as NA. Misspelt
    // names and oddities like the PN command group length are checked exactly as the table holds
    // them.
    constexpr EntryCase kCases[] = {
        {"pixel data: the OB-or-OW pseudo-VR reads as UN", MakeTag(0x7FE0, 0x0010), vr::UN, 1, 1,
         "PixelData"},
        {"item keeps na", MakeTag(0xFFFE, 0xE000), vr::NA, 1, 1, "Item"},
        {"item delimiter", MakeTag(0xFFFE, 0xE00D), vr::NA, 1, 1, "ItemDelimitationItem"},
        {"sequence delimiter", MakeTag(0xFFFE, 0xE0DD), vr::NA, 1, 1, "SequenceDelimitationItem"},
        {"misspelt character set with VM 1", MakeTag(0x0008, 0x0005), vr::CS, 1, 1, "SpecificCharcterSet"},
        {"rows", MakeTag(0x0028, 0x0010), vr::US, 1, 1, "Rows"},
        {"pixel spacing", MakeTag(0x0028, 0x0030), vr::DS, 2, 2, "PixelSpacing"},
        {"window centre, unbounded VM", MakeTag(0x0028, 0x1050), vr::DS, 1, -1, "WindowCenter"},
        {"transfer syntax", MakeTag(0x0002, 0x0010), vr::UI, 1, 1, "TransferSyntaxUID"},
        {"command group length as the table has it", MakeTag(0x0000, 0x0000), vr::PN, 1, -1,
         "CommandGroupLength"},
        {"US-or-SS pseudo-VR reads as UN", MakeTag(0x0028, 0x0106), vr::UN, 1, 1, "SmallestImagePixelValue"},
        {"offset pseudo-VR reads as UN", MakeTag(0x0004, 0x1400), vr::UN, 1, 1,
         "OffsetOfTheNextDirectoryRecord"},
        {"name longer than its column", MakeTag(0x0004, 0x1200), vr::UN, 1, 1,
         "OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity"},
        {"VM 1-0 kept as written", MakeTag(0x6000, 0x0004), vr::US, 1, 0, "ZonalMap"},
        {"delimiter outside group FFFE", MakeTag(0x0009, 0xE0DD), vr::NA, 1, 1, "SequenceDelimitationItem"},
        {"referenced image sequence", MakeTag(0x0008, 0x1140), vr::SQ, 1, 1, "ReferencedImageSequence"},
        {"patient's age", MakeTag(0x0010, 0x1010), vr::AS, 1, 1, "PatientsAge"},
        {"image group length", MakeTag(0x0028, 0x0000), vr::UL, 1, 1, "ImagePresentationGroupLength"},
    };
    for (const EntryCase& c : kCases)
        ExpectEntry(BuiltinDictionary(), c);
}

TEST(BuiltinDictionary, KnowsNoPrivateElementsAndNoOtherGroupLengths) {
    // The group lengths of groups 0009, 0029 and 6000 are absent, even though 0028,0000 is
    // present.
    for (const std::uint32_t tag :
         {MakeTag(0x0011, 0x0010), MakeTag(0x0011, 0x1001), MakeTag(0x0009, 0x0000), MakeTag(0x0029, 0x0000),
          MakeTag(0x6000, 0x0000), MakeTag(0xFFFF, 0xFFFF)}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(BuiltinDictionary().Find(tag), nullptr);
    }
}

TEST(BuiltinDictionary, FindsEveryLineOfItsResourceWithThatLinesName) {
    const auto bytes = pixra::CResourceTable::Builtin().Find("DICTIONARY", 129);
    ASSERT_TRUE(bytes.has_value());
    std::istringstream text(std::string(bytes->begin(), bytes->end()));
    std::string line;
    std::size_t lines = 0;
    while (std::getline(text, line)) {
        // getline drops the line feed, so a CR left at the end shows the resource uses CR LF line
        // ends.
        ASSERT_TRUE(line.ends_with("\r")) << "line " << lines + 1 << " lacks its CR";
        std::istringstream words(line);
        std::string key, vrWord, vmWord, name;
        words >> key >> vrWord >> vmWord >> name;
        // The key is gggg,eeee: characters 0 to 3 give the group and 5 to 8 the element, so
        // 0028,0010 becomes 0x00280010.
        const auto tag = static_cast<std::uint32_t>(std::stoul(key.substr(0, 4), nullptr, 16) << 16 |
                                                    std::stoul(key.substr(5, 4), nullptr, 16));
        const CDicomDictEntry* entry = BuiltinDictionary().Find(tag);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->name, name) << key;
        ++lines;
    }
    // Since every line was found, equal counts also mean no two lines share a tag. A repeated tag
    // would replace its entry and leave fewer entries than lines.
    EXPECT_EQ(lines, BuiltinDictionary().GetCount());
}

// ---- loading from a resource table

TEST(LoadDictionaryResource, FailsWhenTheResourceIsMissing) {
    const pixra::CResourceTable empty;
    CDicomDictionary dictionary;
    // A failed load leaves the dictionary with no entries.
    EXPECT_FALSE(LoadDictionaryResource(dictionary, empty));
    EXPECT_EQ(dictionary.GetCount(), 0u);
}

TEST(LoadDictionaryResource, LoadsTheResourceOfTypeDictionaryAndId129) {
    constexpr std::string_view kText = "0028,0010 US 1     Rows\r\n0028,0011 US 1     Columns\r\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(kText.data());
    pixra::CResourceTable table;
    // Id 128 gets only the first 25 bytes, which is exactly the Rows line with its CR LF, so
    // loading it would give one entry. Two entries and a Columns entry show that id 129 was read.
    table.Add("DICTIONARY", 128, {bytes, 25});
    table.Add("DICTIONARY", 129, {bytes, kText.size()});
    CDicomDictionary dictionary;
    ASSERT_TRUE(LoadDictionaryResource(dictionary, table));
    EXPECT_EQ(dictionary.GetCount(), 2u);
    ExpectEntry(dictionary, {"columns", MakeTag(0x0028, 0x0011), vr::US, 1, 1, "Columns"});
}

// ---- the line format

TEST(DictionaryLoad, ReadsTheColumnsOfALine) {
    struct LineCase {
        const char* line;
        EntryCase expected;
    };
    // A single VM number n gives n to n, 3-n and 2-2n give an upper bound of -1, and 1-0 keeps 0
    // as its upper bound. Any lowercase letter in the VR gives UN, except na, which is kept.
    const LineCase kCases[] = {
        {"0028,0010 US 1     Rows\r\n", {"padded columns", MakeTag(0x0028, 0x0010), vr::US, 1, 1, "Rows"}},
        {"7FE0,0010 OW 1 PixelData\n",
         {"upper-case hex", MakeTag(0x7FE0, 0x0010), vr::OW, 1, 1, "PixelData"}},
        {"0010,0010\tPN\t1\tPatientsName\r\n",
         {"tabs", MakeTag(0x0010, 0x0010), vr::PN, 1, 1, "PatientsName"}},
        {"0010,0020 ab 1 X\n", {"lowercase VR reads as UN", MakeTag(0x0010, 0x0020), vr::UN, 1, 1, "X"}},
        {"0010,0020 Ab 1 X\n",
         {"one lowercase letter is enough", MakeTag(0x0010, 0x0020), vr::UN, 1, 1, "X"}},
        {"fffe,e000 na 1 Item\n", {"na is kept", MakeTag(0xFFFE, 0xE000), vr::NA, 1, 1, "Item"}},
        {"0018,1310 US 3-n X\n", {"VM 3-n", MakeTag(0x0018, 0x1310), vr::US, 3, -1, "X"}},
        {"0018,1310 US 1-3 X\n", {"VM 1-3", MakeTag(0x0018, 0x1310), vr::US, 1, 3, "X"}},
        {"0018,1310 US 2-2n X\n", {"VM 2-2n", MakeTag(0x0018, 0x1310), vr::US, 2, -1, "X"}},
        {"0018,1310 US 16 X\n", {"VM 16", MakeTag(0x0018, 0x1310), vr::US, 16, 16, "X"}},
        {"0018,1310 US 1-0 X\n", {"VM 1-0", MakeTag(0x0018, 0x1310), vr::US, 1, 0, "X"}},
        {"   0020,0013 IS 1 InstanceNumber extra words\n",
         {"leading blanks and trailing words", MakeTag(0x0020, 0x0013), vr::IS, 1, 1, "InstanceNumber"}},
        {"0020,0013 IS 1 InstanceNumber",
         {"last line without line feed", MakeTag(0x0020, 0x0013), vr::IS, 1, 1, "InstanceNumber"}},
    };
    for (const LineCase& c : kCases) {
        const CDicomDictionary dictionary = LoadText(c.line);
        EXPECT_EQ(dictionary.GetCount(), 1u) << c.expected.label;
        ExpectEntry(dictionary, c.expected);
    }
}

TEST(DictionaryLoad, SkipsCommentsBlankAndMalformedLinesAndReadsOn) {
    const std::string kName99(99, 'N');
    const std::string kName100(100, 'N');
    const char* const kSkipped[] = {
        "# a comment",
        "   \t# an indented comment",
        "",
        "      ",
        "\r",
        "0028,0011 US 1",          // too few fields
        "0028 0011 US 1 Columns",  // no comma
        "0028,zz11 US 1 Columns",  // no element
        "12345,0011 US 1 Columns", // a group beyond 16 bits names no tag
    };
    // Each bad line sits between two good ones. A count of two, with PixelSpacing found, shows
    // Load skipped the bad line and read the next one.
    for (const char* skipped : kSkipped) {
        const std::string text =
            std::string("0028,0010 US 1 Rows\r\n") + skipped + "\r\n0028,0030 DS 2 PixelSpacing\r\n";
        const CDicomDictionary dictionary = LoadText(text);
        EXPECT_EQ(dictionary.GetCount(), 2u) << '"' << skipped << '"';
        EXPECT_NE(dictionary.Find(MakeTag(0x0028, 0x0030)), nullptr) << '"' << skipped << '"';
    }
    // A name of 99 characters is accepted, while one of 100 drops the whole line.
    EXPECT_EQ(LoadText("0028,0011 US 1 " + kName99 + "\n").GetCount(), 1u);
    EXPECT_EQ(LoadText("0028,0011 US 1 " + kName100 + "\n").GetCount(), 0u);
}

TEST(DictionaryLoad, StopsAtALineTooLongForItsBuffer) {
    // The 1010-character name overruns the line buffer. Load stops there yet still reports
    // success, keeping only Rows and never reaching PixelSpacing.
    const std::string text =
        "0028,0010 US 1 Rows\n0028,0011 US 1 " + std::string(1010, 'C') + "\n0028,0030 DS 2 PixelSpacing\n";
    const CDicomDictionary dictionary = LoadText(text);
    EXPECT_EQ(dictionary.GetCount(), 1u);
    EXPECT_EQ(dictionary.Find(MakeTag(0x0028, 0x0030)), nullptr);
}

TEST(DictionaryLoad, ALaterLineForTheSameTagReplacesTheEarlierOne) {
    // The second line replaces every field of the first, VR and VM included, and the count stays
    // at one.
    const CDicomDictionary dictionary = LoadText("0028,0010 US 1 Rows\n0028,0010 SS 2-n Other\n");
    EXPECT_EQ(dictionary.GetCount(), 1u);
    ExpectEntry(dictionary, {"second line wins", MakeTag(0x0028, 0x0010), vr::SS, 2, -1, "Other"});
}

TEST(DictionaryFindOrInsert, InsertsABlankEntryInUnsignedTagOrder) {
    CDicomDictionary dictionary;
    for (const std::uint32_t tag : {MakeTag(0xFFFE, 0xE000), MakeTag(0x0008, 0x0005), MakeTag(0x7FE0, 0x0010),
                                    MakeTag(0x0000, 0x0000), MakeTag(0x0028, 0x0010)}) {
        // Each new tag gets an entry with zero VR and VM and an empty name. The tags are given out
        // of order, from FFFE,E000 down to 0000,0000 and back up.
        const CDicomDictEntry& entry = dictionary.FindOrInsert(tag);
        EXPECT_EQ(entry.tag, tag);
        EXPECT_EQ(entry.vr, 0);
        EXPECT_EQ(entry.vmMin, 0);
        EXPECT_EQ(entry.vmMax, 0);
        EXPECT_TRUE(entry.name.empty());
    }
    // FindOrInsert on a tag already present hands back that entry by a writable reference. The
    // name set here is therefore what Find later returns, and the count stays at five.
    dictionary.FindOrInsert(MakeTag(0x0028, 0x0010)).name = "Rows";
    EXPECT_EQ(dictionary.GetCount(), 5u);
    EXPECT_EQ(dictionary.Find(MakeTag(0x0028, 0x0010))->name, "Rows");
    for (const std::uint32_t tag :
         {MakeTag(0x0000, 0x0000), MakeTag(0x0008, 0x0005), MakeTag(0xFFFE, 0xE000)})
        EXPECT_NE(dictionary.Find(tag), nullptr) << tag;
    // A tag never inserted stays absent, so FindOrInsert adds only the tags it is asked for.
    EXPECT_EQ(dictionary.Find(MakeTag(0x0028, 0x0011)), nullptr);
}

} // namespace
} // namespace dcm
