// Seeds for fuzz_charsets: a value in each character set of the list, as a person name
// and as a text, a few cut short or broken on purpose, and character sets spelt out in
// the input.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/CharsetFuzzInput.h"
#include "tests/fuzz/Seeds.h"

namespace {

struct Seed {
    // The spelling is looked up by Selector in fuzzcharsets::kFuzzCharsets; a spelling that is not
    // in that table gives the seed the kCharsetInInput selector, and the spelling itself is not
    // written into that seed.
    std::string_view charset; // one of the list
    std::string_view value;
};

// The same bytes as the character set tests (made there with iconv).
constexpr Seed kSeeds[] = {
    {"", "Buc^J\xe9r\xf4me \x80"},
    {"ISO_IR 100", "Buc^J\xe9r\xf4me"},
    {"ISO_IR 101", "Dvo\xf8\xe1k^Anton\xedn"},
    {"ISO_IR 109", "\xd5u\xbf"
                   "eppi^\xa1"
                   "abib"},
    {"ISO_IR 110", "\xd3\xbani\xf1\xb9^J\xe0nis"},
    {"ISO_IR 144", "\xbb\xee\xda\xe1\xd5\xdc\xd1\xe3\xe0\xd3"},
    {"ISO_IR 127", "\xe2\xc8\xc7\xe6\xea^\xe4\xe6\xd2\xc7\xd1"},
    {"ISO_IR 126", "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2"},
    {"ISO_IR 138", "\xf9\xf8\xe5\xef^\xe3\xe1\xe5\xf8\xe4"},
    {"ISO_IR 148", "\xc7"
                   "a\xf0lar^\xde\xfckr\xfc"},
    {"ISO_IR 203", "\xbcuvre^\xbeves \xa4"},
    {"ISO_IR 166", "\xca\xc1\xaa\xd2\xc2^\xe3\xa8\xb4\xd5"},
    {"ISO_IR 13", "\xd4\xcf\xc0\xde^\xc0\xdb\xb3"},
    {"ISO_IR 192", "Wang^XiaoDong=\xe7\x8e\x8b^\xe5\xb0\x8f\xe6\x9d\xb1 \xf0\x9f\x98\x80 \xc3"},
    {"GB18030", "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab \x95"
                "2\x82"
                "6\xa2\xe3 \x81"
                "0"},
    {"GBK", "\x81\x5c\x5c\xcd\xf5^\xd0\xa1\xb6\xab"},
    {"\\ISO 2022 IR 87",
     "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B"},
    {"\\ISO 2022 IR 87", "\x1b$B=;5H\x1b(B^\x1b$B8^O:!!P\\\x1b(B\x1b$B;"},
    {"ISO 2022 IR 13\\ISO 2022 IR 87", "\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(J^\x1b$BB@O:\x1b(J"},
    {"ISO 2022 IR 6\\ISO 2022 IR 87\\ISO 2022 IR 159", "Mori^Ogai=\x1b$B?9\x1b(B^\x1b$(Dl?\x1b$B30\x1b(B"},
    {"\\ISO 2022 IR 149",
     "Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf"},
    {"\\ISO 2022 IR 58", "Wang^XiaoDong=\x1b$)A\xcd\xf5^\x1b$)A\xd0\xa1\xb6\xab"},
    {"ISO 2022 IR 100\\ISO 2022 IR 126\\ISO 2022 IR 144",
     "J\xe9r\xf4me \x1b-F\xc4\xdf\xf9\xed \x1b-L\xbb\xee\xda"},
    {"\\ISO 2022 IR 166", "\x1b-T\xe4\xb7\xc2 ok\x1b$Z\x1b"},
    {"ISO 2022 IR 13\\ISO 2022 IR 87\\ISO 2022 IR 159\\ISO 2022 IR 149\\ISO 2022 IR 58",
     "\x1b-A\xe9\x1b-B\xf8\x1b-C\xb1\x1b-D\xf3\x1b-L\xb6\x1b-G\xe2\x1b-F\xc4\x1b-H\xf9\x1b-M\xfe\x1b-b\xa4"},
};

// A linear search that returns the position of the first exact match, narrowed to one byte. For
// example, a spelling at position 3 of kFuzzCharsets gives selector 3.
std::uint8_t Selector(std::string_view charset) {
    for (std::size_t i = 0; i < fuzzcharsets::kCharsetCount; ++i)
        if (fuzzcharsets::kFuzzCharsets[i] == charset)
            return static_cast<std::uint8_t>(i);
    // No match: the seed is marked as carrying its character set in the input, although Input only
    // appends the value bytes.
    return fuzzcharsets::kCharsetInInput;
}

// Builds the first byte followed by rest copied byte for byte, so selector 3 with "ab" gives {3,
// 'a', 'b'}. Embedded NULs in rest are kept because the view carries its own size.
std::vector<std::uint8_t> Input(std::uint8_t selector, std::string_view rest) {
    std::vector<std::uint8_t> bytes(rest.size() + 1);
    bytes[0] = selector;
    for (std::size_t i = 0; i < rest.size(); ++i)
        bytes[i + 1] = static_cast<std::uint8_t>(rest[i]);
    return bytes;
}

// Each seed i becomes two files built from the same value bytes: name_i, with the kPersonName bits
// set in the first byte, and text_i, without them.
void WriteSeeds(const std::filesystem::path& dir) {
    for (std::size_t i = 0; i < std::size(kSeeds); ++i) {
        const std::uint8_t selector = Selector(kSeeds[i].charset);
        const std::string n = std::to_string(i);
        fuzzseeds::WriteSeed(dir / ("name_" + n),
                             Input(selector | fuzzcharsets::kPersonName, kSeeds[i].value));
        fuzzseeds::WriteSeed(dir / ("text_" + n), Input(selector, kSeeds[i].value));
    }
    using namespace std::string_view_literals;
    // The sv literal keeps the embedded \0 and every byte after it. A plain literal would be
    // measured by string_view's const char* constructor and would end at the NUL.
    fuzzseeds::WriteSeed(
        dir / "spelt_out",
        Input(fuzzcharsets::kCharsetInInput, " ISO 2022 IR 100 \\\\ISO 2022 IR 149\0\x1b$)C\xfb\xf3^\xc4"sv));
    fuzzseeds::WriteSeed(
        dir / "spelt_out_unknown",
        Input(fuzzcharsets::kCharsetInInput | fuzzcharsets::kPersonName, "ISO_IR 999\0\x80\xff"sv));
    // Only a spelled-out name follows the first byte, with no NUL and no value. A plain literal is
    // fine here because it has no embedded NUL.
    fuzzseeds::WriteSeed(dir / "charset_only", Input(fuzzcharsets::kCharsetInInput, "GB18030"));
}

// Registers WriteSeeds under "charsets" when the static object is constructed.
const fuzzseeds::Register reg{"charsets", WriteSeeds};

} // namespace
