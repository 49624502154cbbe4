#pragma once
// A small JSON reader for the answers of an archive. Answers are outside input: the depth
// of nesting and the size of the text are bounded, and every fault gives a message naming
// where the text broke instead of a partial value.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CJsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const { return m_kind; }
    bool IsObject() const { return m_kind == Kind::Object; }
    bool IsArray() const { return m_kind == Kind::Array; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsNumber() const { return m_kind == Kind::Number; }

    bool boolean() const { return m_bool; }
    double number() const { return m_number; }
    // Strings are UTF-8; a number keeps its text too, so that large integers are not rounded.
    const std::string& text() const { return m_text; }
    const std::vector<CJsonValue>& items() const { return m_items; }
    // Members in the order of the text; a repeated name keeps its last value in Find.
    const std::vector<std::pair<std::string, CJsonValue>>& members() const { return m_members; }
    const CJsonValue* Find(std::string_view name) const;

    static CJsonValue MakeNull() { return CJsonValue(Kind::Null); }

private:
    explicit CJsonValue(Kind kind) : m_kind(kind) {}
    friend class CJsonParser;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_text;
    std::vector<CJsonValue> m_items;
    std::vector<std::pair<std::string, CJsonValue>> m_members;
};

struct CJsonLimits {
    std::size_t maxDepth = 64;
    std::size_t maxBytes = 64 * 1024 * 1024;
};

// The value of the whole text; none, with `error` set, when the text is not one JSON value.
std::optional<CJsonValue> ParseJson(std::string_view text, std::string& error,
                                    const CJsonLimits& limits = {});
