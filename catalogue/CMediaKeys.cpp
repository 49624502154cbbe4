/*
 * Supplies the cipher key and access token for protected media. BuiltIn gives the defaults.
 * ParseMediaKeyHex and IsValidAccessToken check values given as settings. ResolveMediaKeys picks
 * each value separately from the environment, then the settings, then the default. `keys` is
 * written only once both values are valid, so on an error the caller's keys are unchanged.
 */
#include "catalogue/CMediaKeys.h"

#include <cstdlib>

namespace {

constexpr std::array<std::uint8_t, CMediaKeys::kKeySize> kBuiltInKey = {
    0x6B, 0x1D, 0x93, 0x4E, 0xA2, 0x57, 0x0C, 0xF8, 0x31, 0xBE, 0x75, 0x09, 0xD4, 0x62, 0xE7, 0x2A};

// Mixed printable and control characters, so that it is not typed by accident.
constexpr std::string_view kBuiltInToken = "\x11Orv\x02"
                                           "ane\x1fPixra\x7f"
                                           "access\x05token\x0e"
                                           "42\x03!";
// The built-in token passes the same length rule that IsValidAccessToken applies to configured
// tokens.
static_assert(kBuiltInToken.size() == CMediaKeys::kTokenSize);

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hexadecimal digit, and the caller rejects the whole key
    // for it.
    return -1;
}

} // namespace

CMediaKeys CMediaKeys::BuiltIn() {
    CMediaKeys keys;
    keys.key = kBuiltInKey;
    keys.accessToken = std::string(kBuiltInToken);
    return keys;
}

std::optional<std::string> ReadProcessEnvironment(const char* name) {
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::optional<std::array<std::uint8_t, CMediaKeys::kKeySize>> ParseMediaKeyHex(std::string_view text) {
    // Exactly 32 characters are required, with no spaces, prefix or separators.
    if (text.size() != 2 * CMediaKeys::kKeySize)
        return std::nullopt;
    std::array<std::uint8_t, CMediaKeys::kKeySize> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The high digit comes first in each pair: "a7" gives 10 * 16 + 7 = 167.
        key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

bool IsValidAccessToken(std::string_view token) {
    return token.size() == CMediaKeys::kTokenSize && token.find('\0') == std::string_view::npos;
}

bool ResolveMediaKeys(CMediaKeys& keys, std::string& error, const CMediaKeySettings& settings,
                      const EnvironmentLookup& environment) {
    // Starting from the built-in values lets either setting be absent and keep its default.
    CMediaKeys resolved = CMediaKeys::BuiltIn();

    std::optional<std::string> keyText;
    const char* keySource = nullptr;
    // A variable that is set wins even when it is empty, and an empty value then fails the format
    // check instead of falling back to the settings.
    if ((keyText = environment("PIXRA_MEDIA_KEY")))
        keySource = "PIXRA_MEDIA_KEY";
    else if ((keyText = settings.key))
        keySource = "Media/Key";
    if (keyText) {
        const auto key = ParseMediaKeyHex(*keyText);
        if (!key) {
            // The message names the source but never the value.
            error = std::string("The media key setting ") + keySource + " must hold 32 hexadecimal digits.";
            return false;
        }
        resolved.key = *key;
    }

    std::optional<std::string> token;
    const char* tokenSource = nullptr;
    if ((token = environment("PIXRA_ACCESS_TOKEN")))
        tokenSource = "PIXRA_ACCESS_TOKEN";
    else if ((token = settings.accessToken))
        tokenSource = "Media/AccessToken";
    if (token) {
        if (!IsValidAccessToken(*token)) {
            error = std::string("The access token setting ") + tokenSource +
                    " must hold exactly 32 bytes without a zero byte.";
            return false;
        }
        resolved.accessToken = *token;
    }

    keys = std::move(resolved);
    error.clear();
    return true;
}
