// Where the key and the access token come from, and that bad values are errors.
#include <gtest/gtest.h>

#include <map>

#include "catalogue/CMediaKeys.h"

namespace {

// Each pair of digits gives one byte of kHexKey, in either case: "ab" gives 0xAB and "FE" gives
// 0xFE.
constexpr const char* kHex = "0123456789abcdefFEDCBA9876543210";
constexpr std::array<std::uint8_t, 16> kHexKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                  0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
// This is 32 bytes with a 0x01 byte inside, and resolving it from settings succeeds, so a control
// byte other than zero is accepted, unlike the zero byte in kBadSettings.
const std::string kToken32 = "abcdefghijklmnop\x01qrstuvwxyz01234";

// The lambda owns the moved map, so the lookup stays valid after Env returns. A name not in the
// map reads as unset (nullopt), so Env({}) is an environment with nothing set.
EnvironmentLookup Env(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(MediaKeys, BuiltInValuesHaveTheRightSizes) {
    const auto keys = CMediaKeys::BuiltIn();
    EXPECT_EQ(keys.key.size(), 16u);
    EXPECT_TRUE(IsValidAccessToken(keys.accessToken));
}

TEST(MediaKeys, TakesEnvironmentBeforeSettingsBeforeBuiltIn) {
    const auto builtIn = CMediaKeys::BuiltIn();
    CMediaKeys keys;
    std::string error;

    // With empty settings and nothing in the environment, both values fall back to the built-in
    // ones.
    ASSERT_TRUE(ResolveMediaKeys(keys, error, {}, Env({})));
    EXPECT_EQ(keys, builtIn);

    const CMediaKeySettings settings{"ffffffffffffffffffffffffffffffff", kToken32};
    ASSERT_TRUE(ResolveMediaKeys(keys, error, settings, Env({})));
    std::array<std::uint8_t, 16> allOnes{};
    allOnes.fill(0xFF);
    EXPECT_EQ(keys.key, allOnes);
    EXPECT_EQ(keys.accessToken, kToken32);

    const std::string envToken(32, 'T');
    // The environment wins over the settings just given, for the key and the token alike.
    ASSERT_TRUE(ResolveMediaKeys(keys, error, settings,
                                 Env({{"PIXRA_MEDIA_KEY", kHex}, {"PIXRA_ACCESS_TOKEN", envToken}})));
    EXPECT_EQ(keys.key, kHexKey);
    EXPECT_EQ(keys.accessToken, envToken);

    // Each value is resolved on its own.
    ASSERT_TRUE(ResolveMediaKeys(keys, error, {std::nullopt, kToken32}, Env({{"PIXRA_MEDIA_KEY", kHex}})));
    EXPECT_EQ(keys.key, kHexKey);
    EXPECT_EQ(keys.accessToken, kToken32);
}

struct BadSetting {
    const char* name;
    std::map<std::string, std::string> environment;
    CMediaKeySettings settings;
    const char* source;
    std::string value;
};

// Each case puts one malformed value in either the environment or the settings, and names the
// source the error must mention. For the zero-byte token, value holds only the text before the
// zero.
const BadSetting kBadSettings[] = {
    {"short key",
     {{"PIXRA_MEDIA_KEY", "0123456789abcdef0123456789abcde"}},
     {},
     "PIXRA_MEDIA_KEY",
     "0123456789abcdef0123456789abcde"},
    {"long key",
     {{"PIXRA_MEDIA_KEY", "0123456789abcdef0123456789abcdef0"}},
     {},
     "PIXRA_MEDIA_KEY",
     "0123456789abcdef0123456789abcdef0"},
    {"key with a non-hex digit",
     {{"PIXRA_MEDIA_KEY", "0123456789abcdef0123456789abcdeg"}},
     {},
     "PIXRA_MEDIA_KEY",
     "0123456789abcdef0123456789abcdeg"},
    {"empty key", {{"PIXRA_MEDIA_KEY", ""}}, {}, "PIXRA_MEDIA_KEY", ""},
    {"key in settings with blanks",
     {},
     {" 0123456789abcdef0123456789abcde", std::nullopt},
     "Media/Key",
     " 0123456789abcdef0123456789abcde"},
    {"short token",
     {{"PIXRA_ACCESS_TOKEN", "secret-but-short"}},
     {},
     "PIXRA_ACCESS_TOKEN",
     "secret-but-short"},
    {"token in settings with a zero byte",
     {},
     {std::nullopt, std::string("0123456789abcdef\0"
                                "123456789abcde",
                                32)},
     "Media/AccessToken",
     "0123456789abcdef"},
};

TEST(MediaKeys, MalformedSettingIsAnErrorThatNamesTheSettingButNotTheValue) {
    for (const auto& bad : kBadSettings) {
        SCOPED_TRACE(bad.name);
        CMediaKeys keys = CMediaKeys::BuiltIn();
        // No source gives this token, so the last check shows that a failed resolve leaves it
        // alone, even when only the key is malformed.
        keys.accessToken = "untouched";
        std::string error;
        EXPECT_FALSE(ResolveMediaKeys(keys, error, bad.settings, Env(bad.environment)));
        EXPECT_NE(error.find(bad.source), std::string::npos) << error;
        // find of an empty string always matches at 0, so the empty-key case checks only that the
        // source is named.
        if (!bad.value.empty()) {
            EXPECT_EQ(error.find(bad.value), std::string::npos) << error;
        }
        EXPECT_EQ(keys.accessToken, "untouched");
    }
}

TEST(MediaKeys, ParsesHexDigitsOfEitherCase) {
    EXPECT_EQ(ParseMediaKeyHex(kHex), kHexKey);
    // A 0x prefix makes the text invalid rather than being skipped, and the result is an empty
    // optional.
    EXPECT_FALSE(ParseMediaKeyHex("0x23456789abcdefFEDCBA9876543210"));
}

} // namespace
