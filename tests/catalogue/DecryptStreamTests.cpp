// The protected-file decoder: header, block structure, length block and data fields.
#include <gtest/gtest.h>

#include <functional>

#include "authoring/media/EncryptStream.h"
#include "catalogue/DecryptStream.h"
#include "catalogue/messages.h"
#include "tests/catalogue/ReferenceSafer.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::Bytes;

// The built-in keys serve every test here except the environment interop test.
const CMediaKeys kKeys = CMediaKeys::BuiltIn();
// The header line without the zero byte that follows it in a protected file.
const std::string kLine(kProtectedHeaderLine);

// The data fields: tag, blob size, blob, then the text.
std::vector<std::uint8_t> Fields(std::int32_t blobSize, std::string_view blob, std::string_view text) {
    // Tag 7 is stored little-endian. The blob size follows as four little-endian bytes shifted out
    // of the unsigned value, so a negative size keeps its bit pattern (-1 gives four 0xFF bytes).
    std::vector<std::uint8_t> data = {0x07, 0x00, 0x00, 0x00}; // tag 7, read and not used
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(blobSize) >> (8 * i)));
    data.insert(data.end(), blob.begin(), blob.end());
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

// Files are built with the reference encoder rather than the one under test, so decoding is
// checked against an independent implementation. A given bits value forges the length block's
// value.
std::vector<std::uint8_t> Protect(std::span<const std::uint8_t> data, std::optional<std::uint64_t> bits = {},
                                  const std::string& header = kLine) {
    return testsafer::ProtectIndependently(kKeys.key, header, data, 0xA5, bits);
}

// Puts raw text in front of a byte tail, used to build damaged headers.
std::vector<std::uint8_t> Concat(std::string_view text, std::span<const std::uint8_t> tail) {
    auto bytes = Bytes(text);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// One named file to decode, with either the refusal message it must produce or the text it must
// decode to.
struct DecodeCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    const char* message; // nullptr: decodes
    std::string text;
};

// 8 field bytes plus 8 text bytes make exactly two 8-byte blocks, which the length block then
// follows.
const std::vector<std::uint8_t> kTwoBlocks = Protect(Fields(0, "", "ABCDEFGH")); // 16 data bytes

// Header faults give kNotEncrypted, and block, length and blob-size faults give the other error.
// The 16 data bytes are 128 bits, so length blocks claiming 192 bits, 64 bits, an odd bit count or
// 2^35 bits are all refused. Data too short for the fields decodes to empty text.
const DecodeCase kDecodeCases[] = {
    {"plain index", [] { return Bytes("<Media SoftwareRelease=\"1\"></Media>"); },
     catalogue::msg::kNotEncrypted, ""},
    {"header line without its zero byte",
     [] {
         auto file = kTwoBlocks;
         // Erasing the byte right after the header line removes its zero terminator.
         file.erase(file.begin() + static_cast<std::ptrdiff_t>(kLine.size()));
         return file;
     },
     catalogue::msg::kNotEncrypted, ""},
    {"header line with one byte changed",
     [] {
         auto file = kTwoBlocks;
         // A byte inside the header line is changed, so the line no longer matches.
         file[7] = 'm';
         return file;
     },
     catalogue::msg::kNotEncrypted, ""},
    {"header line with an extra byte", [] { return Concat("X", kTwoBlocks); }, catalogue::msg::kNotEncrypted,
     ""},
    {"no zero within 99 characters",
     [] { return Concat(std::string(120, 'A'), std::vector<std::uint8_t>{0}); },
     catalogue::msg::kNotEncrypted, ""},
    {"empty file", [] { return std::vector<std::uint8_t>{}; }, catalogue::msg::kNotEncrypted, ""},
    {"no cipher text", [] { return Concat(kLine, std::vector<std::uint8_t>{0}); },
     catalogue::msg::kMorvaultError, ""},
    {"a piece of a block",
     [] {
         // The header and its zero byte are followed by six bytes, fewer than one 8-byte block.
         return Concat(kLine, std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5});
     },
     catalogue::msg::kMorvaultError, ""},
    {"a block and a piece",
     [] {
         auto file = kTwoBlocks;
         // Cutting three bytes leaves a partial final block.
         file.resize(file.size() - 3);
         return file;
     },
     catalogue::msg::kMorvaultError, ""},
    {"length block claims one block more", [] { return Protect(Fields(0, "", "ABCDEFGH"), 8 * 24); },
     catalogue::msg::kMorvaultError, ""},
    {"length block claims one block less", [] { return Protect(Fields(0, "", "ABCDEFGH"), 8 * 8); },
     catalogue::msg::kMorvaultError, ""},
    {"length block holds odd bits", [] { return Protect(Fields(0, "", "ABCDEFGH"), 8 * 16 + 1); },
     catalogue::msg::kMorvaultError, ""},
    {"length of 2^32 bytes", [] { return Protect(Fields(0, "", "ABCDEFGH"), std::uint64_t{1} << 35); },
     catalogue::msg::kMorvaultError, ""},
    {"lone length block claims data", [] { return Protect({}, 8 * 4); }, catalogue::msg::kMorvaultError, ""},
    {"blob runs past the data", [] { return Protect(Fields(9, "12345678", "")); },
     catalogue::msg::kMorvaultError, ""},
    {"blob size negative", [] { return Protect(Fields(-1, "", "text")); }, catalogue::msg::kMorvaultError,
     ""},
    {"blob of 2^31 - 1 bytes announced", [] { return Protect(Fields(0x7FFFFFFF, "", "text")); },
     catalogue::msg::kMorvaultError, ""},
    {"empty data stream", [] { return Protect({}); }, nullptr, ""},
    {"data too short for the fields", [] { return Protect(Bytes("\x01\x02\x03")); }, nullptr, ""},
    {"blob fills the data", [] { return Protect(Fields(4, "blob", "")); }, nullptr, ""},
    {"blob then text", [] { return Protect(Fields(3, "xyz", "<Media/>")); }, nullptr, "<Media/>"},
    {"text ends at a zero byte", [] { return Protect(Fields(0, "", std::string_view("head\0tail", 9))); },
     nullptr, "head"},
    {"text of a whole number of blocks", [] { return kTwoBlocks; }, nullptr, "ABCDEFGH"},
};

