#pragma once

#include "model/Utf8.h"
#include "json/JsonEscape.h"

#include <QtGlobal>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// JSON's grammar, written once: white space, strings and their escapes and
// surrogate pairs, UTF-8 inside texts, numbers, the three literals, objects
// and lists and how deep they nest. Two passes are built from it:
//  - reading (JsonScanner<ScanMode::read>): the one-pass reader's tokens,
//    fast and silent; every step returns false where the bytes are anything
//    but what the reader is sure of, and the reader then declines. It leaves
//    UTF-8 to simdjson's validator, run over the whole document apart.
//  - explaining (JsonSyntax::explain): the whole grammar, as strictly as the
//    full reader holds to it (simdjson's parser), and for the first place
//    that breaks it, where and which rule. The check tool words that.
namespace JsonSyntax {

// As deep as the full reader lets lists and objects nest.
inline constexpr int maxDepth = 1024;

// Which rule the bytes break. Where the words "at" follow, `offset` is that
// byte; `from` and `to` are named where they are set.
enum class Violation : quint8 {
    empty,                 // nothing but white space (and a byte order mark)
    valueExpected,         // no value starts at, or the document ends there
    notALiteral,           // a word other than true, false and null starts at
    endExpected,           // more than white space after the one value
    tooDeep,               // the list or object opened at nests deeper than maxDepth
    unclosedObject,        // the document ends (at its end) in the object opened at `from`
    unclosedList,          // the same for a list
    keyExpected,           // no key in double quotes at
    colonExpected,         // no ":" after a key, at
    memberEnd,             // neither "," nor "}" after an object's member, at
    elementEnd,            // neither "," nor "]" after a list's element, at
    trailingCommaInObject, // the comma at stands before "}"
    trailingCommaInList,   // the comma at stands before "]"
    unclosedText,          // the document ends (at its end) in the text opened at `from`
    controlInText,         // a control character inside a text, at
    invalidUtf8,           // a text's bytes stop being UTF-8 at
    unclosedEscape,        // the document ends (at its end) after a backslash
    unknownEscape,         // the backslash at starts no escape
    badUnicodeEscape,      // the "\u" at is not followed by four hex digits
    loneLowSurrogate,      // the "\u" at is a second half with no first before it
    loneHighSurrogate,     // the "\u" at is a first half with no second after it
    minusWithoutDigit,     // no digit at, after a minus sign
    leadingZero,           // the number at starts with 0 and another digit
    fractionDigitExpected, // no digit at, after a decimal point
    exponentDigitExpected, // no digit at, in an exponent
    integerOutOfRange,     // the whole number at, up to `to`, does not fit 64 bits
    numberTooLarge,        // the number at, up to `to`, is too large for a double
};

struct Problem
{
    Violation kind = Violation::empty;
    qsizetype offset = 0; // bytes from the start of the document, a byte order mark included
    qsizetype from = 0;
    qsizetype to = 0;
};

// The first place at which `bytes` are not one JSON document (after one
// leading byte order mark), or none where they are one.
std::optional<Problem> explain(std::string_view bytes);

// Whether a whole number's digits fit 64 bits: from -2^63 up to 2^64 - 1.
// Digit strings of one length compare as their numbers do.
inline bool fits64Bits(std::string_view digits, bool negative)
{
    if (digits.size() < 19)
        return true;
    if (negative)
        return digits.size() == 19 && digits <= "9223372036854775808";
    return digits.size() == 19 || (digits.size() == 20 && digits <= "18446744073709551615");
}

// Whether the number's text reads as a finite double.
bool isFiniteDouble(const char *begin, const char *end);

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character of a bare word: what a literal must not run on into.
inline bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

// The first byte from `p` on that ends a run of plain text in a string: a
// quote, a backslash or a control character; `end` when there is none.
inline const char *endOfPlainText(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Unsigned: a byte is at most 0x1F exactly when max(byte, 0x1F) is 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        if (const int mask = _mm_movemask_epi8(special))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            return p;
    }
    return end;
}

} // namespace JsonSyntax

enum class ScanMode { read, explain };

