#include "model/FeedSearch.h"

#include "model/TextDecoder.h"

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

// What one code point of the Basic Multilingual Plane folds to: up to three
// UTF-16 units, or nothing for a mark. `simple` is false where the code
// point's fold depends on its neighbours (a kept character that canonical
// ordering may move) or is longer; such a text takes the whole-text fold.
struct FoldedCodePoint
{
    std::array<char16_t, 3> units{};
    quint8 size = 0;
    bool simple = false;
};

using FoldBlock = std::array<FoldedCodePoint, 256>;

FoldBlock makeFoldBlock(char32_t first)
{
    FoldBlock block;
    for (char32_t offset = 0; offset < block.size(); ++offset) {
        const char32_t codePoint = first + offset;
        FoldedCodePoint &folded = block[offset];
        if (QChar::isSurrogate(codePoint))
            continue;
        const QString units = fold(QStringView(QString(QChar(char16_t(codePoint)))));
        if (units.size() > qsizetype(folded.units.size()))
            continue;
        folded.simple = std::none_of(units.begin(), units.end(),
                                     [](QChar c) { return c.isSurrogate() || c.combiningClass() != 0; });
        folded.size = quint8(units.size());
        std::copy_n(units.utf16(), units.size(), folded.units.begin());
    }
    return block;
}

// The folds of the code points texts use, made a block of 256 at a time on
// first use and kept: a search folds the same few scripts again and again.
class FoldTable
{
public:
    const FoldedCodePoint &at(char32_t codePoint)
    {
        const std::size_t index = codePoint >> 8;
        const FoldBlock *block = m_blocks[index].load(std::memory_order_acquire);
        if (!block) {
            const std::lock_guard lock(m_mutex);
            block = m_blocks[index].load(std::memory_order_relaxed);
            if (!block) {
                m_owned[index] = std::make_unique<FoldBlock>(makeFoldBlock(char32_t(index << 8)));
                block = m_owned[index].get();
                m_blocks[index].store(block, std::memory_order_release);
            }
        }
        return (*block)[codePoint & 0xff];
    }

private:
    std::array<std::atomic<const FoldBlock *>, 256> m_blocks{};
    std::array<std::unique_ptr<FoldBlock>, 256> m_owned;
    std::mutex m_mutex;
};

FoldTable &foldTable()
{
    static FoldTable table;
    return table;
}

// The next code point of the Basic Multilingual Plane in `text` from `at`,
// advancing it; nothing for one beyond it or a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t &at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xc0) == 0x80; };
    if (lead >= 0xc2 && lead < 0xe0 && continuation(at + 1)) {
        const char32_t codePoint = char32_t(lead & 0x1f) << 6 | (byte(at + 1) & 0x3f);
        at += 2;
        return codePoint;
    }
    if (lead >= 0xe0 && lead < 0xf0 && continuation(at + 1) && continuation(at + 2)) {
        const char32_t codePoint = char32_t(lead & 0x0f) << 12 | char32_t(byte(at + 1) & 0x3f) << 6
            | (byte(at + 2) & 0x3f);
        if (codePoint < 0x800 || QChar::isSurrogate(codePoint))
            return std::nullopt;
        at += 3;
        return codePoint;
    }
    return std::nullopt;
}

// fold() of a UTF-8 text code point by code point, into `out`'s storage;
// false where only the whole-text fold gives the right answer.
bool foldByCodePoint(std::string_view text, QString &out)
{
    // A byte gives at most one unit as ASCII, and a code point of two or
    // three bytes at most three.
    out.resize(qsizetype(text.size() + text.size() / 2));
    char16_t *write = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = write;
    for (std::size_t at = 0; at < text.size();) {
        const auto u = static_cast<unsigned char>(text[at]);
        if (u < 0x80) {
            *write++ = foldAscii(u);
            ++at;
            continue;
        }
        const std::optional<char32_t> codePoint = nextCodePoint(text, at);
        if (!codePoint)
            return false;
        const FoldedCodePoint &folded = foldTable().at(*codePoint);
        if (!folded.simple)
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
    // is one whatever else the text holds: folding leaves ASCII letters in
    // place.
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
    if (!foldByCodePoint(text, out))
        out = fold(PeerJson::decodeText(text));
}

QString fold(QStringView text)
{
    const QString decomposed = text.toString().toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            folded += c;
    }
    return folded;
}

bool matches(const FeedItem &item, QStringView foldedNeedle)
{
    QString buffer;
    return matchesAt(Feed{item}, 0, Needle(foldedNeedle), buffer);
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
