// Element classes: syntax checks, conversions, binary alignment, multiplicity, text.

#include <gtest/gtest.h>

#include <sstream>

#include "dcm/dictionary.h"
#include "dcm/stream.h"
#include "dcm/tags.h"

namespace {

using dcm::MakeTag;

// Creates the element for (tag, VR) with the plain factory and reads `value` into it.
std::unique_ptr<dcm::CDicomTag> ReadElement(std::uint32_t tag, char vr1, char vr2, std::string_view value,
                                            bool bigEndian = false) {
    // The header length is the value's own byte count, so Read consumes exactly the bytes passed
    // in. For "MR" that is 2. VrCode packs the two VR letters into the code the factory switches
    // on.
    dcm::DicomTagHeader header{tag, dcm::VrCode(vr1, vr2), static_cast<std::uint32_t>(value.size())};
    const dcm::CDicomTagFactory factory;
    // FactoryChoosesTheClass shows Create returns null for some codes (NA, Unknown, OF). Every
    // call of ReadElement passes a code for which an element is built.
    auto element = factory.Create(header, nullptr);
    const std::vector<std::uint8_t> bytes(value.begin(), value.end());
    // The stream's bigEndian flag is what binary elements follow when decoding.
    // BinaryValuesFollowTheStreamByteOrder checks that one set of bytes gives swapped values when
    // the flag is set.
    dcm::CDicomIFStream in(dcm::CFileBuffer::FromBytes(bytes));
    in.bigEndian = bigEndian;
    element->Read(in, dcm::BuiltinDictionary(), factory, nullptr, bigEndian ? 8 : 4);
    return element;
}

// Casts the reference to the concrete class. A row whose VR built another class throws
// std::bad_cast, which fails the test, instead of reading the wrong values.
template <class Class> std::vector<typename Class::Value> ValuesOf(const dcm::CDicomTag& element) {
    return dynamic_cast<const Class&>(element).Values();
}

// With omitHeader true no dictionary is passed and only the values come out, e.g. "1.5\\-2000".
// With false the builtin dictionary adds the tag name, which gives the padded line checked in
// PrintsHeaderNameAndValue.
std::string Printed(const dcm::CDicomTag& element, bool omitHeader = true) {
    std::ostringstream out;
    element.Print(out, omitHeader, omitHeader ? nullptr : &dcm::BuiltinDictionary());
    return out.str();
}

// One row per value check. `printed` is compared only when `valid` is true. Invalid rows instead
// expect the element to keep no values.
struct TextCase {
    const char* name;
    char vr1, vr2;
    std::string_view value;
    bool valid;
    const char* printed; // rendering of the values when valid
};

// clang-format off
const TextCase kTextCases[] = {
    {"CS four values",                'C','S', "ORIGINAL\\PRIMARY\\M\\ND", true, "ORIGINAL\\PRIMARY\\M\\ND"},
    {"CS double backslash",           'C','S', "ORIGINAL\\\\PRIMARY", true, "ORIGINAL\\PRIMARY"},
    {"CS lower case",                 'C','S', "original", false, ""},
    {"CS first of two too long",      'C','S', "ABCDEFGHIJKLMNOPQ\\A", false, ""},
    {"CS single long value",          'C','S', "ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLMNOPQRST"},
    {"CS trailing backslash",         'C','S', "MR\\", false, ""},
    {"CS padded",                     'C','S', "MR", true, "MR"},
    {"DA eight digits",               'D','A', "20050131", true, "20050131"},
    {"DA with points",                'D','A', "2005.01.31", true, "20050131"},
    {"DA with space",                 'D','A', "20050131 ", false, ""},
    {"DA nine characters",            'D','A', "2005.0131", false, ""},
    {"DS blank then two values",      'D','S', " 1.5\\-2e3", true, "1.5\\-2000"},
    {"DS lone point",                 'D','S', ".", false, ""},
    {"DS seventeen characters",       'D','S', "1.234567890123456", false, ""},
    {"DS sixteen characters",         'D','S', "1.23456789012345", true, "1.23457"},
    {"DS padded with space",          'D','S', "5 ", true, "5"},
    {"DS exponent without digits",    'D','S', "1e", false, ""},
    {"IS signed with spaces",         'I','S', " -12 \\+7", true, "-12\\7"},
    {"IS without digits",             'I','S', "+", false, ""},
    {"TM with fraction",              'T','M', "101530.123456", true, "101530"},
    {"TM hours and minutes",          'T','M', "1015", true, "101500"},
    {"TM with colons",                'T','M', "10:15:30", true, "101530"},
    {"TM two short values",           'T','M', "1015\\1230", false, ""},
    {"TM seven fraction digits",      'T','M', "101530.1234567", false, ""},
    {"TM leading space",              'T','M', " 101530", false, ""},
    {"UI with NUL pad",               'U','I', std::string_view("1.2.840.10008.1.2\0", 18), true, "1.2.840.10008.1.2"},
    {"UI with space pad",             'U','I', "1.2.840.10008.1.2 ", false, ""},
    {"UI of 65 bytes",                'U','I', "1.2345678901234567890123456789012345678901234567890123456789012345", false, ""},
    {"AE value",                      'A','E', " STORE_SCP ", true, "STORE_SCP"},
    {"AE seventeen characters",       'A','E', "ABCDEFGHIJKLMNOPQ", false, ""},
    {"AE space inside",               'A','E', "AB CD", false, ""},
    {"AS years",                      'A','S', "045Y", true, "45Y"},
    {"AS stopping short",             'A','S', "04", true, "4"},
    {"AS bad unit",                   'A','S', "045X", false, ""},
    {"LO with escape",                'L','O', "Caf\x1b" "e", true, "Caf\x1b" "e"},
    {"LO with tab",                   'L','O', "a\tb", false, ""},
    {"PN trailing backslash",         'P','N', "Doe^John\\", true, "Doe^John"},
    {"PN with CR",                    'P','N', "Doe\r", false, ""},
    {"DT full",                       'D','T', "20050131101530.123456+0100", true, "20050131101530.123456+0100"},
    {"DT short at end",               'D','T', "2005", true, "2005"},
    {"DT short before fraction",      'D','T', "2005.123456", false, ""},
};
// clang-format on

class TextValues : public ::testing::TestWithParam<TextCase> {};

// Every row uses the private tag (0009,1000), so the VR comes only from the row. An invalid value
// leaves the element flagged and empty: "CS lower case" keeps multiplicity 0 rather than its one
// value.
TEST_P(TextValues, CheckDecidesWhetherValuesAreKept) {
    const TextCase& c = GetParam();
    const auto element = ReadElement(MakeTag(0x0009, 0x1000), c.vr1, c.vr2, c.value);
    EXPECT_EQ(element->IsInvalid(), !c.valid);
    if (c.valid)
        EXPECT_EQ(Printed(*element), c.printed);
    else
        EXPECT_EQ(element->GetMultiplicity(), 0);
}

// gtest accepts only letters, digits and '_' in parameter names, so every other character becomes
// '_'. For example, "CS four values" turns into "CS_four_values".
INSTANTIATE_TEST_SUITE_P(Elements, TextValues, ::testing::ValuesIn(kTextCases), [](const auto& row) {
    std::string name = row.param.name;
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Conversions from text to values. DA "2005.01.31" drops the points into {2005, 1, 31}. TM "1015"
// fills the missing seconds with 0. AS keeps number and unit apart, so "006M" is {6, 'M'}. UI
// loses its trailing NUL pad byte.
TEST(Elements, ConvertsDatesTimesAndAges) {
    auto da = ReadElement(MakeTag(0x0008, 0x0020), 'D', 'A', "2005.01.31");
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_DA>(*da), (std::vector<dcm::DateValue>{{2005, 1, 31}}));
    auto tm = ReadElement(MakeTag(0x0008, 0x0031), 'T', 'M', "1015");
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_TM>(*tm), (std::vector<dcm::TimeValue>{{10, 15, 0}}));
    auto as = ReadElement(MakeTag(0x0010, 0x1010), 'A', 'S', "045Y\\006M");
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_AS>(*as), (std::vector<dcm::AgeValue>{{45, 'Y'}, {6, 'M'}}));
    auto ui = ReadElement(MakeTag(0x0002, 0x0010), 'U', 'I', std::string_view("1.2.840.10008.1.2\0", 18));
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_UI>(*ui), std::vector<std::string>{"1.2.840.10008.1.2"});
}

