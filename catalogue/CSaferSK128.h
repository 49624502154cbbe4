#pragma once
// The block cipher of protected media: SAFER with the strengthened key schedule,
// a 128-bit key and 10 rounds, on 8-byte blocks. Both directions are here because
// the authoring tool writes what the viewer reads.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class CSaferSK128 final {
public:
    static constexpr std::size_t kBlockSize = 8;
    static constexpr std::size_t kKeySize = 16;
    static constexpr int kRounds = 10;
    using Block = std::array<std::uint8_t, kBlockSize>;

    explicit CSaferSK128(std::span<const std::uint8_t, kKeySize> key);
    ~CSaferSK128();
    CSaferSK128(const CSaferSK128&) = delete;
    CSaferSK128& operator=(const CSaferSK128&) = delete;

    [[nodiscard]] Block EncryptBlock(const Block& plain) const;
    [[nodiscard]] Block DecryptBlock(const Block& cipher) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
};