// Parameterised over kDecodeCases, with each test named by CaseName.
class DecryptStreamCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecryptStreamCases, DecodesOrRefusesWithTheExactMessage) {
    const auto& c = GetParam();
    // The text starts non-empty, so a refusal must clear it rather than leave it as it was.
    std::string text = "stale";
    std::string message;
    // An empty command line means no access token is present.
    const bool ok = DecryptStream(c.file(), kKeys, "", text, message);
    if (c.message) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(text, "");
    } else {
        ASSERT_TRUE(ok) << message;
        EXPECT_EQ(text, c.text);
    }
}

// Test parameter names may hold only letters, digits and underscores, so every other character
// becomes '_'.
std::string CaseName(const testing::TestParamInfo<DecodeCase>& param) {
    std::string name = param.param.name;
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, DecryptStreamCases, testing::ValuesIn(kDecodeCases), CaseName);

TEST(DecryptStream, ExpectsTheAccessTokenHeaderOnlyWhenTheCommandLineHoldsTheToken) {
    const auto data = Fields(0, "", "<Media/>");
    // The same data is protected twice: once with the token and CRLF as its header, and once with
    // the standard header line.
    const auto tokenFile = Protect(data, {}, kKeys.accessToken + "\r\n");
    const auto lineFile = Protect(data);
    const std::string withToken = "pixra --media /cd " + kKeys.accessToken;
    std::string text;
    std::string message;

    // The token header is accepted only when the command line holds the token. Without the token,
    // or for a standard-header file read with the token on the command line, the file is reported
    // as not encrypted.
    EXPECT_TRUE(DecryptStream(tokenFile, kKeys, withToken, text, message)) << message;
    EXPECT_EQ(text, "<Media/>");
    EXPECT_FALSE(DecryptStream(tokenFile, kKeys, "pixra", text, message));
    EXPECT_EQ(message, catalogue::msg::kNotEncrypted);
    EXPECT_FALSE(DecryptStream(lineFile, kKeys, withToken, text, message));
    EXPECT_EQ(message, catalogue::msg::kNotEncrypted);
}