// 1025 bytes is too long for both ST and LT. ST then keeps no value, while LT is flagged invalid
// yet still keeps its text. LT drops trailing space, CR and LF ("note \r\n" gives "note"). UT
// takes 1026 bytes and keeps the trailing space.
TEST(Elements, ShortAndLongTextLimits) {
    const std::string long1025(1025, 'x');
    auto st = ReadElement(MakeTag(0x0008, 0x0081), 'S', 'T', long1025);
    EXPECT_TRUE(st->IsInvalid());
    EXPECT_EQ(st->GetMultiplicity(), 0);
    auto lt = ReadElement(MakeTag(0x0020, 0x4000), 'L', 'T', long1025);
    EXPECT_TRUE(lt->IsInvalid());
    EXPECT_EQ(dynamic_cast<const dcm::CDicomTag_LT&>(*lt).Text(), long1025);
    auto trimmed = ReadElement(MakeTag(0x0020, 0x4000), 'L', 'T', "note \r\n");
    EXPECT_EQ(dynamic_cast<const dcm::CDicomTag_LT&>(*trimmed).Text(), "note");
    auto ut = ReadElement(MakeTag(0x0040, 0xA160), 'U', 'T', long1025 + " ");
    EXPECT_FALSE(ut->IsInvalid());
    EXPECT_EQ(dynamic_cast<const dcm::CDicomTag_UT&>(*ut).Text().size(), 1026u);
}

