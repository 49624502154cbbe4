#pragma once
// Writing a drawn cell as a picture file. Every writer encodes the whole picture in
// memory first and then puts it in place through a temporary file in the target's
// folder that is renamed over the target only when complete: a failure leaves an
// existing file untouched and no temporary file behind.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

enum class PictureFormat { Png, Jpeg, Bmp };

// The format named by a file's extension ("png", "jpg", "bmp" in any letter case), or
// none for any other.
std::optional<PictureFormat> PictureFormatFor(const QString& path);

// Writes `bytes` to `path` as described above. On failure answers false with a
// message naming the path in `error`.
[[nodiscard]] bool SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes,
                                      QString* error);

// The picture in the given format at `path` (JPEG at quality 90).
[[nodiscard]] bool WritePicture(const QImage& picture, const QString& path, PictureFormat format,
                                QString* error);