// Where a string's text lies once scanned: in the document where it has no
// escapes, else unescaped into the caller's scratch.
struct ScannedText
{
    bool inScratch = false;
    size_t offset = 0; // from the scanner's begin, or from the scratch's start
    size_t size = 0;
};

// A cursor over `begin` to `end` that takes JSON's tokens. Each step returns
// false where the bytes break the grammar (or, when reading, go beyond what
// the reader is sure of); when explaining, the first such place is kept.
template<ScanMode mode>
class JsonScanner
{
public:
    static constexpr bool explaining = mode == ScanMode::explain;
    // The one-pass reader leaves anything much deeper than a snapshot's three
    // levels to the full reader.
    static constexpr int maxDepth = explaining ? JsonSyntax::maxDepth : 64;

    JsonScanner(const char *begin, const char *end)
        : m_begin(begin)
        , m_p(begin)
        , m_end(end)
    {
    }

    const char *begin() const { return m_begin; }
    const char *end() const { return m_end; }
    const char *pos() const { return m_p; }
    void moveTo(const char *p) { m_p = p; }
    bool atEnd() const { return m_p == m_end; }

    void skipSpace()
    {
        while (m_p < m_end && JsonSyntax::isSpace(*m_p))
            ++m_p;
    }
    bool at(char c) const { return m_p < m_end && *m_p == c; }
    bool take(char c)
    {
        skipSpace();
        if (!at(c))
            return false;
        ++m_p;
        return true;
    }

    // Past the opening bracket of a container `depth` deep; `empty` when it
    // closes at once, and then past its closing bracket too. False where it
    // is nested deeper than maxDepth.
    bool enter(int depth, char close, bool &empty)
    {
        const char *const open = m_p;
        if (depth > maxDepth)
            return fail(JsonSyntax::Violation::tooDeep, open);
        ++m_p;
        skipSpace();
        if constexpr (explaining) {
            if (atEnd())
                return unclosed(open);
        }
        empty = at(close);
        if (empty)
            ++m_p;
        return true;
    }
    // After a member of the object or list opened at `open`: true with
    // `done` set at its closing bracket, true at a comma, false at anything else.
    bool next(const char *open, char close, bool &done)
    {
        skipSpace();
        done = at(close);
        if (done || at(',')) {
            ++m_p;
            if constexpr (explaining) {
                if (!done)
                    return afterComma(open, close);
            }
            return true;
        }
        return atEnd() ? unclosed(open)
                       : fail(close == '}' ? JsonSyntax::Violation::memberEnd : JsonSyntax::Violation::elementEnd, m_p);
    }

