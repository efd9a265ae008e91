/*
 * Turns the bytes of a refused document into one Problem with a place and an explanation. locate()
 * first tests for another encoding, then lets JsonSyntax::explain find the broken rule, and
 * Words::of picks the sentence for it. The helpers look at the bytes around the offset to
 * recognise common slips, and fall back on unexpected(), which says what was expected and what
 * stands there. Each result is built by Words::at, which adds line and column. Words only views
 * the bytes, so they must outlive it.
 */
#include "SyntaxLocator.h"

#include "model/Utf8.h"
#include "json/JsonScanner.h"

#include <string_view>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

// The grammar and the place each rule is broken at are the scanner's
// (JsonSyntax::explain); here are the words for them, and for the usual
// slips that show in the bytes there.
namespace SyntaxLocator {

namespace {

using JsonSyntax::Violation;

// The view is three bytes long, without the terminating zero; lineAndColumn relies on that size to
// skip the mark.
constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";

QString hexByte(uchar c)
{
    // Upper case is applied before the prefix is joined, so the x stays small: 10 gives 0x0A.
    return u"0x"_s + QString::number(c, 16).toUpper().rightJustified(2, u'0');
}

QString codePoint(uint c)
{
    // Padded to at least four digits, as code points are usually written: a tab, 9, gives U+0009.
    return u"U+"_s + QString::number(c, 16).toUpper().rightJustified(4, u'0');
}

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none.
qsizetype utf8Length(QByteArrayView bytes, qsizetype at)
{
    return qsizetype(Utf8::sequenceLength(bytes.data() + at, bytes.data() + bytes.size()));
}

// Where `offset` stands as an editor shows it. A byte order mark at the start
// takes no column.
std::pair<qsizetype, qsizetype> lineAndColumn(QByteArrayView bytes, qsizetype offset)
{
    qsizetype line = 1;
    qsizetype column = 1;
    // The mark is skipped only when the offset lies at or behind its end; otherwise counting
    // starts at byte 0, so that i never begins past the offset.
    qsizetype i = bytes.startsWith(byteOrderMark) && offset >= byteOrderMark.size() ? byteOrderMark.size() : 0;
    for (; i < offset && i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && !Utf8::isContinuation(c)) {
            ++column; // continuation bytes belong to the character before them
        }
    }
    return {line, column};
}

// Words for the problem the scanner found, from the bytes around it.
class Words
{
public:
    explicit Words(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    // The offset may equal the size of the document, meaning its end, but must not exceed it: the
    // helpers pass it to sliced(), which allows no position past the end.
    Problem of(const JsonSyntax::Problem &found) const;
    // Text in other encodings shows in its first bytes: a byte order mark of
    // its own, or the zero bytes that ASCII characters take there.
    std::optional<Problem> otherEncoding() const;

private:
    // Past the end this gives 0xAA, which equals none of the characters it is compared with, so
    // those comparisons need no bounds check. A real 0xAA byte looks the same, so code that must
    // tell the end apart tests the size itself.
    uchar byte(qsizetype at) const { return at < m_bytes.size() ? uchar(m_bytes[at]) : uchar(0xAA); }
    bool startsWith(qsizetype at, QByteArrayView text) const { return m_bytes.sliced(at).startsWith(text); }
    QString shown(qsizetype at, qsizetype length) const
    {
        // The length is cut to what remains, since an escape may stand so near the end that fewer
        // than six bytes are left.
        return QString::fromUtf8(m_bytes.sliced(at, std::min(length, m_bytes.size() - at)));
    }
    // The bare word at `at`, as far as it runs.
    QByteArrayView wordAt(qsizetype at) const
    {
        qsizetype end = at;
        while (end < m_bytes.size() && JsonSyntax::isWordCharacter(m_bytes[end]))
            ++end;
        return m_bytes.sliced(at, end - at);
    }

    QString valueExpected(qsizetype at) const;
    QString notALiteral(qsizetype at) const;
    QString keyExpected(qsizetype at) const;
    QString controlInText(qsizetype at) const;
    QString where(qsizetype offset) const;
    QString describeAt(qsizetype offset) const;
    QString unexpected(qsizetype offset, const QString &expectation) const;
    Problem at(qsizetype offset, QString problem) const;

    QByteArrayView m_bytes;
};

Problem Words::of(const JsonSyntax::Problem &found) const
{
    const qsizetype o = found.offset;
    switch (found.kind) {
    case Violation::empty:
        return at(o, u"the document is empty"_s);
    case Violation::valueExpected:
        return at(o, valueExpected(o));
    case Violation::notALiteral:
        return at(o, notALiteral(o));
    case Violation::endExpected:
        return at(o, unexpected(o, u"expected the end of the document after its one value"_s));
    case Violation::tooDeep:
        return at(o, u"lists and objects nest more than %1 deep here"_s.arg(JsonSyntax::maxDepth));
    case Violation::unclosedObject:
        return at(o, u"the document ends before the object opened at "_s + where(found.from) + u" is closed"_s);
    case Violation::unclosedList:
        return at(o, u"the document ends before the list opened at "_s + where(found.from) + u" is closed"_s);
    case Violation::keyExpected:
        return at(o, keyExpected(o));
    case Violation::colonExpected:
        return at(o, unexpected(o, u"expected \":\" after the key"_s));
    case Violation::memberEnd:
        // A quote where a comma or brace should stand most likely opens the next key, as in {"a":
        // 1 "b": 2}, so the missing comma is named instead of the quote.
        if (byte(o) == '"')
            return at(o, u"a comma is missing before this key"_s);
        return at(o, unexpected(o, u"expected \",\" or \"}\" after the value"_s));
    case Violation::elementEnd:
        return at(o, unexpected(o, u"expected \",\" or \"]\" after the element"_s));
    case Violation::trailingCommaInObject:
        return at(o, u"a comma before \"}\": JSON allows no comma after the last member of an object"_s);
    case Violation::trailingCommaInList:
        return at(o, u"a comma before \"]\": JSON allows no comma after the last element of a list"_s);
    case Violation::unclosedText:
        return at(o, u"the document ends inside the text opened at "_s + where(found.from));
    case Violation::controlInText:
        return at(o, controlInText(o));
    case Violation::invalidUtf8:
        // The expectation is empty because unexpected() reports a byte that starts no valid
        // sequence before it would use the expectation.
        return at(o, unexpected(o, QString()));
    case Violation::unclosedEscape:
        return at(o, u"the document ends inside an escape"_s);
    case Violation::unknownEscape:
        return at(
            o,
            shown(o, 2)
                + u" is no escape of JSON; these are \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\u followed by four hex digits"_s);
    case Violation::badUnicodeEscape:
        return at(o, shown(o, 6) + u" is no escape: \\u takes four hex digits"_s);
    case Violation::loneLowSurrogate:
        return at(
            o,
            shown(o, 6)
                + u" is the second half of a surrogate pair, and no first half (\\uD800 to \\uDBFF) stands before it"_s);
    case Violation::loneHighSurrogate:
        return at(
            o,
            shown(o, 6)
                + u" is the first half of a surrogate pair, and no second half (\\uDC00 to \\uDFFF) follows it"_s);
    case Violation::minusWithoutDigit:
        // The offset is that of the character after the minus sign. For -Infinity the report steps
        // back one byte, so that it points at the sign, where the value starts.
        if (startsWith(o, "Infinity"))
            return at(o - 1, u"-Infinity is not JSON; send null, or the number as text"_s);
        return at(o, unexpected(o, u"expected a digit after the minus sign"_s));
    case Violation::leadingZero:
        return at(o, u"a number may not start with 0 followed by more digits: write 7, not 07"_s);
    case Violation::fractionDigitExpected:
        return at(o, unexpected(o, u"expected a digit after the decimal point"_s));
    case Violation::exponentDigitExpected:
        return at(o, unexpected(o, u"expected a digit in the exponent"_s));
    case Violation::integerOutOfRange:
    case Violation::numberTooLarge:
        // Here found.to is the end of the number, so the whole number is quoted, however long it
        // is.
        return at(
            o,
            u"the number "_s + QString::fromLatin1(m_bytes.sliced(o, found.to - o))
                + (found.kind == Violation::integerOutOfRange ? u" does not fit in 64 bits"_s : u" is too large"_s)
                + u"; send it as text"_s);
    }
    // Reached only for a kind that has no case above. The switch has no default, so compilers can
    // warn when a new Violation is left out.
    return at(o, unexpected(o, u"expected JSON"_s));
}

std::optional<Problem> Words::otherEncoding() const
{
    // UTF-32 must be tested before UTF-16: an opening brace in little-endian UTF-32 is 7B 00 00
    // 00, and its first two bytes would also pass the little-endian UTF-16 test below.
    if (m_bytes.size() >= 4
        && ((byte(0) == 0 && byte(1) == 0 && (byte(2) != 0 || byte(3) != 0))
            || (byte(0) != 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0)))
        return at(0, u"the document is UTF-32; send UTF-8"_s);
    if (m_bytes.size() >= 2) {
        // Either the byte order mark or the zero half of a leading ASCII character decides: a
        // brace is 7B 00 in little-endian order and 00 7B in big-endian order.
        if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) != 0 && byte(1) == 0))
            return at(0, u"the document is UTF-16 (little-endian); send UTF-8"_s);
        if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0 && byte(1) != 0))
            return at(0, u"the document is UTF-16 (big-endian); send UTF-8"_s);
    }
    return std::nullopt;
}

