// Text values decoded by their Specific Character Set: every set against Unicode text,
// the code extensions, and the bytes no set can decode.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "dcm/CharacterSets.h"
#include "dcm/TextCodec.h"
#include "dcm/dictionary.h"
#include "dcm/image.h"
#include "dcm/stream.h"
#include "dcm/tags.h"

namespace {

using namespace std::string_view_literals;

// True when `s` is well-formed UTF-8 (no overlong form, surrogate or code point past U+10FFFF).
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80                 ? 1
                        : c >= 0xC2 && c <= 0xDF ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

struct Case {
    const char* what;
    std::string_view charset;
    std::string_view bytes;
    std::string_view text;
};

// The bytes were made once with the iconv command line from the text, as
//   printf '%s' 'Buc^Jérôme' | iconv -f UTF-8 -t ISO-8859-1
// with the iconv set named in each row. For the code extensions each piece was encoded
// on its own and the escape sequence written in front of it by hand where iconv writes
// none: ISO-2022-JP and ISO-2022-JP-2 write their own (JIS X 0208, JIS X 0212), the
// JIS X 0201 katakana are SHIFT_JIS single bytes, KS X 1001 is EUC-KR after ESC $ ) C,
// GB 2312 is EUC-CN (iconv GB2312) after ESC $ ) A, and the ISO 8859 and TIS-620 bytes
// follow ESC - F and the like.
const Case kEverySet[] = {
    {"Latin-1", "ISO_IR 100", "Buc^J\xe9r\xf4me", "Buc^Jérôme"},
    {"Latin-2 (ISO-8859-2)", "ISO_IR 101", "Dvo\xf8\xe1k^Anton\xedn", "Dvořák^Antonín"},
    {"Latin-3 (ISO-8859-3)", "ISO_IR 109",
     "\xd5u\xbf"
     "eppi^\xa1"
     "abib",
     "Ġużeppi^Ħabib"},
    {"Latin-4 (ISO-8859-4)", "ISO_IR 110", "\xd3\xbani\xf1\xb9^J\xe0nis", "Ķēniņš^Jānis"},
    {"Cyrillic (ISO-8859-5)", "ISO_IR 144", "\xbb\xee\xda\xe1\xd5\xdc\xd1\xe3\xe0\xd3", "Люксембург"},
    {"Arabic (ISO-8859-6)", "ISO_IR 127", "\xe2\xc8\xc7\xe6\xea^\xe4\xe6\xd2\xc7\xd1", "قباني^لنزار"},
    {"Greek (ISO-8859-7)", "ISO_IR 126", "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2", "Διονυσιος"},
    {"Hebrew (ISO-8859-8)", "ISO_IR 138", "\xf9\xf8\xe5\xef^\xe3\xe1\xe5\xf8\xe4", "שרון^דבורה"},
    {"Latin-5 (ISO-8859-9)", "ISO_IR 148",
     "\xc7"
     "a\xf0lar^\xde\xfckr\xfc",
     "Çağlar^Şükrü"},
    {"Latin-9 (ISO-8859-15)", "ISO_IR 203", "\xbcuvre^\xbeves \xa4", "Œuvre^Ÿves €"},
    {"Thai (TIS-620)", "ISO_IR 166", "\xca\xc1\xaa\xd2\xc2^\xe3\xa8\xb4\xd5", "สมชาย^ใจดี"},
    {"JIS X 0201 katakana (SHIFT_JIS)", "ISO_IR 13", "\xd4\xcf\xc0\xde^\xc0\xdb\xb3", "ﾔﾏﾀﾞ^ﾀﾛｳ"},
    {"UTF-8", "ISO_IR 192", "Wang^XiaoDong=\xe7\x8e\x8b^\xe5\xb0\x8f\xe6\x9d\xb1 \xf0\x9f\x98\x80",
     "Wang^XiaoDong=王^小東 😀"},
    {"GB18030, with a four-byte character", "GB18030",
     "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab \x95"
     "2\x82"
     "6\xa2\xe3",
     "Wang^XiaoDong=王^小东 𠀀€"},
    {"GBK, a trail byte 0x5C beside a real backslash", "GBK", "\x81\x5c\x5c\xcd\xf5^\xd0\xa1\xb6\xab",
     "乗\\王^小东"},
    {"JIS X 0208 (ISO-2022-JP)", "\\ISO 2022 IR 87",
     "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B",
     "Yamada^Tarou=山田^太郎=やまだ^たろう"},
    {"JIS X 0201 then JIS X 0208", "ISO 2022 IR 13\\ISO 2022 IR 87",
     "\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎"},
    {"JIS X 0212 (ISO-2022-JP-2)", "ISO 2022 IR 6\\ISO 2022 IR 87\\ISO 2022 IR 159",
     "Mori^Ogai=\x1b$B?9\x1b(B^\x1b$(Dl?\x1b$B30\x1b(B", "Mori^Ogai=森^鷗外"},
    {"KS X 1001 (EUC-KR)", "\\ISO 2022 IR 149",
     "Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf",
     "Hong^Gildong=洪^吉洞=홍^길동"},
    {"GB 2312 (EUC-CN)", "\\ISO 2022 IR 58", "Wang^XiaoDong=\x1b$)A\xcd\xf5^\x1b$)A\xd0\xa1\xb6\xab",
     "Wang^XiaoDong=王^小东"},
    {"Latin-1, then Greek and Cyrillic by escape", "ISO 2022 IR 100\\ISO 2022 IR 126\\ISO 2022 IR 144",
     "J\xe9r\xf4me \x1b-F\xc4\xdf\xf9\xed \x1b-L\xbb\xee\xda", "Jérôme Δίων Люк"},
    {"every single-byte G1 set by its escape", "\\ISO 2022 IR 100",
     "\x1b-A\xe9\x1b-B\xf8\x1b-C\xb1\x1b-D\xf3\x1b-L\xb6\x1b-G\xe2\x1b-F\xc4\x1b-H\xf9\x1b-M\xfe\x1b-b\xa4"
     "\x1b-T\xa1",
     "éřħķЖقΔשş€ก"},
    {"TIS-620 by escape", "\\ISO 2022 IR 166", "\x1b-T\xe4\xb7\xc2 ok", "ไทย ok"},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& row) {
    std::string name = row.param.what;
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

class EverySet : public ::testing::TestWithParam<Case> {};

TEST_P(EverySet, DecodesToItsUnicodeText) {
    const Case& c = GetParam();
    EXPECT_EQ(dcm::DecodePersonName(c.bytes, c.charset), c.text);
    EXPECT_EQ(dcm::DecodeText(c.bytes, c.charset), c.text);
    // Every prefix, cut inside a character or an escape sequence as it may be, is still
    // well-formed text.
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
        EXPECT_TRUE(IsUtf8(dcm::DecodePersonName(c.bytes.substr(0, n), c.charset))) << n;
        EXPECT_TRUE(IsUtf8(dcm::DecodeText(c.bytes.substr(0, n), c.charset))) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, EverySet, ::testing::ValuesIn(kEverySet), CaseName);

// What no set can decode is read as Windows-1252, byte for byte, and decoding goes on.
const Case kUndecodable[] = {
    {"UTF-8 cut short at the end", "ISO_IR 192", "A\xc3", "AÃ"},
    {"UTF-8 cut short before ASCII", "ISO_IR 192", "\xe2\x82x", "â‚x"},
    {"UTF-8 overlong slash", "ISO_IR 192", "\xc0\xaf", "À¯"},
    {"UTF-8 surrogate", "ISO_IR 192", "\xed\xa0\x80", "í\u00a0€"},
    {"UTF-8 past U+10FFFF", "ISO_IR 192", "\xf4\x90\x80\x80", "ô\u0090€€"},
    {"GB18030 lead byte at the end", "GB18030", "\xcd\xf5\xcd", "王Í"},
    {"GB18030 four-byte form cut short", "GB18030",
     "\x81"
     "0\x81",
     "\u0081"
     "0\u0081"},
    {"GBK lead byte before a space", "GBK", "\xcd \xcd\xf5", "Í 王"},
    {"Greek byte 0xD2 unassigned", "ISO_IR 126", "\xc4\xd2", "ΔÒ"},
    {"Latin-3 byte 0xA5 unassigned", "ISO_IR 109", "\xa5\xb1", "¥ħ"},
    {"C1 bytes in Latin-1 read as the code page's quotes", "ISO_IR 100", "\x93Jo\x94", "“Jo”"},
    {"high bytes in the default repertoire", "ISO_IR 6", "Caf\xe9 \x80", "Café €"},
    {"high bytes with no G1 set designated", "\\ISO 2022 IR 87", "Caf\xe9", "Café"},
    {"JIS X 0208 cut after one byte", "\\ISO 2022 IR 87", "\x1b$B;3E", "山E"},
    {"JIS X 0208 pair broken by a control", "\\ISO 2022 IR 87", "\x1b$B;\r3E", ";\r3E"},
    {"KS X 1001 lead byte before ASCII", "\\ISO 2022 IR 149",
     "\x1b$)C\xb0"
     "A",
     "°A"},
    {"JIS X 0201 G1 byte past the katakana", "ISO_IR 13", "\xb1\xe0", "ｱà"},
    {"an escape nobody designates with is kept", "\\ISO 2022 IR 87", "\x1b$Zab", "\x1b$Zab"},
    {"an escape cut short is kept", "\\ISO 2022 IR 87", "ab\x1b$", "ab\x1b$"},
    {"escape sequences are not read without code extensions", "ISO_IR 100", "\x1b-F\xc4", "\x1b-FÄ"},
    {"an unknown term alone: Windows-1252", "ISO_IR 999", "\x80\xe9", "€é"},
    {"an unknown first term with extensions", "ISO_IR 999\\ISO 2022 IR 87", "\xe9\x1b$B;3\x1b(B", "é山"},
    {"padding spaces around the terms", " ISO_IR 144 ", "\xbb\xee", "Лю"},
    {"UTF-8 admits no code extensions", "ISO_IR 192\\ISO 2022 IR 87", "\x1b$B;3", "\x1b$B;3"},
};

class Undecodable : public ::testing::TestWithParam<Case> {};

TEST_P(Undecodable, ReadsAsWindows1252AndGoesOn) {
    const Case& c = GetParam();
    const std::string decoded = dcm::DecodePersonName(c.bytes, c.charset);
    EXPECT_EQ(decoded, c.text);
    EXPECT_TRUE(IsUtf8(decoded));
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, Undecodable, ::testing::ValuesIn(kUndecodable), CaseName);

TEST(CharacterSets, WithoutACharacterSetEveryByteReadsAsWindows1252) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string expected = dcm::Windows1252ToUtf8(all);
    // ISO_IR 100 is the set the scanner declares; it must read as it always has.
    for (const std::string_view charset :
         {""sv, "  "sv, "\\"sv, "ISO_IR 100"sv, "ISO_IR 6"sv, "NO SUCH SET"sv}) {
        EXPECT_EQ(dcm::DecodeText(all, charset), expected) << charset;
        EXPECT_EQ(dcm::DecodePersonName(all, charset), expected) << charset;
    }
}

// The same bytes: at '^' and '=' a person name returns to the initial set, a text does not;
// at '\' both do. Latin-1 is initial, Greek designated.
TEST(CharacterSets, DelimitersReturnToTheInitialSet) {
    constexpr std::string_view charset = "ISO 2022 IR 100\\ISO 2022 IR 126";
    constexpr std::string_view bytes = "\x1b-F\xc4^\xc4=\xc4\\\xc4";
    EXPECT_EQ(dcm::DecodePersonName(bytes, charset), "Δ^Ä=Ä\\Ä");
    EXPECT_EQ(dcm::DecodeText(bytes, charset), "Δ^Δ=Δ\\Ä");
    // A line end does too, in any text.
    EXPECT_EQ(dcm::DecodeText("\x1b-F\xc4\r\n\xc4", charset), "Δ\r\nÄ");
}

// Inside a double-byte G0 set the bytes of '^', '=' and '\' are halves of characters:
// 住 is JIS X 0208 0x3D3B ("=;"), 五 0x385E ("8^"), 俑 0x505C ("P\").
TEST(CharacterSets, DelimiterBytesInsideDoubleByteCharactersDoNotSplit) {
    constexpr std::string_view charset = "\\ISO 2022 IR 87";
    // printf '住吉' | iconv -t ISO-2022-JP, '^', printf '五郎　俑' | iconv -t ISO-2022-JP
    constexpr std::string_view bytes = "\x1b$B=;5H\x1b(B^\x1b$B8^O:!!P\\\x1b(B";
    EXPECT_EQ(dcm::DecodePersonName(bytes, charset), "住吉^五郎　俑");
    EXPECT_EQ(dcm::DecodeText(bytes, charset), "住吉^五郎　俑");
}

TEST(CharacterSets, KnowsTheDefinedTerms) {
    for (const std::string_view term :
         {"ISO_IR 6"sv, "ISO_IR 100"sv, "ISO_IR 203"sv, "ISO_IR 13"sv, "ISO_IR 166"sv, "ISO_IR 192"sv,
          "GB18030"sv, "GBK"sv, "ISO 2022 IR 6"sv, "ISO 2022 IR 148"sv, "ISO 2022 IR 87"sv,
          "ISO 2022 IR 159"sv, "ISO 2022 IR 149"sv, "ISO 2022 IR 58"sv, " ISO_IR 144 "sv})
        EXPECT_TRUE(dcm::IsKnownCharacterSet(term)) << term;
    for (const std::string_view term : {""sv, "ISO_IR 87"sv, "ISO 2022 IR 192"sv, "ISO_IR 1000"sv,
                                        "iso_ir 100"sv, "ISO_IR 10"sv, "ISO 2022 IR 146"sv, "UTF-8"sv})
        EXPECT_FALSE(dcm::IsKnownCharacterSet(term)) << term;
}

// Each thread keeps its own converters; decoding at once in several gives each the same text.
TEST(CharacterSets, DecodesInSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (std::size_t t = 0; t < failures.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i)
                for (const Case& c : kEverySet)
                    if (dcm::DecodePersonName(c.bytes, c.charset) != c.text)
                        ++failures[t];
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(CharacterSets, ReadsTheCharacterSetOfADataSet) {
    const auto read = [](const authoring::CDataSetBuilder& builder) {
        const auto bytes = authoring::WriteDicomFile(builder, authoring::Syntax::ExplicitLittle);
        auto ds = std::make_unique<dcm::CDicomTagStream>();
        std::string failure;
        EXPECT_TRUE(
            ds->ReadBuffer(dcm::CFileBuffer::FromBytes(bytes), dcm::BuiltinDictionary(), nullptr, &failure))
            << failure;
        return ds;
    };
    authoring::CDataSetBuilder japanese;
    japanese.Text(dcm::MakeTag(0x0008, 0x0005), "CS", "ISO 2022 IR 13\\ISO 2022 IR 87");
    EXPECT_EQ(dcm::GetSpecificCharacterSet(*read(japanese)), "ISO 2022 IR 13\\ISO 2022 IR 87");

    // The reader keeps no empty value; the set decodes the same without it.
    authoring::CDataSetBuilder korean;
    korean.Text(dcm::MakeTag(0x0008, 0x0005), "CS", "\\ISO 2022 IR 149");
    const std::string charset = dcm::GetSpecificCharacterSet(*read(korean));
    EXPECT_EQ(charset, "ISO 2022 IR 149");
    EXPECT_EQ(dcm::DecodePersonName("Hong=\x1b$)C\xfb\xf3^\xb0", charset),
              dcm::DecodePersonName("Hong=\x1b$)C\xfb\xf3^\xb0", "\\ISO 2022 IR 149"));

    EXPECT_EQ(dcm::GetSpecificCharacterSet(*read(authoring::CDataSetBuilder())), "");
}

} // namespace

namespace {

TEST(CharacterSets, TheImageDecodesItsNamesWholeAcrossBackslashBytes) {
    const struct {
        const char* label;
        const char* charset; // null: none declared
        std::string name, description;
        std::string expectedName, expectedDescription;
    } kCases[] = {
        {"none declared reads Windows-1252", nullptr, "M\xFCller^Hans", "T1 \x80", "M\u00FCller^Hans", "T1 \u20AC"},
        {"Latin-1", "ISO_IR 100", "M\xFCller^Hans", "caf\xE9", "M\u00FCller^Hans", "caf\u00E9"},
        // 0x81 0x5C is one character whose second byte is the value delimiter.
        {"GB18030 with a backslash trail byte", "GB18030", "\x81\x5C\xCC\xEF^\xBB\xA8\xD7\xD3", "\x81\x5C",
         "\u4E57\u7530^\u82B1\u5B50", "\u4E57"},
    };
    for (const auto& c : kCases) {
        authoring::ImageParams params;
        params.patientName = c.name;
        authoring::CDataSetBuilder dataSet = authoring::MakeImageDataSet(params);
        if (c.charset)
            dataSet.Text(dcm::MakeTag(0x0008, 0x0005), "CS", c.charset);
        dataSet.Text(dcm::MakeTag(0x0008, 0x1030), "LO", c.description);
        const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
        dcm::CDicomImage image;
        std::string failure;
        ASSERT_TRUE(image.LoadBuffer(bytes, dcm::BuiltinDictionary(), &failure)) << c.label << failure;
        EXPECT_EQ(image.GetPatientName(), c.expectedName) << c.label;
        EXPECT_EQ(image.GetStudyDescription(), c.expectedDescription) << c.label;
    }
}

} // namespace