// Each badLength leaves a remainder against the VR's value size, and `message` is compared word
// for word with the exception text.
struct AlignmentCase {
    char vr1, vr2;
    std::size_t badLength;
    const char* message;
};
// The value sizes are 4 bytes for AT, FL, SL and UL, 8 for FD, and 2 for SS and US. So 6, 12, 6,
// 2, 3, 5 and 3 are never whole multiples; SL's 2 is less than one value.
const AlignmentCase kAlignment[] = {
    {'A', 'T', 6, "unalligned data in AT"}, {'F', 'D', 12, "unalligned data in FD"},
    {'F', 'L', 6, "unalligned data in FL"}, {'S', 'L', 2, "unalligned data in SL"},
    {'S', 'S', 3, "unalligned data in SS"}, {'U', 'L', 5, "unalligned data in UL"},
    {'U', 'S', 3, "unalligned data in US"},
};

// ReadElement only returns if Read did not throw, so reaching ADD_FAILURE means a misaligned
// length was accepted. An exception of another type leaves the loop and fails the test.
TEST(Elements, MisalignedBinaryValuesThrowTheirMessage) {
    for (const auto& c : kAlignment) {
        SCOPED_TRACE(c.message);
        try {
            ReadElement(MakeTag(0x0009, 0x1000), c.vr1, c.vr2, std::string(c.badLength, '\0'));
            ADD_FAILURE() << "no exception";
        } catch (const dcm::CDicomException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The same four bytes are read both ways. Little endian gives 0x0201 and 0x0403; big endian gives
// 0x0102 and 0x0304. AT builds its group/element pair from the two big-endian 16-bit values.
TEST(Elements, BinaryValuesFollowTheStreamByteOrder) {
    const std::string raw("\x01\x02\x03\x04", 4);
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_US>(*ReadElement(MakeTag(0x0028, 0x0010), 'U', 'S', raw)),
              (std::vector<std::uint16_t>{0x0201, 0x0403}));
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_US>(*ReadElement(MakeTag(0x0028, 0x0010), 'U', 'S', raw, true)),
              (std::vector<std::uint16_t>{0x0102, 0x0304}));
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_AT>(*ReadElement(MakeTag(0x0028, 0x0009), 'A', 'T', raw, true)),
              (std::vector<dcm::TagPair>{{0x0102, 0x0304}}));
    // These eight bytes are the big-endian encoding of the double 1.25, so the FD read must swap
    // them to get it back.
    const std::string fd("\x3f\xf4\x00\x00\x00\x00\x00\x00", 8);
    EXPECT_EQ(ValuesOf<dcm::CDicomTag_FD>(*ReadElement(MakeTag(0x0018, 0x9087), 'F', 'D', fd, true)),
              std::vector<double>{1.25});
    // OW words follow the stream's byte order too. A big-endian read of the raw bytes must give
    // 0x0102 and 0x0304, not the little-endian pairs.
    auto ow = ReadElement(MakeTag(0x7FE0, 0x0010), 'O', 'W', raw, true);
    const auto words = dynamic_cast<const dcm::CDicomTag_OW&>(*ow).Words();
    EXPECT_EQ(std::vector<std::uint16_t>(words.begin(), words.end()),
              (std::vector<std::uint16_t>{0x0102, 0x0304}));
}

