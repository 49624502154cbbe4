// Value syntax of the text VRs. Each scanner walks the whole value and succeeds only
// if it consumed every byte, so trailing garbage, a wrong separator or a bad padding
// byte makes the element invalid rather than half-read.

#include "dcm/CDicomTextTags.h"

namespace dcm::syntax {

namespace {

// Cursor over one value string. m_i only moves forward, and Peek returns '\0' past the end, so a
// check that must tell a real NUL byte from the end uses Is or AtEnd instead.
class Scanner {
public:
    explicit Scanner(std::string_view s) : m_s(s) {}
    bool AtEnd() const { return m_i >= m_s.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_s[m_i]; }
    bool Is(char c) const { return !AtEnd() && m_s[m_i] == c; }
    bool Accept(char c) {
        if (!Is(c))
            return false;
        ++m_i;
        return true;
    }
    bool IsDigit() const { return !AtEnd() && m_s[m_i] >= '0' && m_s[m_i] <= '9'; }
    // Consumes up to `max` digits and returns how many it took. On "12345", Digits(4) returns 4
    // and leaves the cursor on '5', which lets callers detect an over-long field by what follows.
    std::size_t Digits(std::size_t max = SIZE_MAX) {
        std::size_t n = 0;
        while (n < max && IsDigit()) {
            ++m_i;
            ++n;
        }
        return n;
    }
    void Spaces() {
        while (Is(' '))
            ++m_i;
    }
    std::size_t Pos() const { return m_i; }
    void Advance() { ++m_i; }
    // After a value: the end of the text, or a backslash that is not the last byte.
    // Returns 1 to go on with the next value, 0 when done, -1 on failure.
    int NextValue() {
        if (AtEnd())
            return 0;
        if (!Accept('\\'))
            return -1;
        return AtEnd() ? -1 : 1;
    }

private:
    std::string_view m_s;
    std::size_t m_i = 0;
};

// Runs scanValue once per backslash-separated value. Each scanner must stop on a backslash or the
// end, since anything else left over makes NextValue fail. Empty text is a valid element with no
// values.
template <class ValueScan> bool ScanValues(std::string_view s, ValueScan scanValue) {
    if (s.empty())
        return true;
    Scanner sc(s);
    for (;;) {
        if (!scanValue(sc))
            return false;
        const int next = sc.NextValue();
        if (next <= 0)
            return next == 0;
    }
}

// The bytes barred from AE values: LF, FF, CR, ESC and NUL.
bool IsControl(unsigned char c) {
    return c == '\n' || c == '\f' || c == '\r' || c == 0x1B || c == 0;
}

} // namespace

bool CheckAE(std::string_view s) {
    // Leading and trailing spaces are padding, and the name of up to 16 bytes between them may not
    // contain a space. After the trailing spaces only a backslash or the end may follow, so "AB
    // CD" fails. An all-space value passes with n == 0.
    return ScanValues(s, [](Scanner& sc) {
        sc.Spaces();
        std::size_t n = 0;
        while (!sc.AtEnd() && !sc.Is(' ') && !sc.Is('\\')) {
            if (IsControl(static_cast<unsigned char>(sc.Peek())))
                return false;
            sc.Advance();
            ++n;
        }
        sc.Spaces();
        return n <= 16;
    });
}

bool CheckAS(std::string_view s) {
    // Each group is three digits and a unit letter, so "018Y" passes and "18Y" fails. The loop
    // also accepts several groups in one value, as in "001D002W".
    return ScanValues(s, [](Scanner& sc) {
        while (!sc.AtEnd() && !sc.Is('\\')) {
            const std::size_t digits = sc.Digits(3);
            if (sc.AtEnd())
                return true; // a group may stop short only where the text ends
            if (digits != 3)
                return false;
            const char unit = sc.Peek();
            if (unit != 'D' && unit != 'W' && unit != 'M' && unit != 'Y')
                return false;
            sc.Advance();
        }
        return true;
    });
}

bool CheckCS(std::string_view s) {
    // Leading spaces are skipped before `start`, so later spaces count towards the 16 bytes.
    // Lower-case letters fail.
    return ScanValues(s, [](Scanner& sc) {
        sc.Spaces();
        const std::size_t start = sc.Pos();
        while (!sc.AtEnd() && !sc.Is('\\')) {
            const char c = sc.Peek();
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' '))
                return false;
            sc.Advance();
        }
        // Only a value that another follows is limited in length.
        return sc.AtEnd() || sc.Pos() - start <= 16;
    });
}

