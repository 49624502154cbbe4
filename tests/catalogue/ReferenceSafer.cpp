/*
 * Implements the test-side block cipher and its CBC file layer. The constructor expands a 16-byte
 * key into 2 × rounds + 1 eight-byte subkeys. Encrypt runs rounds of keyed exp/log substitution,
 * three pseudo-Hadamard layers and a byte shuffle, then a final key mix, and Decrypt runs the same
 * steps inverted in reverse order. Both use one shared pair of exp/log tables.
 * ProtectIndependently and UnprotectIndependently wrap the cipher in CBC chaining from a zero
 * vector, and a trailing block holds the bit count that decides how much plaintext is kept.
 */
#include "tests/catalogue/ReferenceSafer.h"

#include <stdexcept>

namespace testsafer {

namespace {

// exp(x) = 45^x mod 257 (256 written as 0) and its inverse.
struct Tables {
    // Worked values: exp[0] = 1, exp[1] = 45, exp[2] = 2025 mod 257 = 226, so log[226] = 2.
    std::array<std::uint8_t, 256> exp{};
    std::array<std::uint8_t, 256> log{};
    Tables() {
        unsigned value = 1;
        for (unsigned i = 0; i < 256; ++i) {
            exp[i] = static_cast<std::uint8_t>(value & 0xFF);
            log[exp[i]] = static_cast<std::uint8_t>(i);
            value = value * 45 % 257;
        }
    }
};

// Built once on first use as a function-local static, then shared by every cipher object.
const Tables& T() {
    static const Tables tables;
    return tables;
}

// The byte is promoted to int, and the cast drops the bits shifted past bit 7; with n from 1 to 7,
// Rotl(0x81, 1) gives 0x03.
std::uint8_t Rotl(std::uint8_t v, int n) {
    return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

// Pseudo-Hadamard transform on a byte pair: (2a + b, a + b).
void Pht(std::uint8_t& a, std::uint8_t& b) {
    // Order matters: b becomes a + b first, then a adds that new b, giving 2a + b mod 256; a = 1,
    // b = 2 gives a = 4, b = 3.
    b = static_cast<std::uint8_t>(b + a);
    a = static_cast<std::uint8_t>(a + b);
}
void InversePht(std::uint8_t& a, std::uint8_t& b) {
    // Undoes Pht in the opposite order: a − b recovers a, then b − a recovers b, taking 4, 3 back
    // to 1, 2.
    a = static_cast<std::uint8_t>(a - b);
    b = static_cast<std::uint8_t>(b - a);
}

} // namespace

ReferenceSafer::ReferenceSafer(const Key& key, int rounds) : m_rounds(rounds) {
    const auto& t = T();
    // Strengthened schedule: both halves get a ninth parity byte, are rotated by 6 bits each
    // round, and the round keys take their bytes from a window that moves by one per key.
    std::array<std::uint8_t, 9> ka{};
    std::array<std::uint8_t, 9> kb{};
    std::array<std::uint8_t, 8> first{};
    // ka holds the first key half rotated by 5 and kb the second half unrotated; the ninth byte of
    // each is the XOR of the other eight, and the first subkey is kb as it stands.
    for (int j = 0; j < 8; ++j) {
        ka[j] = Rotl(key[j], 5);
        ka[8] ^= ka[j];
        kb[j] = key[8 + j];
        kb[8] ^= kb[j];
        first[j] = kb[j];
    }
    m_subkeys.push_back(first);
    // Each round adds two subkeys, so m_subkeys ends with 2 × rounds + 1 entries, the count that
    // Encrypt and Decrypt index up to.
    for (int i = 1; i <= rounds; ++i) {
        for (int j = 0; j < 9; ++j) {
            ka[j] = Rotl(ka[j], 6);
            kb[j] = Rotl(kb[j], 6);
        }
        std::array<std::uint8_t, 8> odd{};
        std::array<std::uint8_t, 8> even{};
        for (int j = 0; j < 8; ++j) {
            // Each subkey takes 8 of the 9 bytes, starting at (2i − 1) mod 9 or 2i mod 9, plus a
            // bias exp[exp[…]]. The inner index reaches 18 × rounds + 17, which is 197 at the
            // default of 10, so rounds must stay at most 13 to keep it inside the table.
            odd[j] = static_cast<std::uint8_t>(ka[(2 * i - 1 + j) % 9] + t.exp[t.exp[18 * i + j + 1]]);
            even[j] = static_cast<std::uint8_t>(kb[(2 * i + j) % 9] + t.exp[t.exp[18 * i + j + 10]]);
        }
        m_subkeys.push_back(odd);
        m_subkeys.push_back(even);
    }
}

Block ReferenceSafer::Encrypt(Block b) const {
    const auto& t = T();
    for (int r = 0; r < m_rounds; ++r) {
        // Round r uses subkeys 2r and 2r + 1, which leaves the last subkey, index 2 × rounds, for
        // the output mix.
        const auto& k1 = m_subkeys[2 * r];
        const auto& k2 = m_subkeys[2 * r + 1];
        // Mixed XOR/addition key, then exp/log, then the second key the other way round.
        for (int j : {0, 3, 4, 7})
            b[j] = static_cast<std::uint8_t>(t.exp[b[j] ^ k1[j]] + k2[j]);
        for (int j : {1, 2, 5, 6})
            b[j] = static_cast<std::uint8_t>(t.log[static_cast<std::uint8_t>(b[j] + k1[j])] ^ k2[j]);
        // The three layers pair bytes at distances 1, 2 and 4, so afterwards every byte depends on
        // all eight inputs.
        Pht(b[0], b[1]), Pht(b[2], b[3]), Pht(b[4], b[5]), Pht(b[6], b[7]);
        Pht(b[0], b[2]), Pht(b[4], b[6]), Pht(b[1], b[3]), Pht(b[5], b[7]);
        Pht(b[0], b[4]), Pht(b[1], b[5]), Pht(b[2], b[6]), Pht(b[3], b[7]);
        // The "armenian shuffle" between the transform layers.
        b = {b[0], b[4], b[1], b[5], b[2], b[6], b[3], b[7]};
    }
    const auto& last = m_subkeys[2 * m_rounds];
    for (int j : {0, 3, 4, 7})
        b[j] ^= last[j];
    for (int j : {1, 2, 5, 6})
        b[j] = static_cast<std::uint8_t>(b[j] + last[j]);
    return b;
}

Block ReferenceSafer::Decrypt(Block b) const {
    const auto& t = T();
    // Decrypt undoes the output mix first, subtracting where Encrypt added. Then each round undoes
    // the shuffle, the PHT layers last-first, and the substitution, which relies on exp and log
    // being inverses.
    const auto& last = m_subkeys[2 * m_rounds];
    for (int j : {0, 3, 4, 7})
        b[j] ^= last[j];
    for (int j : {1, 2, 5, 6})
        b[j] = static_cast<std::uint8_t>(b[j] - last[j]);
    for (int r = m_rounds - 1; r >= 0; --r) {
        // This is the inverse of Encrypt's shuffle: Encrypt sent b[1] to position 2, and this
        // takes position 2 back to 1.
        b = {b[0], b[2], b[4], b[6], b[1], b[3], b[5], b[7]};
        InversePht(b[0], b[4]), InversePht(b[1], b[5]), InversePht(b[2], b[6]), InversePht(b[3], b[7]);
        InversePht(b[0], b[2]), InversePht(b[4], b[6]), InversePht(b[1], b[3]), InversePht(b[5], b[7]);
        InversePht(b[0], b[1]), InversePht(b[2], b[3]), InversePht(b[4], b[5]), InversePht(b[6], b[7]);
        const auto& k1 = m_subkeys[2 * r];
        const auto& k2 = m_subkeys[2 * r + 1];
        for (int j : {0, 3, 4, 7})
            b[j] = static_cast<std::uint8_t>(t.log[static_cast<std::uint8_t>(b[j] - k2[j])] ^ k1[j]);
        for (int j : {1, 2, 5, 6})
            b[j] = static_cast<std::uint8_t>(t.exp[b[j] ^ k2[j]] - k1[j]);
    }
    return b;
}

std::vector<std::uint8_t> ProtectIndependently(const Key& key, std::string_view header,
                                               std::span<const std::uint8_t> data, std::uint8_t filler,
                                               std::optional<std::uint64_t> lengthBits) {
    const ReferenceSafer safer(key);
    // The output is the header bytes, one zero byte, then whole 8-byte cipher blocks.
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.push_back(0);
    Block chain{};
    auto push = [&](Block plain) {
        for (int i = 0; i < 8; ++i)
            plain[i] ^= chain[i];
        chain = safer.Encrypt(plain);
        out.insert(out.end(), chain.begin(), chain.end());
    };
    // For example, 10 data bytes give one full block, then 2 data bytes with 6 filler bytes, then
    // a length block holding 80. Empty data gives only the length block.
    for (std::size_t offset = 0; offset < data.size(); offset += 8) {
        Block plain;
        plain.fill(filler);
        for (std::size_t i = 0; i < 8 && offset + i < data.size(); ++i)
            plain[i] = data[offset + i];
        push(plain);
    }
    Block length{};
    // The bit count is stored low byte first and is chained like the data.
    const std::uint64_t bits = lengthBits.value_or(data.size() * 8ull);
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    push(length);
    return out;
}

std::vector<std::uint8_t> UnprotectIndependently(const Key& key, std::size_t headerSize,
                                                 std::span<const std::uint8_t> file) {
    const ReferenceSafer safer(key);
    // The file must be at least headerSize + 1 bytes long; the zero byte is skipped without being
    // checked.
    const auto cipher = file.subspan(headerSize + 1);
    if (cipher.empty() || cipher.size() % 8 != 0)
        throw std::runtime_error("not whole blocks");
    std::vector<std::uint8_t> plain;
    Block chain{};
    for (std::size_t offset = 0; offset < cipher.size(); offset += 8) {
        Block block;
        for (int i = 0; i < 8; ++i)
            block[i] = cipher[offset + i];
        // Each plaintext block is the decrypted block XORed with the previous cipher block, and
        // with zeros for the first.
        Block p = safer.Decrypt(block);
        for (int i = 0; i < 8; ++i)
            p[i] ^= chain[i];
        chain = block;
        plain.insert(plain.end(), p.begin(), p.end());
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t{plain[plain.size() - 8 + i]} << (8 * i);
    // The last block is the bit count, so 24 bytes holding 80 keep the first 10 and drop the
    // filler and the count. A count beyond the data pads with zeros.
    plain.resize(bits / 8);
    return plain;
}

} // namespace testsafer
