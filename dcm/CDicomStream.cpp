/*
 * Loads whole files into memory buffers and reads DICOM values from them at a position that moves
 * by checked lengths. CFileBuffer takes its storage from the large-buffer allocator and gives it
 * back with the same byte count through its deleter; FromFile and FromBytes fill it.
 * CDicomIFStream shares ownership of one buffer, hands out pointers into it through Take, and
 * swaps byte order after copying when bigEndian is set. Each read, skip or seek that would pass
 * the end leaves the position at the end, marks the stream as ended and throws EOF.
 */
#include "dcm/CDicomStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dcm/CDicomException.h"
#include "dcm/LargeBuffers.h"

namespace dcm {

namespace {
// Swaps the two bytes: 0x1234 becomes 0x3412.
std::uint16_t ByteSwap(std::uint16_t v) {
    return static_cast<std::uint16_t>((v << 8) | (v >> 8));
}
std::uint32_t ByteSwap(std::uint32_t v) {
    // The 32- and 64-bit swaps use the GCC/Clang builtins.
    return __builtin_bswap32(v);
}
std::uint64_t ByteSwap(std::uint64_t v) {
    return __builtin_bswap64(v);
}

// Lets unique_ptr close the file on every return path of FromFile.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

// Files of a series are read at once by the loader threads: their bytes come from the
// large-buffer blocks.
CFileBuffer::CFileBuffer(std::size_t size)
    : m_words(static_cast<std::uint16_t*>(AllocateLarge((size / 2 + 1) * sizeof(std::uint16_t))),
              CWordsDeleter{(size / 2 + 1) * sizeof(std::uint16_t)}),
      m_size(size) {
    // The word past the bytes (half of it for an odd size) reads 0, whatever the reused
    // memory held before.
    m_words[size / 2] = 0;
}

// Frees with the byte count the constructor asked for, which the deleter carries.
void CFileBuffer::CWordsDeleter::operator()(std::uint16_t* words) const noexcept {
    FreeLarge(words, bytes);
}

std::shared_ptr<CFileBuffer> CFileBuffer::FromFile(const std::filesystem::path& path) {
    // Binary mode, so no bytes are translated.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A size that cannot be read, or a directory, gives null like a file that cannot be opened.
    if (error || std::filesystem::is_directory(path))
        return nullptr;
    auto buffer = std::make_shared<CFileBuffer>(static_cast<std::size_t>(size));
    // fread can return fewer bytes than the size found beforehand; Shrink then trims the buffer to
    // what arrived.
    const std::size_t got = std::fread(buffer->MutableBytes(), 1, buffer->Size(), file.get());
    buffer->Shrink(got); // a file that shrank while being read is taken as far as it went
    return buffer;
}

std::shared_ptr<CFileBuffer> CFileBuffer::FromBytes(std::span<const std::uint8_t> bytes) {
    auto buffer = std::make_shared<CFileBuffer>(bytes.size());
    // The copy is skipped for empty input, whose data pointer may be null.
    if (!bytes.empty())
        std::memcpy(buffer->MutableBytes(), bytes.data(), bytes.size());
    return buffer;
}

void CDicomIStream::Require(std::size_t n) const {
    // Only checks; the position is left unchanged.
    if (Remaining() < n)
        throw CDicomException_EOF();
}

CDicomIFStream::CDicomIFStream(std::shared_ptr<const CFileBuffer> buffer) : m_buffer(std::move(buffer)) {}

const std::uint8_t* CDicomIFStream::Take(std::size_t n) {
    // On a short read the position jumps to the end and m_hitEnd is set before the throw, so AtEnd
    // answers true afterwards.
    if (Remaining() < n) {
        m_position = m_buffer->Size();
        m_hitEnd = true;
        throw CDicomException_EOF();
    }
    const std::uint8_t* p = m_buffer->Bytes() + m_position;
    m_position += n;
    return p;
}

std::uint16_t CDicomIFStream::ReadUInt16() {
    std::uint16_t v;
    // memcpy rather than a cast, since the position need not be aligned.
    std::memcpy(&v, Take(2), 2);
    return bigEndian ? ByteSwap(v) : v;
}

std::uint32_t CDicomIFStream::ReadUInt32() {
    std::uint32_t v;
    std::memcpy(&v, Take(4), 4);
    return bigEndian ? ByteSwap(v) : v;
}

void CDicomIFStream::ReadChars(char* buffer, std::size_t n) {
    const std::uint8_t* p = Take(n);
    if (n)
        std::memcpy(buffer, p, n);
    // The terminator is written even when n is 0.
    buffer[n] = '\0';
}

std::string CDicomIFStream::ReadString(std::size_t n) {
    const std::uint8_t* p = Take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

void CDicomIFStream::ReadBytes(std::span<std::uint8_t> bytes) {
    const std::uint8_t* p = Take(bytes.size());
    if (!bytes.empty())
        std::memcpy(bytes.data(), p, bytes.size());
}

void CDicomIFStream::ReadWordBlock(std::span<std::uint16_t> words, std::size_t rowLength) {
    // Whole rows only.
    const std::size_t rows = rowLength ? words.size() / rowLength : 0;
    // For example 10 words with a row length of 4 reads 8 words and leaves the last 2 untouched; a
    // zero row length reads none.
    ReadWords(words.first(rows * rowLength));
}

template <class T> void CDicomIFStream::ReadSwapped(std::span<T> values) {
    // Take runs first, so an over-long request throws before anything is copied; an empty span
    // takes 0 bytes and copies nothing.
    const std::uint8_t* p = Take(values.size_bytes());
    if (values.empty())
        return;
    std::memcpy(values.data(), p, values.size_bytes());
    // Values are copied in file order, then each is swapped in place when the stream is big
    // endian.
    if (bigEndian)
        std::transform(values.begin(), values.end(), values.begin(), [](T v) { return ByteSwap(v); });
}

void CDicomIFStream::ReadWords(std::span<std::uint16_t> words) {
    ReadSwapped(words);
}
void CDicomIFStream::ReadDWords(std::span<std::uint32_t> values) {
    ReadSwapped(values);
}
void CDicomIFStream::ReadQWords(std::span<std::uint64_t> values) {
    ReadSwapped(values);
}

std::uint32_t CDicomIFStream::Tell() {
    // The position is narrowed to 32 bits.
    return static_cast<std::uint32_t>(m_position);
}

void CDicomIFStream::Seek(std::uint32_t position) {
    // Seeking to exactly the size is allowed and leaves no bytes remaining.
    if (position > m_buffer->Size()) {
        m_position = m_buffer->Size();
        m_hitEnd = true;
        throw CDicomException_EOF();
    }
    m_position = position;
}

void CDicomIFStream::Skip(std::uint32_t n) {
    // Skip goes through Take, so skipping past the end acts like a short read.
    Take(n);
}

} // namespace dcm
