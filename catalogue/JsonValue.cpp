/*
 * Parses JSON text into a CJsonValue tree by recursive descent. CJsonParser walks the text once
 * with a byte position, m_pos. Value dispatches on the next character to Object, Array, String or
 * Number, and the first two call back into Value one level deeper. The first failure is recorded
 * in m_error and every level then returns empty, so Document reports that one message with the
 * position where parsing stopped.
 */
#include "catalogue/JsonValue.h"

#include <charconv>
#include <cstdint>

// Searches from the back, so when an object repeats a name the last member wins. The search is
// linear over the members in document order.
const CJsonValue* CJsonValue::Find(std::string_view name) const {
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

class CJsonParser {
public:
    CJsonParser(std::string_view text, const CJsonLimits& limits) : m_text(text), m_limits(limits) {}

    // Rejects text over maxBytes before reading any of it. A successful Value is not enough: only
    // whitespace may follow it, so "[1] x" fails.
    std::optional<CJsonValue> Document(std::string& error) {
        if (m_text.size() > m_limits.maxBytes) {
            error = "the answer is larger than " + std::to_string(m_limits.maxBytes) + " bytes";
            return std::nullopt;
        }
        SkipSpace();
        // A byte-order mark is tolerated at the start, as some servers send one.
        if (m_text.substr(m_pos).starts_with("\xEF\xBB\xBF"))
            m_pos += 3;
        auto value = Value(0);
        if (value) {
            SkipSpace();
            if (m_pos != m_text.size())
                Fail("text after the value");
        }
        // m_error, not value, decides the outcome, since every failure path sets it. The reported
        // offset is m_pos where reading stopped.
        if (!m_error.empty()) {
            error = m_error + " at byte " + std::to_string(m_pos);
            return std::nullopt;
        }
        return value;
    }

private:
    // Keeps only the first message, so the innermost cause survives while outer levels unwind.
    std::optional<CJsonValue> Fail(const char* why) {
        if (m_error.empty())
            m_error = why;
        return std::nullopt;
    }

    // Skips only the four JSON whitespace characters. A vertical tab or form feed counts as an
    // unexpected character.
    void SkipSpace() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    bool Literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // depth counts enclosing arrays and objects, and a top-level value has depth 0. With maxDepth
    // 2, "[[[1]]]" fails at the innermost 1, which sits at depth 3.
    std::optional<CJsonValue> Value(std::size_t depth) {
        if (depth > m_limits.maxDepth)
            return Fail("nesting too deep");
        SkipSpace();
        if (m_pos >= m_text.size())
            return Fail("the text ends where a value was expected");
        const char c = m_text[m_pos];
        if (c == '{')
            return Object(depth);
        if (c == '[')
            return Array(depth);
        if (c == '"') {
            CJsonValue value(CJsonValue::Kind::String);
            if (!String(value.m_text))
                return std::nullopt;
            return value;
        }
        if (Literal("null"))
            return CJsonValue(CJsonValue::Kind::Null);
        // The last two bytes tell which word matched: "true" ends in "ue" and "false" in "se".
        if (Literal("true") || Literal("false")) {
            CJsonValue value(CJsonValue::Kind::Bool);
            value.m_bool = m_text[m_pos - 1] == 'e' && m_text[m_pos - 2] == 'u';
            return value;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return Number();
        return Fail("unexpected character");
    }

    // Checks the shape: an optional minus, digits, an optional fraction and an optional exponent,
    // each of the last two needing at least one digit. Leading zeros are accepted, so "007" reads
    // as 7.
    std::optional<CJsonValue> Number() {
        const std::size_t start = m_pos;
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > from;
        };
        if (m_text[m_pos] == '-')
            ++m_pos;
        if (!digits())
            return Fail("malformed number");
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (!digits())
                return Fail("malformed number");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digits())
                return Fail("malformed number");
        }
        CJsonValue value(CJsonValue::Kind::Number);
        value.m_text = std::string(m_text.substr(start, m_pos - start));
        // Out of range gives infinity's stand-in: the text stays exact for whoever needs it.
        const auto [end, ec] =
            std::from_chars(value.m_text.data(), value.m_text.data() + value.m_text.size(), value.m_number);
        (void)end;
        // m_number is 0.0 whenever from_chars reports an error, while m_text keeps the digits as
        // written.
        if (ec != std::errc())
            value.m_number = 0.0;
        return value;
    }

    // Needs four bytes left and consumes them as it goes. A bad digit returns false with m_pos
    // inside the escape, and the caller then fails. "00e9" gives 0xE9.
    bool Hex4(std::uint32_t& code) {
        if (m_text.size() - m_pos < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_pos++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Encodes one code point in one to four bytes, chosen by its range. For 0xE9 the two bytes are
    // 0xC0|3 and 0x80|0x29, that is C3 A9.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Called with m_pos on the opening quote. It appends the decoded text to out and leaves m_pos
    // just past the closing quote. Bytes of 0x80 and above are copied as they are, and bytes below
    // 0x20 must come escaped.
    bool String(std::string& out) {
        ++m_pos; // the opening quote
        while (true) {
            if (m_pos >= m_text.size())
                return Fail("unterminated string"), false;
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("control character in a string"), false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return Fail("unterminated string"), false;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = 0;
                if (!Hex4(code))
                    return Fail("malformed \\u escape"), false;
                if (code >= 0xD800 && code < 0xDC00) {
                    std::uint32_t low = 0;
                    if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return Fail("unpaired surrogate"), false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    return Fail("unpaired surrogate"), false;
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                return Fail("unknown escape"), false;
            }
        }
    }

    // Called on '['. An empty array is accepted as "[]" with optional whitespace inside. A
    // trailing comma, as in "[1,]", fails because Value then meets ']'.
    std::optional<CJsonValue> Array(std::size_t depth) {
        ++m_pos;
        CJsonValue value(CJsonValue::Kind::Array);
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return value;
        }
        while (true) {
            auto item = Value(depth + 1);
            if (!item)
                return std::nullopt;
            value.m_items.push_back(std::move(*item));
            SkipSpace();
            if (m_pos >= m_text.size())
                return Fail("unterminated array");
            const char c = m_text[m_pos++];
            if (c == ']')
                return value;
            if (c != ',')
                return Fail("expected ',' or ']'");
        }
    }

    // Members are kept in document order with duplicates included, which Find relies on for its
    // last-wins lookup. A trailing comma fails at the member-name check.
    std::optional<CJsonValue> Object(std::size_t depth) {
        ++m_pos;
        CJsonValue value(CJsonValue::Kind::Object);
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return value;
        }
        while (true) {
            SkipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return Fail("expected a member name");
            std::string name;
            if (!String(name))
                return std::nullopt;
            SkipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return Fail("expected ':'");
            ++m_pos;
            auto member = Value(depth + 1);
            if (!member)
                return std::nullopt;
            value.m_members.emplace_back(std::move(name), std::move(*member));
            SkipSpace();
            if (m_pos >= m_text.size())
                return Fail("unterminated object");
            const char c = m_text[m_pos++];
            if (c == '}')
                return value;
            if (c != ',')
                return Fail("expected ',' or '}'");
        }
    }

    std::string_view m_text;
    // Held by reference, so the limits must outlive the parser. ParseJson ensures this by using
    // the parser within one expression.
    const CJsonLimits& m_limits;
    // Byte offset of the next unread character. After a failure it is where the reported error
    // occurred.
    std::size_t m_pos = 0;
    std::string m_error;
};

std::optional<CJsonValue> ParseJson(std::string_view text, std::string& error, const CJsonLimits& limits) {
    return CJsonParser(text, limits).Document(error);
}
