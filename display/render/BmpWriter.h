#pragma once
// The BMP form of a drawn cell: a 14-byte file header, the 40-byte info header, no
// colour table, then 24-bit blue-green-red pixels in rows padded to a multiple of 4
// bytes, bottom row first.

#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

// The whole file, or none when the picture is empty or too large for the format's
// 32-bit sizes.
std::optional<std::vector<std::uint8_t>> EncodeBmp(const QImage& picture);