QString Words::valueExpected(qsizetype at) const
{
    if (at >= m_bytes.size())
        return u"the document ends where a value should follow"_s;
    const uchar c = byte(at);
    switch (c) {
    case '\'':
        return u"texts are written in double quotes, not single ones"_s;
    case '/':
        return u"JSON has no comments"_s;
    case '+':
        return u"a number may not start with \"+\""_s;
    case '.':
        return u"a number must start with a digit: write 0.5, not .5"_s;
    // These end or separate values, so the value before them was left out, as in [1,,2].
    case ',':
    case ']':
    case '}':
        return u"a value is missing before \""_s + QChar(char16_t(c)) + u'"';
    default:
        return unexpected(at, u"expected a value"_s);
    }
}

QString Words::notALiteral(qsizetype at) const
{
    const QString text = QString::fromLatin1(wordAt(at));
    if (text == u"NaN"_s || text == u"Infinity"_s)
        return text + u" is not JSON; send null, or the number as text"_s;
    // Catches spellings such as True or NULL: the comparison ignores case, and the message gives
    // the form JSON takes.
    for (const QString &literal : {u"true"_s, u"false"_s, u"null"_s}) {
        if (text.compare(literal, Qt::CaseInsensitive) == 0)
            return text + u" is not JSON; write "_s + literal + u" in lower case"_s;
    }
    if (text == u"None"_s || text == u"undefined"_s || text == u"nil"_s)
        return text + u" is not JSON; write null"_s;
    return u"the word "_s + text + u" is no JSON value; texts are written in double quotes"_s;
}

