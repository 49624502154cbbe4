#pragma once
// The secrets of protected media: the 16-byte cipher key and the 32-byte access
// token that, when it appears on the command line, replaces the header line of a
// protected index. Both are settings; the built-in values are only the default
// with which pixra-media protects a medium when nothing else is configured.
//
// Where a value comes from, first match wins:
//   1. the environment: PIXRA_MEDIA_KEY (32 hexadecimal digits), PIXRA_ACCESS_TOKEN (32 bytes);
//   2. the settings file, "Media/Key" and "Media/AccessToken" in the same forms, which the
//      Qt layer reads and hands over in CMediaKeySettings;
//   3. the built-in value.
// A value that is present but malformed is an error, never replaced by the default.
// No value is ever put into a message.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct CMediaKeys {
    static constexpr std::size_t kKeySize = 16;
    static constexpr std::size_t kTokenSize = 32;

    std::array<std::uint8_t, kKeySize> key{};
    std::string accessToken; // kTokenSize bytes, no zero byte (it must fit on a command line)

    static CMediaKeys BuiltIn();
    bool operator==(const CMediaKeys&) const = default;
};

// The values of the settings file, as the Qt layer found them (absent when not set).
struct CMediaKeySettings {
    std::optional<std::string> key;
    std::optional<std::string> accessToken;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ReadProcessEnvironment(const char* name);

// 32 hexadecimal digits, either case, nothing else.
std::optional<std::array<std::uint8_t, CMediaKeys::kKeySize>> ParseMediaKeyHex(std::string_view text);
// Exactly 32 bytes without a zero byte.
bool IsValidAccessToken(std::string_view token);

// Fills `keys` from the sources above; on a malformed value answers false with `error`
// naming the setting (not its value).
[[nodiscard]] bool ResolveMediaKeys(CMediaKeys& keys, std::string& error,
                                    const CMediaKeySettings& settings = {},
                                    const EnvironmentLookup& environment = ReadProcessEnvironment);
