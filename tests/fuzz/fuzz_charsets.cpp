// Fuzzes the decoding of text values by their Specific Character Set: whatever the set
// and the bytes, the result is well-formed UTF-8, and without escape sequences no byte
// goes without a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dcm/CharacterSets.h"
#include "tests/fuzz/CharsetFuzzInput.h"

namespace {

// The number of characters, or none when `s` is not well-formed UTF-8.
std::ptrdiff_t CountUtf8(std::string_view s) {
    std::ptrdiff_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80                 ? 1
                              : c >= 0xC2 && c <= 0xDF ? 2
                              : c >= 0xE0 && c <= 0xEF ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        if (n == 0 || i + n > s.size())
            return -1;
        std::uint32_t cp = n == 1 ? c : c & (0x7Fu >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        i += n;
    }
    return count;
}

void Check(std::string_view value, const std::string& decoded) {
    const std::ptrdiff_t characters = CountUtf8(decoded);
    if (characters < 0)
        std::abort();
    // At most four bytes make one character (GB18030, UTF-8).
    if (value.find('\x1b') == std::string_view::npos &&
        characters * 4 < static_cast<std::ptrdiff_t>(value.size()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool personName = (data[0] & fuzzcharsets::kPersonName) != 0;
    const std::size_t choice = data[0] & 0x7F;
    std::string_view charset;
    if (choice < fuzzcharsets::kCharsetCount) {
        charset = fuzzcharsets::kFuzzCharsets[choice];
    } else {
        const auto end = rest.find('\0');
        charset = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    Check(rest, personName ? dcm::DecodePersonName(rest, charset) : dcm::DecodeText(rest, charset));
    (void)dcm::IsKnownCharacterSet(charset);
    return 0;
}
