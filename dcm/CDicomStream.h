#pragma once
// The DICOM input stream. A file is read into memory once and parsed from there;
// every read checks the bytes that remain first, so a length that runs past the end
// throws "EOF" before anything is allocated for it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace dcm {

// A whole file in memory. The bytes live in 16-bit storage so that word values at
// even offsets can be used in place, without a copy.
class CFileBuffer {
public:
    explicit CFileBuffer(std::size_t size);
    // None when the file cannot be opened or read.
    static std::shared_ptr<CFileBuffer> FromFile(const std::filesystem::path& path);
    static std::shared_ptr<CFileBuffer> FromBytes(std::span<const std::uint8_t> bytes);

    std::size_t Size() const { return m_size; }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(m_words.get()); }
    std::uint8_t* MutableBytes() { return reinterpret_cast<std::uint8_t*>(m_words.get()); }
    // Keeps the first `size` bytes (a file that shrank while being read); never grows.
    void Shrink(std::size_t size) { m_size = size < m_size ? size : m_size; }
    const std::uint16_t* WordsAt(std::size_t evenOffset) const { return m_words.get() + evenOffset / 2; }

private:
    struct CWordsDeleter {
        std::size_t bytes = 0;
        void operator()(std::uint16_t* words) const noexcept;
    };
    std::unique_ptr<std::uint16_t[], CWordsDeleter> m_words;
    std::size_t m_size = 0;
};

class CDicomStream {
public:
    virtual ~CDicomStream() = default;
    bool bigEndian = false;
};

class CDicomIStream : public CDicomStream {
public:
    virtual std::uint16_t ReadUInt16() = 0;
    virtual std::uint32_t ReadUInt32() = 0;
    // n raw bytes, then a NUL at position n: the buffer holds n + 1 bytes.
    virtual void ReadChars(char* buffer, std::size_t n) = 0;
    virtual std::string ReadString(std::size_t n) = 0;
    virtual void ReadBytes(std::span<std::uint8_t> bytes) = 0;
    virtual void ReadWordBlock(std::span<std::uint16_t> words, std::size_t rowLength) = 0;
    virtual void ReadWords(std::span<std::uint16_t> words) = 0;
    virtual void ReadDWords(std::span<std::uint32_t> values) = 0;
    virtual void ReadQWords(std::span<std::uint64_t> values) = 0;
    virtual std::uint32_t Tell() = 0;
    virtual void Seek(std::uint32_t position) = 0;
    virtual void Skip(std::uint32_t n) = 0;
    virtual bool AtEnd() const = 0;

    // Bytes left before the end; values longer than this are refused unread.
    virtual std::size_t Remaining() const = 0;
    // Throws "EOF" unless n bytes remain.
    void Require(std::size_t n) const;

    // Nesting of sequences being read, so that a hostile file cannot recurse without end.
    int sequenceDepth = 0;
};

// Reads from a CFileBuffer.
class CDicomIFStream final : public CDicomIStream {
public:
    explicit CDicomIFStream(std::shared_ptr<const CFileBuffer> buffer);

    std::uint16_t ReadUInt16() override;
    std::uint32_t ReadUInt32() override;
    void ReadChars(char* buffer, std::size_t n) override;
    std::string ReadString(std::size_t n) override;
    void ReadBytes(std::span<std::uint8_t> bytes) override;
    void ReadWordBlock(std::span<std::uint16_t> words, std::size_t rowLength) override;
    void ReadWords(std::span<std::uint16_t> words) override;
    void ReadDWords(std::span<std::uint32_t> values) override;
    void ReadQWords(std::span<std::uint64_t> values) override;
    std::uint32_t Tell() override;
    void Seek(std::uint32_t position) override;
    void Skip(std::uint32_t n) override;
    bool AtEnd() const override { return m_hitEnd; }
    std::size_t Remaining() const override { return m_buffer->Size() - m_position; }

    // The buffer and position, for values that can be used in place.
    const std::shared_ptr<const CFileBuffer>& Buffer() const { return m_buffer; }
    std::size_t Position() const { return m_position; }

private:
    const std::uint8_t* Take(std::size_t n);
    // Values in the stream's byte order.
    template <class T> void ReadSwapped(std::span<T> values);

    std::shared_ptr<const CFileBuffer> m_buffer;
    std::size_t m_position = 0;
    bool m_hitEnd = false;
};

} // namespace dcm
