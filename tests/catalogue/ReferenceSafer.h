#pragma once
// A second SAFER SK-128 and CBC layer for the tests, written straight from the cipher's
// published description and sharing nothing with the library the decoder uses, so that
// the two can check each other.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace testsafer {

using Block = std::array<std::uint8_t, 8>;
using Key = std::array<std::uint8_t, 16>;

class ReferenceSafer {
public:
    explicit ReferenceSafer(const Key& key, int rounds = 10);
    Block Encrypt(Block block) const;
    Block Decrypt(Block block) const;

private:
    int m_rounds;
    std::vector<std::array<std::uint8_t, 8>> m_subkeys; // 2 * rounds + 1
};

// header, zero byte, CBC from a zero vector over the data padded with `filler`, length block
// (holding `lengthBits` instead of the true bit count when given).
std::vector<std::uint8_t> ProtectIndependently(const Key& key, std::string_view header,
                                               std::span<const std::uint8_t> data, std::uint8_t filler = 0xA5,
                                               std::optional<std::uint64_t> lengthBits = std::nullopt);
// The data of a file made that way (or by pixra), checking nothing but the block structure.
std::vector<std::uint8_t> UnprotectIndependently(const Key& key, std::size_t headerSize,
                                                 std::span<const std::uint8_t> file);

} // namespace testsafer
