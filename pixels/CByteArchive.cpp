/*
 * Numbers are written least significant byte first by appending to m_output, and read back from
 * m_input at m_position once Need has checked the length; doubles travel as their raw 64-bit
 * pattern through the same paths.
 */
#include "pixels/CByteArchive.h"

#include <algorithm>
#include <bit>

void CByteArchive::WriteF64(double v) {
    WriteLittle(std::bit_cast<std::uint64_t>(v), 8);
}

void CByteArchive::WriteBytes(std::span<const std::uint8_t> bytes) {
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
}

double CByteArchive::ReadF64() {
    return std::bit_cast<double>(ReadLittle(8));
}

void CByteArchive::ReadBytes(std::span<std::uint8_t> out) {
    Need(out.size());
    std::copy_n(m_input.begin() + static_cast<std::ptrdiff_t>(m_position), out.size(), out.begin());
    m_position += out.size();
}

void CByteArchive::WriteLittle(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        m_output.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t CByteArchive::ReadLittle(int size) {
    Need(static_cast<std::size_t>(size));
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= std::uint64_t{m_input[m_position + static_cast<std::size_t>(i)]} << (8 * i);
    m_position += static_cast<std::size_t>(size);
    return v;
}

// A storing archive has no input, so any read on it throws too; the check runs before any byte is
// read, so a failed read leaves m_position where it was.
void CByteArchive::Need(std::size_t size) const {
    if (!m_loading || Remaining() < size)
        throw CArchiveException(CArchiveException::Cause::EndOfFile, "archive end of file");
}
