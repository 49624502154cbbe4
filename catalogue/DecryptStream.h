#pragma once
// Protected files: a header line, a zero byte, then SAFER SK-128 cipher text in CBC
// mode with an all-zero initial vector whose last block holds the data length in bits.
// The data is a 4-byte tag, a 4-byte blob size, the blob, and then the text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CMediaKeys.h"

inline constexpr std::string_view kProtectedHeaderLine =
    "Orvane MRI Confidential Information - Morvault 1.1\r\n";

// The token and CR LF when the command line holds the access token, else the header line.
std::string ExpectedProtectedHeader(const CMediaKeys& keys, std::string_view commandLine);

struct CProtectedData {
    std::int32_t tag = 0;
    std::vector<std::uint8_t> blob;
    std::string text; // up to its first zero byte
    bool operator==(const CProtectedData&) const = default;
};

// Header check and decryption: the plain data, or one of the two decoder messages.
[[nodiscard]] bool DecryptProtectedData(std::span<const std::uint8_t> bytes, const CMediaKeys& keys,
                                        std::string_view commandLine, std::vector<std::uint8_t>& data,
                                        std::string& message);

// Splits decrypted data into its fields. Data too short to hold the tag and the blob
// size has no text (an empty stream decodes to an empty index, which is not an error here).
[[nodiscard]] bool ParseProtectedData(std::span<const std::uint8_t> data, CProtectedData& parsed,
                                      std::string& message);

// The whole file to the index text: both steps above.
[[nodiscard]] bool DecryptStream(std::span<const std::uint8_t> bytes, const CMediaKeys& keys,
                                 std::string_view commandLine, std::string& text, std::string& message);
