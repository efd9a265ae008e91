#include "model/FeedSearch.h"

#include "model/Utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace FeedSearch {

namespace {

// An ASCII letter folds to its small letter; every other ASCII character
// stays as it is.
constexpr unsigned char foldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool isMark(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// The rules of folding one code point, from ICU's data: full case folding
// (İ becomes i with a dot that goes with the marks, ẞ and ß become ss),
// canonical decomposition without its marks, and then ICU's Latin-ASCII
// transliteration for the Latin letters left outside ASCII (ø, ł, đ, æ, œ,
// þ, ı), so that a name is found as it is typed on any keyboard. Other
// scripts keep their letters: only their case and marks are folded. Not
// thread-safe (the transliterator is not): the fold table calls it under
// its lock.
class CodePointFolder
{
public:
    CodePointFolder()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status))
            m_nfd = nullptr;
        status = U_ZERO_ERROR;
        m_latinAscii.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            m_latinAscii.reset();
    }

    QString fold(UChar32 codePoint) const
    {
        icu::UnicodeString text(codePoint);
        text.foldCase(U_FOLD_CASE_DEFAULT);
        text = withoutMarks(decomposed(text));
        QString folded;
        for (int32_t at = 0; at < text.length();) {
            const UChar32 c = text.char32At(at);
            at += U16_LENGTH(c);
            if (c >= 0x80 && m_latinAscii && u_isalpha(c) && isLatin(c)) {
                icu::UnicodeString ascii(c);
                m_latinAscii->transliterate(ascii);
                // What the transliteration gives is folded once more ("Æ" to
                // "AE" would not be found by "ae"), its own marks dropped.
                ascii.foldCase(U_FOLD_CASE_DEFAULT);
                ascii = withoutMarks(decomposed(ascii));
                folded += QStringView(reinterpret_cast<const char16_t *>(ascii.getBuffer()), ascii.length());
            } else {
                folded += QStringView(reinterpret_cast<const char16_t *>(text.getBuffer()) + at - U16_LENGTH(c),
                                      U16_LENGTH(c));
            }
        }
        return folded;
    }

private:
    static bool isLatin(UChar32 c)
    {
        UErrorCode status = U_ZERO_ERROR;
        return uscript_getScript(c, &status) == USCRIPT_LATIN && U_SUCCESS(status);
    }

    icu::UnicodeString decomposed(const icu::UnicodeString &text) const
    {
        if (!m_nfd)
            return text;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString result = m_nfd->normalize(text, status);
        return U_SUCCESS(status) ? result : text;
    }

    static icu::UnicodeString withoutMarks(const icu::UnicodeString &text)
    {
        icu::UnicodeString kept;
        for (int32_t at = 0; at < text.length();) {
            const UChar32 c = text.char32At(at);
            at += U16_LENGTH(c);
            if (!isMark(c))
                kept.append(c);
        }
        return kept;
    }

    const icu::Normalizer2 *m_nfd = nullptr;
    std::unique_ptr<icu::Transliterator> m_latinAscii;
};

// What one code point folds to: up to four UTF-16 units, or nothing for a
// mark. `fits` is false for the few whose fold is longer; those are folded
// one by one.
struct FoldedCodePoint
{
    std::array<char16_t, 4> units{};
    quint8 size = 0;
    bool fits = false;
};

using FoldBlock = std::array<FoldedCodePoint, 256>;

// The folds of the code points texts use, made a block of 256 at a time on
// first use and kept: a search folds the same few scripts again and again.
// Folding goes a code point at a time, so a stored text and a typed one are
// folded the same way by construction.
class FoldTable
{
public:
    const FoldedCodePoint &at(UChar32 codePoint)
    {
        const std::size_t index = std::size_t(codePoint) >> 8;
        const FoldBlock *block = m_blocks[index].load(std::memory_order_acquire);
        if (!block) {
            const std::lock_guard lock(m_mutex);
            block = m_blocks[index].load(std::memory_order_relaxed);
            if (!block) {
                m_owned[index] = makeBlock(UChar32(index << 8));
                block = m_owned[index].get();
                m_blocks[index].store(block, std::memory_order_release);
            }
        }
        return (*block)[codePoint & 0xff];
    }

    // The fold of a code point whose fold does not fit the table.
    QString foldLong(UChar32 codePoint)
    {
        const std::lock_guard lock(m_mutex);
        return folder().fold(codePoint);
    }

private:
    CodePointFolder &folder()
    {
        if (!m_folder)
            m_folder = std::make_unique<CodePointFolder>();
        return *m_folder;
    }