TEST(DecryptStream, RefusesCipherTextOfAnotherKey) {
    CMediaKeys other = kKeys;
    // Flipping the top bit of the first key byte makes decoding fail as a format error rather than
    // as a plain, unencrypted file.
    other.key[0] ^= 0x80;
    std::string text;
    std::string message;
    EXPECT_FALSE(DecryptStream(kTwoBlocks, other, "", text, message));
    EXPECT_EQ(message, catalogue::msg::kMorvaultError);
}

TEST(EncryptStream, RoundTripsByteExactForEveryFillerLength) {
    // Text lengths 0 to 24 with the 11 fixed bytes cover every remainder modulo 8, so every filler
    // length is tried.
    for (std::size_t length = 0; length <= 24; ++length) {
        CProtectedData data;
        data.tag = 0x1234;
        data.blob = {9, 8, 7};
        data.text = std::string(length, 'x');
        // The expected size is the header line, its zero byte, the fields rounded up to 8-byte
        // blocks, and one 8-byte length block. For example, length 5 gives 11 + 5 = 16 bytes,
        // exactly two blocks.
        const auto file = authoring::EncryptStream(data, kKeys);
        // 8 field bytes, 3 blob bytes, the text, rounded up to blocks, and the length block.
        EXPECT_EQ(file.size(), kLine.size() + 1 + (11 + length + 7) / 8 * 8 + 8) << length;

        std::vector<std::uint8_t> raw;
        std::string message;
        // Decrypting returns the serialized fields and parsing them must give back the input.
        // Re-encrypting must reproduce the same bytes, so the output depends only on the data and
        // the keys.
        ASSERT_TRUE(DecryptProtectedData(file, kKeys, "", raw, message)) << message;
        EXPECT_EQ(raw, authoring::SerializeProtectedData(data));
        CProtectedData back;
        ASSERT_TRUE(ParseProtectedData(raw, back, message));
        EXPECT_EQ(back, data);
        EXPECT_EQ(authoring::EncryptStream(back, kKeys), file);
    }
}

TEST(EncryptStream, WritesTheAccessTokenHeaderWhenAsked) {
    const auto file =
        authoring::EncryptStream({0, {}, "<Media/>"}, kKeys, authoring::HeaderKind::AccessToken);
    // The first accessToken.size() + 2 bytes are the token followed by CR and LF.
    const std::string header(file.begin(),
                             file.begin() + static_cast<std::ptrdiff_t>(kKeys.accessToken.size() + 2));
    EXPECT_EQ(header, kKeys.accessToken + "\r\n");
    std::string text;
    std::string message;
    EXPECT_TRUE(DecryptStream(file, kKeys, kKeys.accessToken, text, message)) << message;
    EXPECT_EQ(text, "<Media/>");
}

// Files of another encoder read here, and ours read there, with a key set in the environment.
TEST(ProtectedFileInterop, IndependentEncoderAndPixraReadEachOther) {
    // The key variable is set to hex written in mixed case, and the token variable is given no
    // value.
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", "00112233445566778899aAbBcCdDeEfF");
    const cataloguetest::EnvironmentVariable token("PIXRA_ACCESS_TOKEN", std::nullopt);
    CMediaKeys keys;
    std::string error;
    // ResolveMediaKeys reads the hex key from the environment, mixed case included, and the parsed
    // bytes must equal rawKey.
    ASSERT_TRUE(ResolveMediaKeys(keys, error)) << error;
    const testsafer::Key rawKey = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    ASSERT_EQ(keys.key, rawKey);

    // Byte 0xB0 is not ASCII, so the test checks that the text passes through byte for byte.
    const std::string index = "<Media SoftwareRelease=\"2.0\"><Patient>A\xB0</Patient></Media>";
    // A 2-byte blob comes before the index text, and decoding returns only the text.
    const auto foreign = testsafer::ProtectIndependently(rawKey, kLine, Fields(2, "ab", index), 0x5C);
    std::string text;
    std::string message;
    ASSERT_TRUE(DecryptStream(foreign, keys, "", text, message)) << message;
    EXPECT_EQ(text, index);

    const auto ours = authoring::EncryptStream({5, {1, 2}, index}, keys);
    // The reference decoder must recover exactly the serialized fields from a file written by this
    // encoder.
    EXPECT_EQ(testsafer::UnprotectIndependently(rawKey, kLine.size(), ours),
              authoring::SerializeProtectedData({5, {1, 2}, index}));
}

} // namespace