    // A string, with the cursor on its opening quote. A text without escapes
    // is taken where it lies; one with escapes is unescaped into `scratch`.
    // `text` is a ScannedText, or a record's value with the same three fields.
    template<typename Text>
    bool string(Text &text, std::string &scratch)
    {
        const char *const open = m_p;
        const char *const start = ++m_p;
        if (!plainText())
            return false;
        if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20)
            return textBreaks(open);
        if (*m_p == '"') {
            text.inScratch = false;
            text.offset = size_t(start - m_begin);
            text.size = size_t(m_p - start);
            ++m_p;
            return true;
        }
        text.inScratch = true;
        text.offset = scratch.size();
        scratch.append(start, size_t(m_p - start));
        if (!unescape(open, scratch))
            return false;
        text.size = scratch.size() - text.offset;
        return true;
    }

    // A key, with the cursor on its opening quote, when it is written without
    // escapes; one with escapes is declined, being too rare to be worth
    // matching while reading.
    bool key(std::string_view &name)
    {
        const char *const start = ++m_p;
        m_p = JsonSyntax::endOfPlainText(m_p, m_end);
        if (m_p == m_end || *m_p != '"')
            return false;
        name = std::string_view(start, size_t(m_p - start));
        ++m_p;
        return true;
    }

    // A number of JSON's grammar that the full reader takes. A whole number
    // must fit 64 bits, signed or unsigned, as the full reader requires. When
    // reading, one with a fraction or an exponent is taken only where at most
    // 200 digits before the point and an exponent of at most two digits keep
    // it surely finite; when explaining, wherever it is.
    bool number()
    {
        using JsonSyntax::isDigit;
        using JsonSyntax::Violation;
        const char *const start = m_p;
        const char *p = m_p;
        const bool negative = p < m_end && *p == '-';
        if (negative)
            ++p;
        const char *const digits = p;
        if (p < m_end && *p == '0') {
            ++p;
            if constexpr (explaining) {
                if (p < m_end && isDigit(*p))
                    return fail(Violation::leadingZero, start);
            }
        } else {
            while (p < m_end && isDigit(*p))
                ++p;
            if (p == digits)
                return fail(Violation::minusWithoutDigit, p);
        }
        const size_t whole = size_t(p - digits);
        bool isDouble = false;
        if (p < m_end && *p == '.') {
            const char *const fraction = ++p;
            while (p < m_end && isDigit(*p))
                ++p;
            if (p == fraction)
                return fail(Violation::fractionDigitExpected, p);
            isDouble = true;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            const char *const exponent = p;
            while (p < m_end && isDigit(*p))
                ++p;
            if (p == exponent)
                return fail(Violation::exponentDigitExpected, p);
            if (!explaining && p - exponent > 2)
                return false;
            isDouble = true;
        }
        if (!isDouble && !JsonSyntax::fits64Bits(std::string_view(digits, whole), negative))
            return fail(Violation::integerOutOfRange, start, nullptr, p);
        if constexpr (explaining) {
            if (isDouble && !JsonSyntax::isFiniteDouble(start, p))
                return fail(Violation::numberTooLarge, start, nullptr, p);
        } else {
            if (isDouble && whole > 200)
                return false;
        }
        m_p = p;
        return true;
    }

    // `word`, one of JSON's literals, at the cursor.
    bool literal(std::string_view word)
    {
        if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
            return fail(JsonSyntax::Violation::notALiteral, m_p);
        if constexpr (explaining) {
            // Run on into a longer word, it is that word.
            if (size_t(m_end - m_p) > word.size() && JsonSyntax::isWordCharacter(m_p[word.size()]))
                return fail(JsonSyntax::Violation::notALiteral, m_p);
        }
        m_p += word.size();
        return true;
    }

    // Any value in a container `depth` deep, checked as strictly as the full
    // reader checks it, and dropped.
    bool skipValue(int depth)
    {
        using JsonSyntax::Violation;
        skipSpace();
        if (atEnd())
            return fail(Violation::valueExpected, m_p);
        switch (*m_p) {
        case '"': {
            ScannedText dropped;
            m_skipped.clear();
            return string(dropped, m_skipped);
        }
        case '{':
        case '[':
            return skipContainer(depth + 1);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            if constexpr (explaining) {
                if (*m_p != '-' && !JsonSyntax::isDigit(*m_p))
                    return fail(JsonSyntax::isWordCharacter(*m_p) ? Violation::notALiteral : Violation::valueExpected,
                                m_p);
            }
            return number();
        }
    }

    // The list or object at the cursor, `depth` deep, checked and dropped.
    bool skipContainer(int depth)
    {
        const char *const open = m_p;
        const bool isObject = *m_p == '{';
        const char close = isObject ? '}' : ']';
        bool empty = false;
        if (!enter(depth, close, empty) || empty)
            return empty;
        for (bool done = false; !done;) {
            if (isObject) {
                skipSpace();
                if (!at('"'))
                    return atEnd() ? unclosed(open) : fail(JsonSyntax::Violation::keyExpected, m_p);
                ScannedText name;
                m_skipped.clear();
                if (!string(name, m_skipped))
                    return false;
                if (!take(':'))
                    return atEnd() ? unclosed(open) : fail(JsonSyntax::Violation::colonExpected, m_p);
            }
            if (!skipValue(depth) || !next(open, close, done))
                return false;
        }
        return true;
    }

    // The first place the grammar was broken at, when explaining.
    const std::optional<JsonSyntax::Problem> &problem() const { return m_problem; }

    // Returns false; when explaining, keeps the first problem met.
    bool fail([[maybe_unused]] JsonSyntax::Violation kind, [[maybe_unused]] const char *at,
              [[maybe_unused]] const char *from = nullptr, [[maybe_unused]] const char *to = nullptr)
    {
        if constexpr (explaining) {
            if (!m_problem)
                m_problem = JsonSyntax::Problem{kind, at - m_begin, from ? from - m_begin : 0, to ? to - m_begin : 0};
        }
        return false;
    }

