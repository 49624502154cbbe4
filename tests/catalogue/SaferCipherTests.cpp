// The cipher against its published known answer and against an independent implementation.
#include <gtest/gtest.h>

#include <random>

#include "catalogue/CSaferSK128.h"
#include "tests/catalogue/ReferenceSafer.h"

namespace {

constexpr std::array<std::uint8_t, 16> kKnownKey = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr CSaferSK128::Block kKnownPlain = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
constexpr CSaferSK128::Block kKnownCipher = {0x41, 0x4C, 0x54, 0x5A, 0xB6, 0x99, 0x4A, 0xF7};

// Checks the library class against the published known-answer block, in both directions.
TEST(SaferSK128, EnciphersAndDeciphersTheKnownAnswerBlock) {
    const CSaferSK128 safer(kKnownKey);
    EXPECT_EQ(safer.EncryptBlock(kKnownPlain), kKnownCipher);
    EXPECT_EQ(safer.DecryptBlock(kKnownCipher), kKnownPlain);
}

// Puts the same key and blocks through the reference class, so both implementations are tied to
// one external answer.
TEST(SaferSK128, IndependentImplementationGivesTheKnownAnswer) {
    const testsafer::ReferenceSafer reference(kKnownKey);
    EXPECT_EQ(reference.Encrypt(kKnownPlain), kKnownCipher);
    EXPECT_EQ(reference.Decrypt(kKnownCipher), kKnownPlain);
}

// The known-answer key has two equal halves, so it cannot tell which half starts the
// key schedule; keys with unequal halves can.
TEST(SaferSK128, AgreesWithIndependentImplementationOnUnequalKeyHalves) {
    // The fixed seed gives the same 32 keys and 4 blocks per key on every run, so a failure
    // reported by key and block number can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < 32; ++k) {
        std::array<std::uint8_t, 16> key{};
        for (auto& b : key)
            b = static_cast<std::uint8_t>(byte(random));
        const CSaferSK128 safer(key);
        const testsafer::ReferenceSafer reference(key);
        for (int n = 0; n < 4; ++n) {
            CSaferSK128::Block block{};
            for (auto& b : block)
                b = static_cast<std::uint8_t>(byte(random));
            const auto cipher = safer.EncryptBlock(block);
            // ASSERT stops at the first mismatch. Decrypting with both classes checks that each
            // one inverts the library's output.
            ASSERT_EQ(reference.Encrypt(block), cipher) << "key " << k << " block " << n;
            ASSERT_EQ(reference.Decrypt(cipher), block);
            ASSERT_EQ(safer.DecryptBlock(cipher), block);
        }
    }
}

} // namespace