QString Words::keyExpected(qsizetype at) const
{
    const uchar c = byte(at);
    if (c == '\'')
        return u"keys are written in double quotes, not single ones"_s;
    if (at < m_bytes.size() && JsonSyntax::isWordCharacter(char(c)))
        return u"the key "_s + QString::fromUtf8(wordAt(at)) + u" must be written in double quotes"_s;
    return unexpected(at, u"expected a key in double quotes"_s);
}

QString Words::controlInText(qsizetype at) const
{
    const uchar c = byte(at);
    const QString named = c == '\n' ? u" (a line break: write \\n)"_s
        : c == '\t'                 ? u" (a tab: write \\t)"_s
        : c == '\r'                 ? u" (a carriage return: write \\r)"_s
                                    : QString();
    return u"the control character "_s + codePoint(c) + named + u" must be written as an escape inside a text"_s;
}

QString Words::where(qsizetype offset) const
{
    const auto [line, column] = lineAndColumn(m_bytes, offset);
    return u"line %1, column %2"_s.arg(line).arg(column);
}

QString Words::describeAt(qsizetype offset) const
{
    if (offset >= m_bytes.size())
        return u"the end of the document"_s;
    const uchar c = uchar(m_bytes[offset]);
    // Control characters, DEL included, would be invisible between quotes, so they are given as
    // code points.
    if (c < 0x20 || c == 0x7F)
        return u"the control character "_s + codePoint(c);
    if (c < 0x80)
        return u'"' + QChar(char16_t(c)) + u'"';
    // The length is 0 for a byte that starts no valid sequence, which would leave the quotes
    // empty; unexpected() deals with such bytes before it calls this.
    const qsizetype length = utf8Length(m_bytes, offset);
    return u'"' + QString::fromUtf8(m_bytes.sliced(offset, length)) + u'"';
}

QString Words::unexpected(qsizetype offset, const QString &expectation) const
{
    // The mark is valid UTF-8 but invisible, so it is named before the general wording could show
    // it as seemingly empty quotes.
    if (startsWith(offset, byteOrderMark))
        return u"a byte order mark (U+FEFF) may stand only at the very start of the document"_s;
    if (offset < m_bytes.size() && uchar(m_bytes[offset]) >= 0x80 && utf8Length(m_bytes, offset) == 0)
        return u"the byte "_s + hexByte(uchar(m_bytes[offset])) + u" is not valid UTF-8; send the document as UTF-8"_s;
    return expectation + u", found "_s + describeAt(offset);
}

Problem Words::at(qsizetype offset, QString problem) const
{
    Problem found;
    found.offset = offset;
    found.problem = std::move(problem);
    // Counted only here, once a problem is found.
    std::tie(found.line, found.column) = lineAndColumn(m_bytes, offset);
    return found;
}

} // namespace

QString Problem::message() const
{
    // The problem is filled in last because it can quote the document: a percent sign with a digit
    // in it would otherwise be taken for a placeholder by a later arg().
    return u"line %1, column %2 (byte %3): %4"_s.arg(line).arg(column).arg(offset).arg(problem);
}

std::optional<Problem> locate(QByteArrayView bytes)
{
    const Words words(bytes);
    // Asked before the scanner runs, so that the message names the encoding and not merely the
    // first odd byte.
    if (std::optional<Problem> encoding = words.otherEncoding())
        return encoding;
    const std::optional<JsonSyntax::Problem> found = JsonSyntax::explain(
        std::string_view(bytes.data(), size_t(bytes.size())));
    if (!found)
        return std::nullopt;
    return words.of(*found);
}

} // namespace SyntaxLocator
