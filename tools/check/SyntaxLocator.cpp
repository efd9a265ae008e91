/*
 * Walks the bytes once, as a recursive descent over the JSON grammar, and stops at the first byte
 * that breaks it. The grammar methods share one position, m_pos, and return false as soon as one
 * of them has recorded a problem, which unwinds the whole descent. Many checks exist just to turn
 * a common mistake into a specific hint before the general "expected …, found …" message applies.
 * No values are built: strings and numbers are checked and then skipped.
 */
#include "SyntaxLocator.h"

#include "model/JsonEscape.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace SyntaxLocator {

namespace {

// As deep as the reader's parser lets lists and objects nest.
constexpr int maxDepth = 1024;

constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";

bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

// Marks where a bare word ends, for error messages as well as for literals. Digits count, so
// `abc123` is reported as one word.
bool isWordCharacter(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

QString hexByte(uchar c)
{
    return u"0x"_s + QString::number(c, 16).toUpper().rightJustified(2, u'0');
}

// Pads to four digits, so a tab (9) becomes U+0009.
QString codePoint(uint c)
{
    return u"U+"_s + QString::number(c, 16).toUpper().rightJustified(4, u'0');
}

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none.
qsizetype utf8Length(QByteArrayView bytes, qsizetype at)
{
    const uchar lead = uchar(bytes[at]);
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    // C0 and C1 are left out because they could start nothing but overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    // The second byte alone has narrowed bounds; later ones take the full 80 to BF. ED A0 80, for
    // example, fails at i = 1 because A0 is above the high bound 9F.
    for (qsizetype i = 1; i < length; ++i) {
        const uchar next = uchar(bytes[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// Where `offset` stands as an editor shows it. A byte order mark at the start
// takes no column.
std::pair<qsizetype, qsizetype> lineAndColumn(QByteArrayView bytes, qsizetype offset)
{
    qsizetype line = 1;
    qsizetype column = 1;
    // The mark is skipped when the offset lies behind it; an offset inside the mark counts from
    // byte 0.
    qsizetype i = bytes.startsWith(byteOrderMark) && offset >= byteOrderMark.size() ? byteOrderMark.size() : 0;
    for (; i < offset && i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (c & 0xC0) != 0x80) {
            ++column; // continuation bytes belong to the character before them
        }
    }
    return {line, column};
}

// Serves for one pass: the position moves forward and the first problem is final. It holds a view
// of the bytes, so the caller's buffer must outlive it.
class Scanner
{
public:
    explicit Scanner(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    // The result of document() can be dropped, since each false return has gone through fail(),
    // which fills m_problem.
    std::optional<Problem> run()
    {
        document();
        return m_problem;
    }

private:
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    // Must not be called at the end of the bytes; callers test atEnd() first or already know that
    // a byte is there.
    uchar peek() const { return uchar(m_bytes[m_pos]); }
    // `at` may equal the size, which compares against an empty rest, but must not exceed it.
    bool startsWith(qsizetype at, QByteArrayView text) const { return m_bytes.sliced(at).startsWith(text); }
    void skipSpace();

    bool document();
    bool value(int depth);
    bool object(int depth);
    bool array(int depth);
    bool string();
    bool escape(qsizetype backslash);
    bool number();
    bool word();

    QString where(qsizetype offset) const;
    QString describeAt(qsizetype offset) const;
    bool unexpected(qsizetype offset, const QString &expectation);
    bool fail(qsizetype offset, QString problem);

    QByteArrayView m_bytes;
    // The next unread byte, from 0 up to and including the size of the document.
    qsizetype m_pos = 0;
    std::optional<Problem> m_problem;
};

bool Scanner::document()
{
    const auto byte = [this](qsizetype i) { return i < m_bytes.size() ? uchar(m_bytes[i]) : uchar(0xAA); };
    // Text in other encodings shows in its first bytes: a byte order mark of
    // its own, or the zero bytes that ASCII characters take there.
    if (m_bytes.size() >= 4
        && ((byte(0) == 0 && byte(1) == 0 && (byte(2) != 0 || byte(3) != 0))
            || (byte(0) != 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0)))
        return fail(0, u"the document is UTF-32; send UTF-8"_s);
    // Comes after the UTF-32 test because `{` in little-endian UTF-32, 7B 00 00 00, would also
    // match the UTF-16 pattern of a non-zero byte followed by a zero.
    if (m_bytes.size() >= 2) {
        if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) != 0 && byte(1) == 0))
            return fail(0, u"the document is UTF-16 (little-endian); send UTF-8"_s);
        if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0 && byte(1) != 0))
            return fail(0, u"the document is UTF-16 (big-endian); send UTF-8"_s);
    }

    if (startsWith(0, byteOrderMark))
        m_pos = byteOrderMark.size();
    skipSpace();
    // Reported at offset 0 even when white space was skipped, since the document as a whole holds
    // nothing.
    if (atEnd())
        return fail(0, u"the document is empty"_s);
    if (!value(0))
        return false;
    skipSpace();
    return atEnd() || unexpected(m_pos, u"expected the end of the document after its one value"_s);
}

void Scanner::skipSpace()
{
    while (!atEnd()) {
        const uchar c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_pos;
    }
}

// Expects white space to be skipped already and picks the method from the first byte. `depth` is
// the number of containers around this value, so a list or object adds one; the outermost
// container has depth 1.
bool Scanner::value(int depth)
{
    if (atEnd())
        return fail(m_pos, u"the document ends where a value should follow"_s);
    const uchar c = peek();
    switch (c) {
    case '{':
        return object(depth + 1);
    case '[':
        return array(depth + 1);
    case '"':
        return string();
    case '\'':
        return fail(m_pos, u"texts are written in double quotes, not single ones"_s);
    case '/':
        return fail(m_pos, u"JSON has no comments"_s);
    case '+':
        return fail(m_pos, u"a number may not start with \"+\""_s);
    case '.':
        return fail(m_pos, u"a number must start with a digit: write 0.5, not .5"_s);
    // Reached by input such as `{"a":}` or `[,1]`. A trailing comma, as in `[1,]`, is caught
    // earlier by object() or array(), which point at the comma instead.
    case ',':
    case ']':
    case '}':
        return fail(m_pos, u"a value is missing before \""_s + QChar(char16_t(c)) + u'"');
    default:
        break;
    }
    // Digits must be tested before words because isWordCharacter() accepts them too.
    if (c == '-' || isDigit(c))
        return number();
    if (isWordCharacter(c))
        return word();
    return unexpected(m_pos, u"expected a value"_s);
}

bool Scanner::object(int depth)
{
    const qsizetype open = m_pos;
    // Limits the recursion as well, so deeply nested input cannot exhaust the stack. Depth 1024
    // still passes, 1025 fails.
    if (depth > maxDepth)
        return fail(open, u"lists and objects nest more than %1 deep here"_s.arg(maxDepth));
    ++m_pos;
    // The problem is placed where the bytes run out, while the text names the opening brace, which
    // is usually far from there.
    const auto neverClosed = [&] {
        return fail(m_pos, u"the document ends before the object opened at "_s + where(open) + u" is closed"_s);
    };
    skipSpace();
    if (atEnd())
        return neverClosed();
    if (peek() == '}') {
        ++m_pos;
        return true;
    }
    for (;;) {
        if (atEnd())
            return neverClosed();
        const uchar c = peek();
        if (c == '\'')
            return fail(m_pos, u"keys are written in double quotes, not single ones"_s);
        // Takes in the whole bare word, so `{name: 1}` is reported with the key `name` rather than
        // with its first letter.
        if (isWordCharacter(c)) {
            qsizetype end = m_pos;
            while (end < m_bytes.size() && isWordCharacter(uchar(m_bytes[end])))
                ++end;
            return fail(m_pos,
                        u"the key "_s + QString::fromUtf8(m_bytes.sliced(m_pos, end - m_pos))
                            + u" must be written in double quotes"_s);
        }
        if (c != '"')
            return unexpected(m_pos, u"expected a key in double quotes"_s);
        if (!string())
            return false;
        skipSpace();
        if (atEnd())
            return neverClosed();
        if (peek() != ':')
            return unexpected(m_pos, u"expected \":\" after the key"_s);
        ++m_pos;
        skipSpace();
        if (!value(depth))
            return false;
        skipSpace();
        if (atEnd())
            return neverClosed();
        const uchar next = peek();
        if (next == '}') {
            ++m_pos;
            return true;
        }
        // A quote straight after a value, as in `{"a":1 "b":2}`, most likely begins the next key,
        // so the message names the missing comma.
        if (next == '"')
            return fail(m_pos, u"a comma is missing before this key"_s);
        if (next != ',')
            return unexpected(m_pos, u"expected \",\" or \"}\" after the value"_s);
        // The comma's place is kept because it is the byte to delete: `{"a":1,}` is reported at
        // offset 6, not at the brace at 7.
        const qsizetype comma = m_pos++;
        skipSpace();
        if (!atEnd() && peek() == '}')
            return fail(comma, u"a comma before \"}\": JSON allows no comma after the last member of an object"_s);
    }
}

// Follows the same scheme as object(), with elements in place of key and value pairs.
bool Scanner::array(int depth)
{
    const qsizetype open = m_pos;
    if (depth > maxDepth)
        return fail(open, u"lists and objects nest more than %1 deep here"_s.arg(maxDepth));
    ++m_pos;
    const auto neverClosed = [&] {
        return fail(m_pos, u"the document ends before the list opened at "_s + where(open) + u" is closed"_s);
    };
    skipSpace();
    if (atEnd())
        return neverClosed();
    if (peek() == ']') {
        ++m_pos;
        return true;
    }
    for (;;) {
        if (!value(depth))
            return false;
        skipSpace();
        if (atEnd())
            return neverClosed();
        const uchar next = peek();
        if (next == ']') {
            ++m_pos;
            return true;
        }
        if (next != ',')
            return unexpected(m_pos, u"expected \",\" or \"]\" after the element"_s);
        const qsizetype comma = m_pos++;
        skipSpace();
        // Tested here because value(), which runs next, would report a missing value and not
        // mention the list left open.
        if (atEnd())
            return neverClosed();
        if (peek() == ']')
            return fail(comma, u"a comma before \"]\": JSON allows no comma after the last element of a list"_s);
    }
}

// Starts on the opening quote and ends just past the closing one. Keys and text values both come
// through here.
bool Scanner::string()
{
    const qsizetype open = m_pos++;
    for (;;) {
        if (atEnd())
            return fail(m_pos, u"the document ends inside the text opened at "_s + where(open));
        const uchar c = peek();
        if (c == '"') {
            ++m_pos;
            return true;
        }
        if (c == '\\') {
            // escape() moves m_pos past the whole escape, so an escaped quote is not taken for the
            // closing one.
            if (!escape(m_pos))
                return false;
            continue;
        }
        // Bytes below 0x20 must be escaped in JSON; 0x7F may stand as it is.
        if (c < 0x20) {
            const QString named = c == '\n' ? u" (a line break: write \\n)"_s
                : c == '\t'                 ? u" (a tab: write \\t)"_s
                : c == '\r'                 ? u" (a carriage return: write \\r)"_s
                                            : QString();
            return fail(m_pos,
                        u"the control character "_s + codePoint(c) + named
                            + u" must be written as an escape inside a text"_s);
        }
        if (c >= 0x80) {
            const qsizetype length = utf8Length(m_bytes, m_pos);
            // The empty expectation is not shown: a length of 0 leads unexpected() to its message
            // about invalid UTF-8.
            if (length == 0)
                return unexpected(m_pos, QString());
            m_pos += length;
            continue;
        }
        ++m_pos;
    }
}

bool Scanner::escape(qsizetype backslash)
{
    m_pos = backslash + 1;
    if (atEnd())
        return fail(m_pos, u"the document ends inside an escape"_s);
    const uchar c = peek();
    if (QByteArrayView("\"\\/bfnrt").contains(char(c))) {
        ++m_pos;
        return true;
    }
    // The length is cut at the end of the document, since an escape may break off there.
    const auto shown = [this](qsizetype at, qsizetype length) {
        return QString::fromUtf8(m_bytes.sliced(at, std::min(length, m_bytes.size() - at)));
    };
    if (c != 'u')
        return fail(
            backslash,
            shown(backslash, 2)
                + u" is no escape of JSON; these are \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\u followed by four hex digits"_s);
    // The length test keeps the four-byte read inside the document; too few bytes give -1, which
    // the callers treat like bad digits.
    const auto unit = [this](qsizetype at) -> int {
        return at + 4 > m_bytes.size() ? -1 : PeerJson::escapedUnit(m_bytes.data() + at);
    };
    const int first = unit(backslash + 2);
    if (first < 0)
        return fail(backslash, shown(backslash, 6) + u" is no escape: \\u takes four hex digits"_s);
    m_pos = backslash + 6;
    if (first >= 0xDC00 && first <= 0xDFFF)
        return fail(
            backslash,
            shown(backslash, 6)
                + u" is the second half of a surrogate pair, and no first half (\\uD800 to \\uDBFF) stands before it"_s);
    if (first >= 0xD800 && first <= 0xDBFF) {
        const int second = startsWith(m_pos, "\\u") ? unit(m_pos + 2) : -1;
        if (second < 0xDC00 || second > 0xDFFF)
            return fail(
                backslash,
                shown(backslash, 6)
                    + u" is the first half of a surrogate pair, and no second half (\\uDC00 to \\uDFFF) follows it"_s);
        m_pos += 6;
    }
    return true;
}

// Checks the grammar first and the range after it, so the conversions below get well-formed text.
// Starts on a digit or a minus sign.
bool Scanner::number()
{
    const qsizetype start = m_pos;
    const bool negative = peek() == '-';
    if (negative) {
        ++m_pos;
        if (startsWith(m_pos, "Infinity"))
            return fail(start, u"-Infinity is not JSON; send null, or the number as text"_s);
        if (atEnd() || !isDigit(peek()))
            return unexpected(m_pos, u"expected a digit after the minus sign"_s);
    }
    // A byte is certain here: value() saw a digit, or the check after the minus sign did.
    if (peek() == '0') {
        ++m_pos;
        if (!atEnd() && isDigit(peek()))
            return fail(start, u"a number may not start with 0 followed by more digits: write 7, not 07"_s);
    } else {
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
    }
    // A fraction or an exponent makes the number a double, even when its value is whole, as in
    // `1.0` or `1e3`.
    bool integer = true;
    if (!atEnd() && peek() == '.') {
        ++m_pos;
        if (atEnd() || !isDigit(peek()))
            return unexpected(m_pos, u"expected a digit after the decimal point"_s);
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
        integer = false;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
        ++m_pos;
        if (!atEnd() && (peek() == '+' || peek() == '-'))
            ++m_pos;
        if (atEnd() || !isDigit(peek()))
            return unexpected(m_pos, u"expected a digit in the exponent"_s);
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
        integer = false;
    }

    // The reader keeps numbers as 64-bit integers or doubles and refuses any
    // it cannot hold.
    const QByteArrayView text = m_bytes.sliced(start, m_pos - start);
    const char *first = text.data();
    const char *last = text.data() + text.size();
    bool fits = true;
    // Negative integers must fit the signed range and others the unsigned one:
    // 18446744073709551615 passes, one more fails, and the lowest negative is
    // -9223372036854775808.
    if (integer && negative) {
        std::int64_t parsed = 0;
        fits = std::from_chars(first, last, parsed).ec == std::errc();
    } else if (integer) {
        std::uint64_t parsed = 0;
        fits = std::from_chars(first, last, parsed).ec == std::errc();
    } else {
        // strtod() needs a terminating zero, which the view does not promise, hence the copy.
        // Overflow is refused, as for `1e400`; a tiny number such as `1e-400` passes.
        const std::string copy(first, last);
        fits = !std::isinf(std::strtod(copy.c_str(), nullptr));
    }
    if (!fits)
        return fail(start,
                    u"the number "_s + QString::fromLatin1(text)
                        + (integer ? u" does not fit in 64 bits"_s : u" is too large"_s) + u"; send it as text"_s);
    return true;
}

// Takes the whole word before comparing, so `nullable` is not read as `null` with something left
// over.
bool Scanner::word()
{
    const qsizetype start = m_pos;
    while (!atEnd() && isWordCharacter(peek()))
        ++m_pos;
    const QString text = QString::fromLatin1(m_bytes.sliced(start, m_pos - start));
    if (text == u"true"_s || text == u"false"_s || text == u"null"_s)
        return true;
    if (text == u"NaN"_s || text == u"Infinity"_s)
        return fail(start, text + u" is not JSON; send null, or the number as text"_s);
    // The exact spellings have returned above, so a match here differs in case alone, as `True` or
    // `NULL` do.
    for (const QString &literal : {u"true"_s, u"false"_s, u"null"_s}) {
        if (text.compare(literal, Qt::CaseInsensitive) == 0)
            return fail(start, text + u" is not JSON; write "_s + literal + u" in lower case"_s);
    }
    if (text == u"None"_s || text == u"undefined"_s || text == u"nil"_s)
        return fail(start, text + u" is not JSON; write null"_s);
    return fail(start, u"the word "_s + text + u" is no JSON value; texts are written in double quotes"_s);
}

QString Scanner::where(qsizetype offset) const
{
    const auto [line, column] = lineAndColumn(m_bytes, offset);
    return u"line %1, column %2"_s.arg(line).arg(column);
}

QString Scanner::describeAt(qsizetype offset) const
{
    if (offset >= m_bytes.size())
        return u"the end of the document"_s;
    const uchar c = uchar(m_bytes[offset]);
    if (c < 0x20 || c == 0x7F)
        return u"the control character "_s + codePoint(c);
    if (c < 0x80)
        return u'"' + QChar(char16_t(c)) + u'"';
    // unexpected() has dealt with invalid bytes before it calls this, so the length here is at
    // least 2.
    const qsizetype length = utf8Length(m_bytes, offset);
    return u'"' + QString::fromUtf8(m_bytes.sliced(offset, length)) + u'"';
}

// Turns a general mismatch into the most telling message. The byte order mark comes first because
// it is valid UTF-8 and would otherwise be quoted as an invisible character. `offset` may be the
// end of the document.
bool Scanner::unexpected(qsizetype offset, const QString &expectation)
{
    if (startsWith(offset, byteOrderMark))
        return fail(offset, u"a byte order mark (U+FEFF) may stand only at the very start of the document"_s);
    if (offset < m_bytes.size() && uchar(m_bytes[offset]) >= 0x80 && utf8Length(m_bytes, offset) == 0)
        return fail(offset,
                    u"the byte "_s + hexByte(uchar(m_bytes[offset]))
                        + u" is not valid UTF-8; send the document as UTF-8"_s);
    return fail(offset, expectation + u", found "_s + describeAt(offset));
}

// Returns false in every case, so a caller can record a problem and leave in one statement.
bool Scanner::fail(qsizetype offset, QString problem)
{
    // The first problem wins; a later call cannot replace it.
    if (m_problem)
        return false;
    Problem found;
    found.offset = offset;
    found.problem = std::move(problem);
    // Counted only here, once a problem is found.
    std::tie(found.line, found.column) = lineAndColumn(m_bytes, offset);
    m_problem = std::move(found);
    return false;
}

} // namespace

QString Problem::message() const
{
    // `problem` goes in last because it can quote the document: a `%1` inside it would be replaced
    // by an arg() call that followed.
    return u"line %1, column %2 (byte %3): %4"_s.arg(line).arg(column).arg(offset).arg(problem);
}

std::optional<Problem> locate(QByteArrayView bytes)
{
    return Scanner(bytes).run();
}

} // namespace SyntaxLocator
