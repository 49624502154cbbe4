#pragma once
// Protects an index the way the viewer's decoder reads it: header line (or access
// token and CR LF), a zero byte, the data in SAFER SK-128 CBC blocks from a zero
// initial vector with zero filler, and last the length block in the same chain.

#include <cstdint>
#include <span>
#include <vector>

#include "catalogue/CMediaKeys.h"
#include "catalogue/DecryptStream.h"

namespace authoring {

enum class HeaderKind { Line, AccessToken };

// The data fields in order: tag, blob size, blob, text (without a terminating zero).
std::vector<std::uint8_t> SerializeProtectedData(const CProtectedData& data);

// Encrypts raw data; the inverse of DecryptProtectedData.
std::vector<std::uint8_t> EncryptProtectedData(std::span<const std::uint8_t> data, const CMediaKeys& keys,
                                               HeaderKind header = HeaderKind::Line);

// The whole file for an index text.
std::vector<std::uint8_t> EncryptStream(const CProtectedData& data, const CMediaKeys& keys,
                                        HeaderKind header = HeaderKind::Line);

} // namespace authoring