private:
    // Past a run of plain text in a string, up to the quote, backslash or
    // control character that ends it. When explaining, the run must be UTF-8.
    [[gnu::always_inline]] bool plainText()
    {
        [[maybe_unused]] const char *const run = m_p;
        m_p = JsonSyntax::endOfPlainText(m_p, m_end);
        if constexpr (explaining) {
            for (const char *p = run; p < m_p;) {
                const size_t length = Utf8::sequenceLength(p, m_end);
                if (length == 0)
                    return fail(JsonSyntax::Violation::invalidUtf8, p);
                p += length;
            }
        }
        return true;
    }

    // Why a text stops at the cursor, before its closing quote.
    bool textBreaks([[maybe_unused]] const char *open)
    {
        return atEnd() ? fail(JsonSyntax::Violation::unclosedText, m_p, open)
                       : fail(JsonSyntax::Violation::controlInText, m_p);
    }

    bool unclosed([[maybe_unused]] const char *open)
    {
        return fail(*open == '{' ? JsonSyntax::Violation::unclosedObject : JsonSyntax::Violation::unclosedList, m_end,
                    open);
    }

    // Just past a comma in the container opened at `open`: a closing bracket
    // may not follow.
    bool afterComma(const char *open, char close)
    {
        const char *const comma = m_p - 1;
        skipSpace();
        if (atEnd())
            return unclosed(open);
        if (*m_p == close)
            return fail(close == '}' ? JsonSyntax::Violation::trailingCommaInObject
                                     : JsonSyntax::Violation::trailingCommaInList,
                        comma);
        return true;
    }

    // The rest of a string from its first backslash, up to and past its
    // closing quote, appended to `out`.
    bool unescape(const char *open, std::string &out)
    {
        for (;;) {
            if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20)
                return textBreaks(open);
            if (*m_p == '"') {
                ++m_p;
                return true;
            }
            const char *const backslash = m_p;
            if (m_end - m_p < 2)
                return fail(JsonSyntax::Violation::unclosedEscape, m_end);
            const char escaped = m_p[1];
            m_p += 2;
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                out += escaped;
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
                char32_t code = 0;
                if (!codePoint(backslash, code))
                    return false;
                Utf8::append(out, code);
                break;
            }
            default:
                return fail(JsonSyntax::Violation::unknownEscape, backslash);
            }
            const char *const run = m_p;
            if (!plainText())
                return false;
            out.append(run, size_t(m_p - run));
        }
    }

    // The four hex digits after the "\u" at `backslash`, and a second escape
    // after a first half of a surrogate pair.
    bool codePoint(const char *backslash, char32_t &out)
    {
        using JsonSyntax::Violation;
        const auto four = [this](char32_t &unit) {
            if (m_end - m_p < 4)
                return false;
            const int value = PeerJson::escapedUnit(m_p);
            if (value < 0)
                return false;
            unit = char32_t(value);
            m_p += 4;
            return true;
        };
        char32_t unit = 0;
        if (!four(unit))
            return fail(Violation::badUnicodeEscape, backslash);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return fail(Violation::loneLowSurrogate, backslash);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return fail(Violation::loneHighSurrogate, backslash);
            m_p += 2;
            if (!four(low) || low < 0xDC00 || low > 0xDFFF)
                return fail(Violation::loneHighSurrogate, backslash);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        out = unit;
        return true;
    }

    const char *const m_begin;
    const char *m_p;
    const char *const m_end;
    std::string m_skipped;
    std::optional<JsonSyntax::Problem> m_problem;
};