    std::unique_ptr<FoldBlock> makeBlock(UChar32 first)
    {
        auto block = std::make_unique<FoldBlock>();
        for (UChar32 offset = 0; offset < UChar32(block->size()); ++offset) {
            const UChar32 codePoint = first + offset;
            FoldedCodePoint &folded = (*block)[offset];
            const QString units = U_IS_SURROGATE(codePoint) ? QString(QChar(char16_t(codePoint)))
                                                            : folder().fold(codePoint);
            if (units.size() > qsizetype(folded.units.size()))
                continue;
            folded.fits = true;
            folded.size = quint8(units.size());
            std::copy_n(units.utf16(), units.size(), folded.units.begin());
        }
        return block;
    }

    static constexpr std::size_t blockCount = (UCHAR_MAX_VALUE + 1) >> 8;
    std::array<std::atomic<const FoldBlock *>, blockCount> m_blocks{};
    std::array<std::unique_ptr<FoldBlock>, blockCount> m_owned;
    std::unique_ptr<CodePointFolder> m_folder;
    std::mutex m_mutex;
};

FoldTable &foldTable()
{
    static FoldTable table;
    return table;
}

// fold() of a UTF-8 text code point by code point, into `out`'s storage;
// false for a malformed text or one with a fold that does not fit the table.
bool foldByCodePoint(std::string_view text, QString &out)
{
    // A byte gives one unit as ASCII; a code point of two to four bytes at
    // most four.
    out.resize(qsizetype(text.size() * 2));
    char16_t *write = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = write;
    const char *const end = text.data() + text.size();
    for (const char *at = text.data(); at < end;) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x80) {
            *write++ = foldAscii(byte);
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = Utf8::decode(at, end, codePoint);
        if (length == 0)
            return false;
        at += length;
        const FoldedCodePoint &folded = foldTable().at(UChar32(codePoint));
        if (!folded.fits)
            return false;
        write = std::copy_n(folded.units.begin(), folded.size, write);
    }
    out.resize(write - begin);
    return true;
}

// A typed text, folded, and its bytes where it is all ASCII (as nearly
// anything typed in a Latin script is once folded): those are looked for
// straight in an ASCII text's UTF-8, without folding it first.
class Needle
{
public:
    explicit Needle(QStringView folded)
        : m_folded(folded)
    {
        if (std::all_of(folded.begin(), folded.end(), [](QChar c) { return c.unicode() < 0x80; }))
            m_ascii = folded.toLatin1().toStdString();
    }

    bool isEmpty() const { return m_folded.isEmpty(); }

    bool foundIn(std::string_view text, QString &buffer) const
    {
        if (!m_ascii.empty()) {
            if (const std::optional<bool> found = findAscii(text))
                return *found;
        }
        foldInto(text, buffer);
        return QStringView(buffer).contains(m_folded);
    }

private:
    // Whether an ASCII text contains the ASCII needle, ignoring case;
    // nothing once a byte shows the text is not ASCII before a match does
    // (only folding says what such a text contains). A match of ASCII bytes
    // is one whatever else the text holds: folding is a code point at a time
    // and leaves ASCII letters in place.
    std::optional<bool> findAscii(std::string_view text) const
    {
        const std::string_view needle = m_ascii;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto u = static_cast<unsigned char>(text[at]);
            if (u >= 0x80)
                return std::nullopt;
            if (char(foldAscii(u)) != needle.front() || text.size() - at < needle.size())
                continue;
            std::size_t same = 1;
            while (same < needle.size() && char(foldAscii(static_cast<unsigned char>(text[at + same]))) == needle[same])
                ++same;
            if (same == needle.size())
                return true;
        }
        return false;
    }

    QStringView m_folded;
    std::string m_ascii;
};

bool matchesAt(const Feed &feed, qsizetype position, const Needle &needle, QString &buffer)
{
    if (needle.isEmpty())
        return true;
    for (const Feed::Field field : {Feed::Field::title, Feed::Field::subtitle, Feed::Field::meta, Feed::Field::badge}) {
        const std::optional<std::string_view> text = feed.text(position, field);
        if (text && needle.foundIn(*text, buffer))
            return true;
    }
    return false;
}

} // namespace

void foldInto(std::string_view text, QString &out)
{
    // A malformed sequence reads as U+FFFD, as the text is shown.
    if (!foldByCodePoint(text, out))
        out = fold(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

QString fold(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 codePoint = 0;
        U16_NEXT(units, at, length, codePoint);
        const FoldedCodePoint &one = foldTable().at(codePoint);
        if (one.fits)
            folded.append(QStringView(one.units.data(), one.size));
        else
            folded += foldTable().foldLong(codePoint);
    }
    return folded;
}

std::optional<QList<qsizetype>> filter(const Feed &feed, const QList<qsizetype> &positions, QStringView foldedNeedle,
                                       const std::function<bool()> &cancelled)
{
    const Needle needle(foldedNeedle);
    QList<qsizetype> found;
    QString buffer;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (i % cancellationStride == 0 && cancelled && cancelled())
            return std::nullopt;
        const qsizetype position = positions.at(i);
        if (matchesAt(feed, position, needle, buffer))
            found.append(position);
    }
    return found;
}

} // namespace FeedSearch
