#include "dcm/Inflate.h"

#include <algorithm>
#include <vector>

#include <zlib.h>

#include "dcm/CDicomException.h"
#include "dcm/CDicomStream.h"

namespace dcm {

namespace {

// Inflates with the given window bits (negative: raw deflate); false when the stream
// is damaged. Output grows as it arrives, never past `limit`.
bool Inflate(std::span<const std::uint8_t> in, int windowBits, std::size_t limit,
             std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        throw CDicomException(msg::kBadDeflate);
    out.clear();
    constexpr std::size_t kChunk = 1 << 16;
    std::size_t consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // zlib counts in 32 bits: feed and take at most a gigabyte at a time.
        const std::size_t feed = std::min<std::size_t>(in.size() - consumed, 1u << 30);
        z.next_in = const_cast<Bytef*>(in.data() + consumed);
        z.avail_in = static_cast<uInt>(feed);
        // One byte of room beyond the bound tells a stream that ends at the bound from
        // one that goes on.
        const std::size_t room = std::min(kChunk, limit + 1 - out.size());
        const std::size_t before = out.size();
        out.resize(before + room);
        z.next_out = out.data() + before;
        z.avail_out = static_cast<uInt>(room);
        status = inflate(&z, Z_NO_FLUSH);
        consumed += feed - z.avail_in;
        out.resize(before + room - z.avail_out);
        if (out.size() > limit) {
            inflateEnd(&z);
            throw CDicomException(msg::kDeflateTooLarge);
        }
        if (status == Z_STREAM_END)
            break;
        // The end of the input without the end of the stream: a truncated file is
        // read as far as it inflated.
        if (status == Z_BUF_ERROR && consumed == in.size())
            break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            inflateEnd(&z);
            return false;
        }
    }
    inflateEnd(&z);
    return true;
}

} // namespace

std::shared_ptr<CFileBuffer> InflateDataSet(std::span<const std::uint8_t> deflated, std::size_t limit) {
    std::vector<std::uint8_t> out;
    if (!Inflate(deflated, -MAX_WBITS, limit, out) && !Inflate(deflated, MAX_WBITS, limit, out))
        throw CDicomException(msg::kBadDeflate);
    return CFileBuffer::FromBytes(out);
}

} // namespace dcm
