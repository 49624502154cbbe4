#pragma once
// The JPEG form of a drawn cell, through libjpeg: baseline, JFIF header at 96 dots per
// inch, YCbCr with the library's default sampling.

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

inline constexpr int kJpegQuality = 90;

// Encodes into `out`. A library error answers false with its message in `error`; it
// never ends the process.
[[nodiscard]] bool EncodeJpeg(const QImage& picture, int quality, std::vector<std::uint8_t>& out,
                              std::string* error);
