/*
 * Sizes the header and storage; negative sizes become 0, and each row rounds 3 bytes per pixel up
 * to 4, so width 5 gives stride 16.
 */
#include "pixels/CDib.h"

#include <algorithm>

void CDib::Create(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    m_header.width = width;
    m_header.height = height;
    m_stride = (width * 3 + 3) / 4 * 4;
    m_header.sizeImage = static_cast<std::uint32_t>(m_stride) * static_cast<std::uint32_t>(height);
    m_bits.resize(m_header.sizeImage);
}
