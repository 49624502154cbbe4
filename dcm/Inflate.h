#pragma once
// Inflating a deflated data set.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace dcm {

class CFileBuffer;

// A deflated data set is rarely more than a few hundred megabytes inflated; more is
// refused, so that a small hostile file cannot claim the machine's memory.
inline constexpr std::size_t kMaxInflatedBytes = std::size_t{512} << 20;

// The bytes of a raw deflate stream (some writers add a zlib header: accepted too),
// inflated into a buffer of their own. Throws CDicomException when the stream is
// damaged or inflates to more than `limit` bytes.
std::shared_ptr<CFileBuffer> InflateDataSet(std::span<const std::uint8_t> deflated,
                                            std::size_t limit = kMaxInflatedBytes);

} // namespace dcm
