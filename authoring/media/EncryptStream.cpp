/*
 * Turns an index record into the bytes of a protected file. SerializeProtectedData lays out tag,
 * blob size, blob and text. EncryptProtectedData writes a header ending in a zero byte, then
 * chains the data through SAFER SK-128 in CBC blocks, and closes with a block holding the data
 * length in bits. EncryptStream composes the two.
 */
#include "authoring/media/EncryptStream.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/CSaferSK128.h"

namespace authoring {

namespace {

// Lowest byte first, so 0x01020304 is written 04 03 02 01.
void AppendLittle32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> SerializeProtectedData(const CProtectedData& data) {
    // Sizes above 0x7FFFFFFF are refused before the cast to 32 bits.
    if (data.blob.size() > 0x7FFFFFFF)
        throw std::length_error("blob too large for a protected file");
    std::vector<std::uint8_t> out;
    out.reserve(8 + data.blob.size() + data.text.size());
    AppendLittle32(out, static_cast<std::uint32_t>(data.tag));
    AppendLittle32(out, static_cast<std::uint32_t>(data.blob.size()));
    out.insert(out.end(), data.blob.begin(), data.blob.end());
    out.insert(out.end(), data.text.begin(), data.text.end());
    return out;
}

std::vector<std::uint8_t> EncryptProtectedData(std::span<const std::uint8_t> data, const CMediaKeys& keys,
                                               HeaderKind header) {
    // The length block counts bits in 64 bits, but the reader accepts fewer than 2^32 bytes.
    if (data.size() >= (std::uint64_t{1} << 32))
        throw std::length_error("data too large for a protected file");
    const std::string headerText =
        header == HeaderKind::AccessToken ? keys.accessToken + "\r\n" : std::string(kProtectedHeaderLine);
    std::vector<std::uint8_t> out(headerText.begin(), headerText.end());
    out.push_back(0);

    const CSaferSK128 safer(keys.key);
    CSaferSK128::Block chain{}; // the zero initial vector
    // Each block is XORed with the previous ciphertext, which is zero for the first, and its
    // ciphertext becomes the next chain value. The length block therefore depends on every data
    // block.
    const auto encrypt = [&](const CSaferSK128::Block& plain) {
        CSaferSK128::Block mixed;
        for (std::size_t i = 0; i < mixed.size(); ++i)
            mixed[i] = plain[i] ^ chain[i];
        chain = safer.EncryptBlock(mixed);
        out.insert(out.end(), chain.begin(), chain.end());
    };

    for (std::size_t offset = 0; offset < data.size(); offset += CSaferSK128::kBlockSize) {
        CSaferSK128::Block plain{}; // zero filler after the last data byte
        // A short last block keeps zeros after its data; empty data writes no data block at all,
        // only the length block.
        const std::size_t count = std::min(CSaferSK128::kBlockSize, data.size() - offset);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, plain.begin());
        encrypt(plain);
    }
    CSaferSK128::Block length{};
    // Bit count, lowest byte first: 100 bytes give 800 = 0x320, stored as 20 03 followed by zeros.
    const std::uint64_t bits = std::uint64_t{data.size()} * 8;
    for (std::size_t i = 0; i < length.size(); ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    encrypt(length);
    return out;
}

std::vector<std::uint8_t> EncryptStream(const CProtectedData& data, const CMediaKeys& keys,
                                        HeaderKind header) {
    return EncryptProtectedData(SerializeProtectedData(data), keys, header);
}

} // namespace authoring
