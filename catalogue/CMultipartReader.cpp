/*
 * Parses a streamed multipart/related body with a state machine that runs Preamble,
 * AfterDelimiter, Headers, Body, then AfterDelimiter again for each further part, and finally
 * Epilogue or Failed. Feed appends each chunk to m_pending and calls Step until a step makes no
 * progress, so one chunk may complete several parts or none. Bytes are dropped from m_pending once
 * they are passed to the handler or consumed as structure. Fail is the single exit for errors: it
 * clears m_pending and leaves the reader in Failed. Finish must be called after the last Feed to
 * tell a closed body from a truncated one.
 */
#include "catalogue/CMultipartReader.h"

#include <algorithm>
#include <cctype>

namespace {

// The cast to unsigned char keeps bytes above 127 out of the negative range, which std::tolower
// does not accept.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only spaces and tabs are trimmed, since these are the only padding allowed around header names,
// values and parameters.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Characters a boundary may hold; anything else (a quote, a line end) would let the body's
// own bytes be read as structure.
bool BoundaryCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

} // namespace

// Names are compared exactly, so the caller passes a lower-case name. The first match wins, and a
// missing header and an empty value both give an empty string.
std::string FindPartHeader(const CPartHeaders& headers, std::string_view lowerName) {
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

// The media type before the first ';' is compared without regard to case. The parameters are then
// read in order and the first "boundary" is returned. Example: `Multipart/Related; type="a;b";
// boundary=xyz` skips `type` past its quoted ';' and yields "xyz".
std::optional<std::string> MultipartBoundary(std::string_view contentType, std::string& error) {
    const auto semicolon = contentType.find(';');
    if (Lower(Trim(contentType.substr(0, semicolon))) != "multipart/related") {
        error = "the answer is not multipart/related";
        return std::nullopt;
    }
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : contentType.substr(semicolon + 1);
    while (!rest.empty()) {
        // Parameters: name=value or name="value"; a quoted value may hold ';'.
        const auto equals = rest.find('=');
        // A parameter without '=' ends the scan, so any boundary after it is never seen and the
        // "names no boundary" error follows.
        if (equals == std::string_view::npos)
            break;
        const std::string name = Lower(Trim(rest.substr(0, equals)));
        rest.remove_prefix(equals + 1);
        rest = Trim(rest);
        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            const auto close = rest.find('"', 1);
            if (close == std::string_view::npos) {
                error = "the answer's content type has an unterminated quote";
                return std::nullopt;
            }
            value = std::string(rest.substr(1, close - 1));
            rest.remove_prefix(close + 1);
            const auto next = rest.find(';');
            // Anything between the closing quote and the next ';' is discarded.
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        } else {
            const auto next = rest.find(';');
            value = std::string(Trim(rest.substr(0, next)));
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        }
        if (name != "boundary")
            continue;
        // A value is accepted only if it has 1 to 200 characters from the allowed set and no
        // trailing space. Unquoted values are already trimmed, so only a quoted value can reach
        // the trailing-space test.
        if (value.empty() || value.size() > 200 || value.back() == ' ' ||
            !std::ranges::all_of(value, BoundaryCharacter)) {
            error = "the answer's boundary is unusable";
            return std::nullopt;
        }
        return value;
    }
    error = "the answer's content type names no boundary";
    return std::nullopt;
}

// The delimiter begins with CRLF. Seeding m_pending with CRLF lets a body that starts directly
// with "--boundary" match in Preamble.
CMultipartReader::CMultipartReader(std::string boundary, CMultipartHandler handler, CMultipartLimits limits)
    : m_delimiter("\r\n--" + boundary), m_handler(std::move(handler)), m_limits(limits) {
    // The first boundary may open the body without a line end before it.
    m_pending = "\r\n";
}

bool CMultipartReader::Fail(std::string& error, std::string why) {
    m_state = State::Failed;
    m_pending.clear();
    error = std::move(why);
    return false;
}

// Hands the first `count` bytes of m_pending to the data callback, then erases them. The size
// limit is checked before the callback runs, so a part that grows too large is refused without
// delivering the excess bytes. The message counts parts from 1.
bool CMultipartReader::Emit(std::size_t count, std::string& error) {
    if (count == 0)
        return true;
    m_partBytes += count;
    if (m_partBytes > m_limits.maxPartBytes)
        return Fail(error, "part " + std::to_string(m_completed + 1) + " is larger than allowed");
    std::string why;
    if (m_handler.data &&
        !m_handler.data(std::span(reinterpret_cast<const std::uint8_t*>(m_pending.data()), count), why))
        return Fail(error, why.empty() ? "stopped" : why);
    m_pending.erase(0, count);
    return true;
}

// Once Failed, every later Feed fails again. After Epilogue, input is accepted and ignored. The
// loop stops when a Step changes no state, meaning it needs more bytes.
bool CMultipartReader::Feed(std::span<const std::uint8_t> bytes, std::string& error) {
    if (m_state == State::Failed)
        return Fail(error, "the body was broken already");
    if (m_state == State::Epilogue)
        return true; // whatever follows the closing boundary is not read
    m_pending.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool progressed = true;
    while (progressed && m_state != State::Epilogue) {
        progressed = false;
        if (!Step(error, progressed))
            return false;
    }
    if (m_state == State::Epilogue)
        m_pending.clear();
    return true;
}

