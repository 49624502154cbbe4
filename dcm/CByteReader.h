/*
 * Reads little-endian integers and raw byte runs from a borrowed span, tracking one offset that
 * moves forward only on a successful read. The spans it hands out point into the caller's bytes,
 * so they stay usable only while those bytes live.
 */
#pragma once
// A little-endian reader over a span that never reads past its end: every read
// answers whether the bytes were there, and a failed read consumes nothing.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dcm {

class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // The offset never exceeds the span size, so this subtraction cannot wrap.
    std::size_t Remaining() const { return m_bytes.size() - m_offset; }
    std::size_t Offset() const { return m_offset; }

    [[nodiscard]] bool ReadBytes(std::size_t count, std::span<const std::uint8_t>& out) {
        if (count > Remaining())
            return false;
        // No copy is made: out views the same memory as the constructor's span.
        out = m_bytes.subspan(m_offset, count);
        m_offset += count;
        return true;
    }

    template <std::size_t N> [[nodiscard]] bool ReadArray(std::array<std::uint8_t, N>& out) {
        std::span<const std::uint8_t> bytes;
        if (!ReadBytes(N, bytes))
            return false;
        for (std::size_t i = 0; i < N; ++i)
            out[i] = bytes[i];
        return true;
    }

    [[nodiscard]] bool ReadU8(std::uint8_t& out) { return ReadLittle(out); }
    [[nodiscard]] bool ReadU16(std::uint16_t& out) { return ReadLittle(out); }
    [[nodiscard]] bool ReadU32(std::uint32_t& out) { return ReadLittle(out); }
    [[nodiscard]] bool ReadI32(std::int32_t& out) {
        std::uint32_t raw = 0;
        if (!ReadLittle(raw))
            return false;
        // The bits are reinterpreted, so raw 0xFFFFFFFF yields -1.
        out = std::bit_cast<std::int32_t>(raw);
        return true;
    }

private:
    template <class T> bool ReadLittle(T& out) {
        std::span<const std::uint8_t> bytes;
        if (!ReadBytes(sizeof(T), bytes))
            return false;
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>(value | (static_cast<T>(bytes[i]) << (8 * i)));
        out = value;
        return true;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

} // namespace dcm