bool CheckDA(std::string_view s) {
    // Each separator is optional on its own, but the length check keeps only "YYYYMMDD" (8 bytes)
    // or "YYYY.MM.DD" (10 bytes). "2024.0101" scans 9 bytes and fails.
    return ScanValues(s, [](Scanner& sc) {
        const std::size_t start = sc.Pos();
        if (sc.Digits(4) != 4)
            return false;
        sc.Accept('.');
        if (sc.Digits(2) != 2)
            return false;
        sc.Accept('.');
        if (sc.Digits(2) != 2)
            return false;
        const std::size_t n = sc.Pos() - start;
        return n == 8 || n == 10;
    });
}

bool CheckDS(std::string_view s) {
    // Needs at least one digit before or after the point, so "+.5" and "5." pass and "." fails.
    // The 16-byte limit counts from the sign through the exponent, not the padding spaces.
    return ScanValues(s, [](Scanner& sc) {
        sc.Spaces();
        const std::size_t start = sc.Pos();
        if (!sc.Accept('+'))
            sc.Accept('-');
        std::size_t digits = sc.Digits();
        if (sc.Accept('.'))
            digits += sc.Digits();
        if (digits == 0)
            return false;
        if (sc.Accept('e') || sc.Accept('E')) {
            if (!sc.Accept('+'))
                sc.Accept('-');
            if (sc.Digits() == 0)
                return false;
        }
        if (sc.Pos() - start > 16)
            return false;
        sc.Spaces();
        return true;
    });
}

bool CheckDT(std::string_view s) {
    return ScanValues(s, [](Scanner& sc) {
        sc.Spaces();
        // Fewer than 14 digits pass only where they run to the end of the text, so a last value
        // such as "2024" passes while "2024.5" fails. A fraction must have exactly six digits and
        // an offset exactly four.
        if (sc.Digits(14) != 14 && !sc.AtEnd())
            return false;
        if (sc.Accept('.')) {
            if (sc.Digits(6) != 6)
                return false;
            if (sc.Accept('+') || sc.Accept('-')) {
                if (sc.Digits(4) != 4)
                    return false;
            }
        }
        sc.Spaces();
        return true;
    });
}

bool CheckIS(std::string_view s) {
    // Optional sign, at least one digit, then optional padding. No length limit is applied here.
    return ScanValues(s, [](Scanner& sc) {
        sc.Spaces();
        if (!sc.Accept('+'))
            sc.Accept('-');
        if (sc.Digits() == 0)
            return false;
        sc.Spaces();
        return true;
    });
}

bool CheckLO(std::string_view s) {
    // Scans bytes directly without ScanValues, so backslashes are ordinary text. Every byte below
    // 32 except ESC fails, tab included.
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 && c != 0x1B)
            return false;
    }
    return true;
}

bool CheckPN(std::string_view s) {
    // Only LF, FF and CR are rejected; every other byte passes, NUL and ESC included.
    return s.find_first_of("\n\f\r") == std::string_view::npos;
}

// Parses by hand rather than through ScanValues. "HH" or "HHMM" (colon optional) may end the text,
// but a value followed by a backslash needs seconds. So "12\13" fails: the colon test meets the
// backslash and no digits follow.
bool CheckTM(std::string_view s) {
    if (s.empty())
        return true;
    Scanner sc(s);
    for (;;) {
        if (sc.Digits(2) != 2)
            return false;
        if (sc.AtEnd())
            return true;
        sc.Accept(':');
        if (sc.Digits(2) != 2)
            return false;
        if (sc.AtEnd())
            return true;
        sc.Accept(':');
        if (sc.Digits(2) != 2)
            return false;
        // Digits(7) reads one digit past the limit, so a fraction of one to six digits passes and
        // seven fails. A point with no digits also passes.
        if (sc.Accept('.') && sc.Digits(7) > 6)
            return false;
        sc.Spaces();
        if (sc.AtEnd())
            return true;
        // A trailing backslash passes here, unlike in the other checks.
        if (!sc.Accept('\\'))
            return false;
        if (sc.AtEnd())
            return true;
    }
}

bool CheckUI(std::string_view s) {
    // The 64-byte limit applies to the whole text, separators and padding included, not to each
    // value.
    if (s.size() > 64)
        return false;
    return ScanValues(s, [](Scanner& sc) {
        // Components are runs of digits joined by single points, so "1..2", ".1" and "1." all
        // fail.
        do {
            if (sc.Digits() == 0)
                return false;
        } while (sc.Accept('.'));
        // One NUL pads an odd-length value to even length.
        if (sc.Pos() % 2 == 1 && sc.Is('\0'))
            sc.Advance();
        return true;
    });
}

} // namespace dcm::syntax
