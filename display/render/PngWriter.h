#pragma once
// The PNG form of a drawn cell, through libpng: 8-bit RGB, the picture's resolution in a
// pHYs chunk. Each row is filtered by its difference to the row above and deflated at
// zlib's fastest level: about half the time of trying every filter on every row (what
// the usual writers do), for a file a few per cent larger.

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

// Encodes into `out`. A library error answers false with its message in `error`; it
// never ends the process.
[[nodiscard]] bool EncodePng(const QImage& picture, std::vector<std::uint8_t>& out, std::string* error);