bool CMultipartReader::Step(std::string& error, bool& progressed) {
    switch (m_state) {
    case State::Preamble: {
        const auto found = m_pending.find(m_delimiter);
        if (found == std::string::npos) {
            // Keep only what may still begin the first delimiter.
            if (m_pending.size() > m_delimiter.size()) {
                // Only the bytes that are dropped are counted toward the preamble limit. The kept
                // tail may still turn out to be the start of the delimiter.
                m_preambleBytes += m_pending.size() - m_delimiter.size();
                m_pending.erase(0, m_pending.size() - m_delimiter.size());
            }
            if (m_preambleBytes > m_limits.maxPreambleBytes)
                return Fail(error, "no boundary opens the answer");
            return true;
        }
        // The same limit whether the preamble came in one chunk or many.
        if (m_preambleBytes + found > m_limits.maxPreambleBytes)
            return Fail(error, "no boundary opens the answer");
        m_pending.erase(0, found + m_delimiter.size());
        m_state = State::AfterDelimiter;
        progressed = true;
        return true;
    }
    case State::AfterDelimiter: {
        // "--" closes the body; else optional padding, then a line end.
        if (m_pending.size() < 2)
            return true;
        // A "--" right after a delimiter marks the closing boundary. Nothing after it is parsed.
        if (m_pending.compare(0, 2, "--") == 0) {
            m_state = State::Epilogue;
            progressed = true;
            return true;
        }
        std::size_t i = 0;
        while (i < m_pending.size() && (m_pending[i] == ' ' || m_pending[i] == '\t'))
            ++i;
        if (i > 256)
            return Fail(error, "a boundary line does not end");
        // Waits until the padding and the two bytes after it have arrived before deciding whether
        // they are CRLF.
        if (i + 2 > m_pending.size())
            return true;
        if (m_pending.compare(i, 2, "\r\n") != 0)
            return Fail(error, "broken boundary after part " + std::to_string(m_completed));
        m_pending.erase(0, i + 2);
        m_state = State::Headers;
        progressed = true;
        return true;
    }
    case State::Headers: {
        // `end`: the header lines with their line ends; `consumed`: with the empty line too.
        std::size_t end = std::string::npos;
        std::size_t consumed = 0;
        // A part with no headers starts with the empty line itself. Example: "A: b\r\n\r\n" gives
        // found 4, end 6 and consumed 8, so the block "A: b\r\n" is parsed and the blank line is
        // dropped.
        if (m_pending.starts_with("\r\n")) {
            end = 0;
            consumed = 2;
        } else if (const auto found = m_pending.find("\r\n\r\n"); found != std::string::npos) {
            end = found + 2;
            consumed = found + 4;
        }
        if (end == std::string::npos || end > m_limits.maxHeaderBytes) {
            // Two bytes past the limit and no end: no later end could be within it.
            if (m_pending.size() > m_limits.maxHeaderBytes + 2)
                return Fail(error, "the headers of part " + std::to_string(m_completed + 1) + " do not end");
            return true;
        }
        CPartHeaders headers;
        // `end` includes the last header's CRLF, so every line in the block is terminated and the
        // loop handles each one.
        std::string_view block(m_pending.data(), end);
        while (!block.empty()) {
            const auto lineEnd = block.find("\r\n");
            const std::string_view line = block.substr(0, lineEnd);
            block.remove_prefix(lineEnd == std::string_view::npos ? block.size() : lineEnd + 2);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0)
                return Fail(error, "a header of part " + std::to_string(m_completed + 1) + " is malformed");
            headers.emplace_back(Lower(Trim(line.substr(0, colon))),
                                 std::string(Trim(line.substr(colon + 1))));
        }
        m_pending.erase(0, consumed);
        // The size count is reset for each new part before its begin callback runs.
        m_partBytes = 0;
        std::string why;
        if (m_handler.begin && !m_handler.begin(headers, why))
            return Fail(error, why.empty() ? "stopped" : why);
        m_state = State::Body;
        progressed = true;
        return true;
    }
    case State::Body: {
        const auto found = m_pending.find(m_delimiter);
        if (found == std::string::npos) {
            // Everything but what may be the start of a delimiter is the part's.
            if (m_pending.size() >= m_delimiter.size())
                return Emit(m_pending.size() - (m_delimiter.size() - 1), error);
            return true;
        }
        if (!Emit(found, error))
            return false;
        // The part's bytes were erased by Emit, so the delimiter now sits at the front of
        // m_pending.
        m_pending.erase(0, m_delimiter.size());
        ++m_completed;
        std::string why;
        if (m_handler.end && !m_handler.end(why))
            return Fail(error, why.empty() ? "stopped" : why);
        m_state = State::AfterDelimiter;
        progressed = true;
        return true;
    }
    case State::Epilogue:
    case State::Failed:
        return true;
    }
    return true;
}

// AfterDelimiter and Headers fall under the default case: a part boundary was read but the closing
// boundary never was.
bool CMultipartReader::Finish(std::string& error) {
    switch (m_state) {
    case State::Epilogue:
        return true;
    case State::Failed:
        return Fail(error, "the body was broken already");
    case State::Preamble:
        return Fail(error, "no boundary opens the answer");
    case State::Body:
        return Fail(error, "the answer breaks off inside part " + std::to_string(m_completed + 1));
    default:
        return Fail(error, "the answer ends before its closing boundary");
    }
}
