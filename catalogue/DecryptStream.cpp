/*
 * Turns a protected index file into its text in two steps. DecryptProtectedData checks the header
 * line before the first zero byte against ExpectedProtectedHeader, decrypts the rest block by
 * block in CBC mode with a zero initial vector, and cuts the plain bytes to the length stored in
 * the last block. ParseProtectedData then splits those bytes into a tag, a blob and the text, and
 * refuses a blob size that runs past the data. DecryptStream chains the two and keeps only the
 * text; any failure sets a message and returns false.
 */
#include "catalogue/DecryptStream.h"

#include <algorithm>
#include <cstring>

#include "catalogue/CSaferSK128.h"
#include "catalogue/messages.h"

namespace {

// The header is read up to its zero byte, at most this many characters.
constexpr std::size_t kMaxHeaderChars = 99;

// Assembles the first four bytes, lowest first; the caller must pass at least four.
std::uint32_t ReadLittle32(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Sets the message and returns false, so that a failing check ends with a single return statement.
bool Fail(std::string& message, const char* text) {
    message = text;
    return false;
}

} // namespace

std::string ExpectedProtectedHeader(const CMediaKeys& keys, std::string_view commandLine) {
    // An empty token never matches, although every command line contains the empty string.
    if (!keys.accessToken.empty() && commandLine.find(keys.accessToken) != std::string_view::npos)
        return keys.accessToken + "\r\n";
    return std::string(kProtectedHeaderLine);
}

bool DecryptProtectedData(std::span<const std::uint8_t> bytes, const CMediaKeys& keys,
                          std::string_view commandLine, std::vector<std::uint8_t>& data,
                          std::string& message) {
    data.clear();
    // Looks at no more than 100 bytes: the header's 99 characters and its terminating zero. A file
    // with no zero among them is taken as not protected.
    const auto searched = bytes.first(std::min(bytes.size(), kMaxHeaderChars + 1));
    const auto zero = std::find(searched.begin(), searched.end(), std::uint8_t{0});
    if (zero == searched.end())
        return Fail(message, catalogue::msg::kNotEncrypted);
    const std::string header(searched.begin(), zero);
    if (header != ExpectedProtectedHeader(keys, commandLine))
        return Fail(message, catalogue::msg::kNotEncrypted);

    // The cipher text starts right after the zero byte, which lies inside bytes, so the subspan
    // stays in range.
    const auto cipher = bytes.subspan(header.size() + 1);
    const std::size_t total = cipher.size();
    if (total == 0 || total % CSaferSK128::kBlockSize != 0)
        return Fail(message, catalogue::msg::kMorvaultError);

    const CSaferSK128 safer(keys.key);
    std::vector<std::uint8_t> plain(total);
    CSaferSK128::Block previous{}; // the zero initial vector
    for (std::size_t offset = 0; offset < total; offset += CSaferSK128::kBlockSize) {
        CSaferSK128::Block block;
        std::memcpy(block.data(), cipher.data() + offset, block.size());
        // In CBC mode each plain block is the decrypted block XORed with the previous cipher
        // block, which is why the cipher block is kept as previous for the next round.
        const auto decrypted = safer.DecryptBlock(block);
        for (std::size_t i = 0; i < block.size(); ++i)
            plain[offset + i] = decrypted[i] ^ previous[i];
        previous = block;
    }

    // The last block is the length block: the data length in bits, little endian.
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= std::uint64_t{plain[total - 8 + i]} << (8 * i);
    // A bit count that is not a whole number of bytes, or a byte count of 2^32 or more, is
    // rejected.
    if ((bits & 7) != 0 || (bits >> 3) >= (std::uint64_t{1} << 32))
        return Fail(message, catalogue::msg::kMorvaultError);
    const std::uint64_t length = bits >> 3;
    // ceil(length / 8) data blocks and the length block, nothing more or less.
    if (length + 8 > total || total >= length + 16)
        return Fail(message, catalogue::msg::kMorvaultError);

    // Example with 8-byte blocks: a length of 13 passes only when total is 24, which is two data
    // blocks and the length block. The padding after byte 13 is dropped here.
    plain.resize(static_cast<std::size_t>(length));
    data = std::move(plain);
    message.clear();
    return true;
}

bool ParseProtectedData(std::span<const std::uint8_t> data, CProtectedData& parsed, std::string& message) {
    parsed = {};
    if (data.size() < 8) {
        message.clear();
        return true;
    }
    parsed.tag = static_cast<std::int32_t>(ReadLittle32(data.first(4)));
    const auto blobSize = static_cast<std::int32_t>(ReadLittle32(data.subspan(4, 4)));
    const auto rest = data.subspan(8);
    // A size that is negative or runs past the data is damage, not a request for memory.
    if (blobSize < 0 || static_cast<std::size_t>(blobSize) > rest.size())
        return Fail(message, catalogue::msg::kMorvaultError);
    const auto blob = rest.first(static_cast<std::size_t>(blobSize));
    parsed.blob.assign(blob.begin(), blob.end());
    const auto text = rest.subspan(blob.size());
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    parsed.text.assign(text.begin(), end);
    message.clear();
    return true;
}

bool DecryptStream(std::span<const std::uint8_t> bytes, const CMediaKeys& keys, std::string_view commandLine,
                   std::string& text, std::string& message) {
    text.clear();
    std::vector<std::uint8_t> data;
    if (!DecryptProtectedData(bytes, keys, commandLine, data, message))
        return false;
    CProtectedData parsed;
    if (!ParseProtectedData(data, parsed, message))
        return false;
    text = std::move(parsed.text);
    return true;
}