// One OB byte counts as 0 values and two bytes as 1. Empty US and UT values count 0. The backslash
// splits SH "A\\B" into 2 values, while LO "A\\B" counts 1.
TEST(Elements, MultiplicityRules) {
    EXPECT_EQ(ReadElement(MakeTag(0x0009, 0x1000), 'O', 'B', std::string(1, 'a'))->GetMultiplicity(), 0);
    EXPECT_EQ(ReadElement(MakeTag(0x0009, 0x1000), 'O', 'B', std::string(2, 'a'))->GetMultiplicity(), 1);
    EXPECT_EQ(ReadElement(MakeTag(0x0028, 0x0010), 'U', 'S', std::string(4, 'a'))->GetMultiplicity(), 1);
    EXPECT_EQ(ReadElement(MakeTag(0x0028, 0x0010), 'U', 'S', "")->GetMultiplicity(), 0);
    EXPECT_EQ(ReadElement(MakeTag(0x0009, 0x1000), 'L', 'O', "A\\B")->GetMultiplicity(), 1);
    EXPECT_EQ(ReadElement(MakeTag(0x0009, 0x1000), 'S', 'H', "A\\B")->GetMultiplicity(), 2);
    // Eight bytes of UL hold two 4-byte values, so the private tag reports multiplicity 2.
    EXPECT_EQ(ReadElement(MakeTag(0x0009, 0x1000), 'U', 'L', std::string(8, 'a'))->GetMultiplicity(), 2);
    EXPECT_EQ(ReadElement(MakeTag(0x0009, 0x1000), 'U', 'T', "")->GetMultiplicity(), 0);
}

// Length 3 is odd for 16-bit words. After Read the stream sits at 3, so the last odd byte is
// consumed but not kept, leaving one word. The fourth byte, 0xEE, lies past the value and stays
// unread.
TEST(Elements, OddLengthWordsConsumeTheirLastByte) {
    const dcm::CDicomTagFactory factory;
    dcm::DicomTagHeader header{MakeTag(0x7FE0, 0x0010), dcm::vr::OW, 3};
    auto element = factory.Create(header, nullptr);
    const std::vector<std::uint8_t> bytes{1, 0, 9, 0xEE};
    dcm::CDicomIFStream in(dcm::CFileBuffer::FromBytes(bytes));
    element->Read(in, dcm::BuiltinDictionary(), factory, nullptr, 4);
    EXPECT_EQ(in.Tell(), 3u);
    EXPECT_EQ(dynamic_cast<const dcm::CDicomTag_OW&>(*element).Words().size(), 1u);
}

