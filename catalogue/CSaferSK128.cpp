#include "catalogue/CSaferSK128.h"

#include <stdexcept>
#include <tomcrypt.h>

struct CSaferSK128::Schedule {
    symmetric_key key{};
};

CSaferSK128::CSaferSK128(std::span<const std::uint8_t, kKeySize> key)
    : m_schedule(std::make_unique<Schedule>()) {
    // Only a wrong key size or round count can make the set-up fail, and both are fixed here.
    if (safer_sk128_setup(key.data(), static_cast<int>(kKeySize), kRounds, &m_schedule->key) != CRYPT_OK)
        throw std::logic_error("SAFER SK-128 key set-up refused a 16-byte key");
}

CSaferSK128::~CSaferSK128() {
    // The expanded key is as secret as the key itself.
    zeromem(&m_schedule->key, sizeof(m_schedule->key));
}

CSaferSK128::Block CSaferSK128::EncryptBlock(const Block& plain) const {
    Block out{};
    safer_ecb_encrypt(plain.data(), out.data(), &m_schedule->key);
    return out;
}

CSaferSK128::Block CSaferSK128::DecryptBlock(const Block& cipher) const {
    Block out{};
    safer_ecb_decrypt(cipher.data(), out.data(), &m_schedule->key);
    return out;
}
