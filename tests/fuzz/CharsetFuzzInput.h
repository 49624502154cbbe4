#pragma once
// The input of fuzz_charsets, shared with its seed writer. The first byte chooses:
// its top bit a person name (set) or a text, its low bits one of kFuzzCharsets; a
// number past the list takes the character set from the input itself, up to its first
// NUL byte. The bytes that follow are the value.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzcharsets {

using namespace std::string_view_literals;

inline constexpr std::string_view kFuzzCharsets[] = {
    ""sv,
    "ISO_IR 6"sv,
    "ISO_IR 100"sv,
    "ISO_IR 101"sv,
    "ISO_IR 109"sv,
    "ISO_IR 110"sv,
    "ISO_IR 144"sv,
    "ISO_IR 127"sv,
    "ISO_IR 126"sv,
    "ISO_IR 138"sv,
    "ISO_IR 148"sv,
    "ISO_IR 203"sv,
    "ISO_IR 13"sv,
    "ISO_IR 166"sv,
    "ISO_IR 192"sv,
    "GB18030"sv,
    "GBK"sv,
    "\\ISO 2022 IR 87"sv,
    "ISO 2022 IR 13\\ISO 2022 IR 87"sv,
    "ISO 2022 IR 6\\ISO 2022 IR 87\\ISO 2022 IR 159"sv,
    "\\ISO 2022 IR 149"sv,
    "\\ISO 2022 IR 58"sv,
    "ISO 2022 IR 100\\ISO 2022 IR 126\\ISO 2022 IR 144"sv,
    "\\ISO 2022 IR 166"sv,
    "ISO 2022 IR 13\\ISO 2022 IR 87\\ISO 2022 IR 159\\ISO 2022 IR 149\\ISO 2022 IR 58"sv,
};
inline constexpr std::size_t kCharsetCount = sizeof kFuzzCharsets / sizeof kFuzzCharsets[0];

inline constexpr std::uint8_t kPersonName = 0x80;
// The selector that reads the character set from the input.
inline constexpr std::uint8_t kCharsetInInput = 0x7F;

} // namespace fuzzcharsets
