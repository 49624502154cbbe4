#include "display/render/PictureFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include "display/render/BmpWriter.h"
#include "display/render/JpegWriter.h"
#include "display/render/PngWriter.h"

std::optional<PictureFormat> PictureFormatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("jpg"))
        return PictureFormat::Jpeg;
    if (suffix == QLatin1String("bmp"))
        return PictureFormat::Bmp;
    return std::nullopt;
}

bool SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes, QString* error) {
    // QSaveFile writes a temporary file beside the target and renames it over the
    // target on commit; it removes the temporary file when anything fails. It never
    // falls back to writing the target in place.
    //
    // QSaveFile buffers the bytes, and an error while its buffer goes to disc at commit
    // (a full disc) does not stop the rename: a cut-off picture would replace the old
    // one. Flushing first makes such an error end the write before commit; the
    // uncommitted temporary file is removed with the object.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
                         file.flush() && file.commit();
    if (!written && error != nullptr)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return written;
}

bool WritePicture(const QImage& picture, const QString& path, PictureFormat format, QString* error) {
    std::vector<std::uint8_t> bytes;
    switch (format) {
    case PictureFormat::Bmp: {
        auto encoded = EncodeBmp(picture);
        if (!encoded) {
            if (error != nullptr)
                *error = QStringLiteral("%1: picture cannot be written as BMP").arg(path);
            return false;
        }
        bytes = std::move(*encoded);
        break;
    }
    case PictureFormat::Jpeg: {
        std::string message;
        if (!EncodeJpeg(picture, kJpegQuality, bytes, &message)) {
            if (error != nullptr)
                *error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(message));
            return false;
        }
        break;
    }
    case PictureFormat::Png: {
        std::string message;
        if (!EncodePng(picture, bytes, &message)) {
            if (error != nullptr)
                *error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(message));
            return false;
        }
        break;
    }
    }
    return SaveFileAtomically(path, bytes, error);
}
