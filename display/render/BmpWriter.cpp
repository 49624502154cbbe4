#include "display/render/BmpWriter.h"

#include <limits>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

} // namespace

std::optional<std::vector<std::uint8_t>> EncodeBmp(const QImage& picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return std::nullopt;
    const std::uint64_t width = static_cast<std::uint64_t>(picture.width());
    const std::uint64_t height = static_cast<std::uint64_t>(picture.height());
    const std::uint64_t stride = (24 * width + 31) / 32 * 4;
    const std::uint64_t imageSize = stride * height;
    if (imageSize > std::numeric_limits<std::uint32_t>::max() - kFileHeaderSize - kInfoHeaderSize)
        return std::nullopt;
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(imageSize) + kFileHeaderSize + kInfoHeaderSize);
    // File header: "BM", file size, two reserved words, offset of the bits.
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(imageSize) + kInfoHeaderSize + kFileHeaderSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, kInfoHeaderSize + kFileHeaderSize);
    // Info header: a positive height means bottom-up rows; no compression, no colour
    // table, and every field not named here 0 (the resolution included).
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);  // planes
    Put16(out, 24); // bits per pixel
    Put32(out, 0);  // compression
    Put32(out, static_cast<std::uint32_t>(imageSize));
    Put32(out, 0); // pixels per metre, x
    Put32(out, 0); // pixels per metre, y
    Put32(out, 0); // colours used
    Put32(out, 0); // colours important

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = bgr.height() - 1; y >= 0; --y) {
        const std::uint8_t* row = bgr.constScanLine(y);
        out.insert(out.end(), row, row + rowBytes);
        out.resize(out.size() + static_cast<std::size_t>(stride) - rowBytes, 0);
    }
    return out;
}
