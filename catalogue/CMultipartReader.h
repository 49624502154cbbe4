#pragma once
// Reads a multipart/related body as it arrives, in chunks of any size, and hands each part
// over as it goes: its headers when they are complete, its bytes in pieces, its end. It
// keeps no more than a part's header block and one boundary's length of bytes, so a series
// of any size passes through bounded memory. A body whose boundaries are broken, whose
// headers do not end, or that breaks off before its closing boundary fails with a message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Header names in lower case, values trimmed, in the order of the part.
using CPartHeaders = std::vector<std::pair<std::string, std::string>>;
std::string FindPartHeader(const CPartHeaders& headers, std::string_view lowerName);

struct CMultipartLimits {
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxPreambleBytes = 64 * 1024;
    std::uint64_t maxPartBytes = std::uint64_t{1} << 31;
};

// The receiver of the parts. A callback that answers false stops the reading (Feed then
// fails with `stopped` as the message the callback left, or a default one).
struct CMultipartHandler {
    std::function<bool(const CPartHeaders& headers, std::string& error)> begin;
    std::function<bool(std::span<const std::uint8_t> bytes, std::string& error)> data;
    std::function<bool(std::string& error)> end;
};

// The boundary of a Content-Type "multipart/related; ... boundary=..."; none, with `error`
// set, for another type or a missing or unusable boundary.
std::optional<std::string> MultipartBoundary(std::string_view contentType, std::string& error);

class CMultipartReader final {
public:
    CMultipartReader(std::string boundary, CMultipartHandler handler, CMultipartLimits limits = {});

    // The next bytes of the body. False with `error` set when the body is broken or a
    // callback stopped; nothing more may be fed then.
    [[nodiscard]] bool Feed(std::span<const std::uint8_t> bytes, std::string& error);
    // The body has ended: false unless its closing boundary was read.
    [[nodiscard]] bool Finish(std::string& error);

    std::size_t PartsCompleted() const { return m_completed; }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Epilogue, Failed };

    bool Step(std::string& error, bool& progressed);
    bool Fail(std::string& error, std::string why);
    bool Emit(std::size_t count, std::string& error);

    std::string m_delimiter; // CRLF "--" boundary
    CMultipartHandler m_handler;
    CMultipartLimits m_limits;
    State m_state = State::Preamble;
    std::string m_pending;
    std::uint64_t m_partBytes = 0;
    std::size_t m_preambleBytes = 0;
    std::size_t m_completed = 0;
};
