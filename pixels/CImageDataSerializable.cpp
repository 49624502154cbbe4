/*
 * Writes the buffer's maxValue, size and samples to an archive, and reads them back, replacing
 * whatever the buffer held.
 */
#include "pixels/CImageDataSerializable.h"

#include <cstddef>
#include <utility>

void CImageDataSerializable::Serialize(CByteArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteU16(maxValue());
        archive.WriteI32(width());
        archive.WriteI32(height());
        // std::as_const selects the const data(), which reads shared samples without making the
        // buffer copy them.
        for (std::uint16_t sample : std::as_const(*this).data())
            archive.WriteU16(sample);
        return;
    }
    Release();
    SetMaxValue(archive.ReadU16());
    const std::int32_t w = archive.ReadI32();
    const std::int32_t h = archive.ReadI32();
    if (w < 0 || h < 0)
        throw CArchiveException(CArchiveException::Cause::BadData, "negative image size in archive");
    // Checked before allocating: a damaged size must not claim gigabytes it cannot fill.
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Each sample takes 2 bytes, and halving Remaining avoids overflowing count x 2: a 100 x 100
    // image needs 20000 bytes.
    if (archive.Remaining() / 2 < count)
        throw CArchiveException(CArchiveException::Cause::EndOfFile, "archive end of file");
    // After Release, Resize allocates owned zeros, so the non-const data() below copies nothing.
    Resize(w, h);
    for (std::uint16_t& sample : data())
        sample = archive.ReadU16();
}
