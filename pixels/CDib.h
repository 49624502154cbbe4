#pragma once
// A device-independent bitmap as the display builds it: one plane, 24 bits per pixel
// in blue, green, red order, no compression, 2835 pixels per metre both ways, rows
// padded to a multiple of 4 bytes and stored bottom-up (the picture's top row is the
// last row in memory). The header fields are those of the 40-byte bitmap info header.

#include <cstdint>
#include <span>
#include <vector>

struct CBitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 2835;
    std::int32_t yPelsPerMeter = 2835;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
    bool operator==(const CBitmapInfoHeader&) const = default;
};

class CDib {
public:
    // Sizes the bitmap; the storage is kept when the size does not change.
    void Create(int width, int height);

    const CBitmapInfoHeader& Header() const { return m_header; }
    int Width() const { return m_header.width; }
    int Height() const { return m_header.height; }
    // Bytes per row in memory, a multiple of 4.
    int Stride() const { return m_stride; }
    // The bottom-up pixel rows, as a blit takes them.
    std::span<const std::uint8_t> Bits() const { return m_bits; }
    // Row y of the picture counted from the top.
    std::uint8_t* PictureRow(int y) {
        return m_bits.data() +
               static_cast<std::size_t>(m_header.height - 1 - y) * static_cast<std::size_t>(m_stride);
    }
    const std::uint8_t* PictureRow(int y) const {
        return m_bits.data() +
               static_cast<std::size_t>(m_header.height - 1 - y) * static_cast<std::size_t>(m_stride);
    }

private:
    CBitmapInfoHeader m_header;
    int m_stride = 0;
    std::vector<std::uint8_t> m_bits;
};
