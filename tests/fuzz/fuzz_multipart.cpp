// Fuzzes the multipart reader of a retrieval. The first line of the input is the answer's
// Content-Type, its first byte after that the chunk size; the rest is the body. Read in
// those chunks and read whole, the body must give the same parts or the same failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CMultipartReader.h"

namespace {

struct Outcome {
    std::vector<std::string> parts;
    bool ok = false;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(const std::string& boundary, std::string_view body, std::size_t chunk) {
    Outcome outcome;
    CMultipartHandler handler;
    handler.begin = [&](const CPartHeaders&, std::string&) {
        outcome.parts.emplace_back();
        return true;
    };
    handler.data = [&](std::span<const std::uint8_t> bytes, std::string&) {
        if (outcome.parts.empty())
            std::abort(); // bytes outside a part
        outcome.parts.back().append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    };
    handler.end = [](std::string&) { return true; };
    CMultipartLimits limits;
    limits.maxHeaderBytes = 512;
    limits.maxPreambleBytes = 1024;
    limits.maxPartBytes = 1 << 16;
    CMultipartReader reader(boundary, handler, limits);
    std::string error;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const auto piece = body.substr(at, chunk);
        if (!reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()),
                         error)) {
            if (error.empty())
                std::abort();
            return outcome;
        }
    }
    outcome.ok = reader.Finish(error);
    if (!outcome.ok && error.empty())
        std::abort();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto lineEnd = input.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd + 1 >= input.size())
        return 0;
    std::string error;
    const auto boundary = MultipartBoundary(input.substr(0, lineEnd), error);
    if (!boundary)
        return error.empty() ? (std::abort(), 0) : 0;
    const std::size_t chunk = static_cast<unsigned char>(input[lineEnd + 1]) % 64 + 1;
    const std::string_view body = input.substr(lineEnd + 2);
    const Outcome chunked = Read(*boundary, body, chunk);
    const Outcome whole = Read(*boundary, body, body.size() + 1);
    // A failure may come at another place; a success must not depend on the chunks.
    if (chunked.ok != whole.ok || (whole.ok && chunked.parts != whole.parts))
        std::abort();
    return 0;
}
