#pragma once
// The byte level of the framework's archive format: little-endian numbers written
// to a growing buffer or read from a span. The object layer (class names, schemas,
// references) sits on top of this; the display buffers use it directly.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class CArchiveException : public std::runtime_error {
public:
    enum class Cause { EndOfFile, BadData };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};

class CByteArchive {
public:
    // An archive that stores into its own buffer.
    CByteArchive() = default;
    // An archive that loads from the given bytes (which must outlive it).
    explicit CByteArchive(std::span<const std::uint8_t> bytes) : m_input(bytes), m_loading(true) {}

    bool IsStoring() const { return !m_loading; }
    bool IsLoading() const { return m_loading; }

    void WriteU8(std::uint8_t v) { m_output.push_back(v); }
    void WriteU16(std::uint16_t v) { WriteLittle(v, 2); }
    void WriteI16(std::int16_t v) { WriteLittle(static_cast<std::uint16_t>(v), 2); }
    void WriteU32(std::uint32_t v) { WriteLittle(v, 4); }
    void WriteI32(std::int32_t v) { WriteLittle(static_cast<std::uint32_t>(v), 4); }
    void WriteF64(double v);
    void WriteBytes(std::span<const std::uint8_t> bytes);

    // Each throws CArchiveException (EndOfFile) when fewer bytes remain than it needs.
    std::uint8_t ReadU8() { return static_cast<std::uint8_t>(ReadLittle(1)); }
    std::uint16_t ReadU16() { return static_cast<std::uint16_t>(ReadLittle(2)); }
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadLittle(2)); }
    std::uint32_t ReadU32() { return static_cast<std::uint32_t>(ReadLittle(4)); }
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadLittle(4)); }
    double ReadF64();
    void ReadBytes(std::span<std::uint8_t> out);

    std::size_t Remaining() const { return m_input.size() - m_position; }
    const std::vector<std::uint8_t>& Bytes() const { return m_output; }

private:
    void WriteLittle(std::uint64_t v, int size);
    std::uint64_t ReadLittle(int size);
    void Need(std::size_t size) const;

    std::vector<std::uint8_t> m_output;
    std::span<const std::uint8_t> m_input;
    std::size_t m_position = 0;
    bool m_loading = false;
};
