#include "model/FeedSearch.h"

#include "model/TextDecoder.h"

namespace FeedSearch {

namespace {

// Folds a text as a feed stores it (UTF-8) into `out`, reusing its capacity.
// Plain ASCII, nearly every entry of a real feed, is lowered in place without
// a single allocation.
void foldInto(std::string_view text, QString &out)
{
    out.resize(qsizetype(text.size()));
    QChar *write = out.data();
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            out = fold(PeerJson::decodeText(text));
            return;
        }
        *write++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : char16_t(u));
    }
}

bool contains(std::string_view haystack, QStringView foldedNeedle, QString &buffer)
{
    foldInto(haystack, buffer);
    return QStringView(buffer).contains(foldedNeedle);
}

bool matchesAt(const Feed &feed, qsizetype position, QStringView foldedNeedle, QString &buffer)
{
    if (foldedNeedle.isEmpty())
        return true;
    for (const Feed::Field field : {Feed::Field::title, Feed::Field::subtitle, Feed::Field::meta, Feed::Field::badge}) {
        const std::optional<std::string_view> text = feed.text(position, field);
        if (text && contains(*text, foldedNeedle, buffer))
            return true;
    }
    return false;
}

} // namespace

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
    return matchesAt(Feed{item}, 0, foldedNeedle, buffer);
}

std::optional<QList<qsizetype>> filter(const Feed &feed, const QList<qsizetype> &positions, QStringView foldedNeedle,
                                       const std::function<bool()> &cancelled)
{
    QList<qsizetype> found;
    QString buffer;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (i % cancellationStride == 0 && cancelled && cancelled())
            return std::nullopt;
        const qsizetype position = positions.at(i);
        if (matchesAt(feed, position, foldedNeedle, buffer))
            found.append(position);
    }
    return found;
}

} // namespace FeedSearch