// A length of 0xFFFFFFF0 against only 16 bytes of data must throw the EOF exception for binary,
// word and text VRs alike.
TEST(Elements, ValueLongerThanTheDataThrowsEOFBeforeReading) {
    const dcm::CDicomTagFactory factory;
    for (std::uint16_t code : {dcm::vr::OB, dcm::vr::OW, dcm::vr::LO, dcm::vr::US, dcm::vr::UT}) {
        dcm::DicomTagHeader header{MakeTag(0x0009, 0x1000), code, 0xFFFFFFF0};
        auto element = factory.Create(header, nullptr);
        const std::vector<std::uint8_t> bytes(16, 0);
        dcm::CDicomIFStream in(dcm::CFileBuffer::FromBytes(bytes));
        EXPECT_THROW(element->Read(in, dcm::BuiltinDictionary(), factory, nullptr, 4),
                     dcm::CDicomException_EOF);
    }
}

// Bytes 00 01 read little endian give 256. With the dictionary, the tag is followed by padding,
// the name "Rows" and " : ". Without it, tag and value are simply joined.
TEST(Elements, PrintsHeaderNameAndValue) {
    auto rows = ReadElement(MakeTag(0x0028, 0x0010), 'U', 'S', std::string("\x00\x01", 2));
    EXPECT_EQ(Printed(*rows, false), "0028,0010 " + std::string(46, ' ') + "Rows : 256");
    std::ostringstream noDictionary;
    rows->Print(noDictionary, false, nullptr);
    EXPECT_EQ(noDictionary.str(), "0028,0010256");
    // AT bytes 18 00 63 10 print as the tag they hold, 0018,1063. UN and OB print placeholders
    // instead of their bytes. SS ff ff prints as the signed value -1.
    EXPECT_EQ(Printed(*ReadElement(MakeTag(0x0028, 0x0009), 'A', 'T', std::string("\x18\x00\x63\x10", 4))),
              "0018,1063");
    EXPECT_EQ(Printed(*ReadElement(MakeTag(0x0009, 0x1000), 'U', 'N', "ab")), "<unknown>");
    EXPECT_EQ(Printed(*ReadElement(MakeTag(0x0009, 0x1000), 'O', 'B', "ab")), "<binary data>");
    EXPECT_EQ(Printed(*ReadElement(MakeTag(0x0009, 0x1000), 'S', 'S', std::string("\xff\xff", 2))), "-1");
}

// Create can rewrite the header it is given: Pixel Data declared UN gets an OW element, and
// pixelsAsUN.vr becomes OW. Declared OB, it stays OB.
TEST(Elements, FactoryChoosesTheClass) {
    const dcm::CDicomTagFactory factory;
    dcm::DicomTagHeader pixelsAsUN{dcm::tags::PixelData, dcm::vr::UN, 0};
    EXPECT_NE(dynamic_cast<dcm::CDicomTag_OW*>(factory.Create(pixelsAsUN, nullptr).get()), nullptr);
    EXPECT_EQ(pixelsAsUN.vr, dcm::vr::OW);
    dcm::DicomTagHeader pixelsAsOB{dcm::tags::PixelData, dcm::vr::OB, 0};
    EXPECT_NE(dynamic_cast<dcm::CDicomTag_OB*>(factory.Create(pixelsAsOB, nullptr).get()), nullptr);
    // An Item tag with no VR becomes a sequence item. Any other tag with no VR becomes UN, and NA,
    // Unknown and OF produce no element at all.
    dcm::DicomTagHeader item{dcm::tags::Item, dcm::vr::None, 0};
    EXPECT_NE(dynamic_cast<dcm::CDicomTag_SQItem*>(factory.Create(item, nullptr).get()), nullptr);
    dcm::DicomTagHeader noVR{MakeTag(0x0009, 0x1000), dcm::vr::None, 0};
    EXPECT_NE(dynamic_cast<dcm::CDicomTag_UN*>(factory.Create(noVR, nullptr).get()), nullptr);
    for (std::uint16_t code : {dcm::vr::NA, dcm::vr::Unknown, dcm::VrCode('O', 'F')}) {
        dcm::DicomTagHeader h{MakeTag(0x0009, 0x1000), code, 0};
        EXPECT_EQ(factory.Create(h, nullptr), nullptr);
    }
}

} // namespace
