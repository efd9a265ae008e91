/*
 * Keeps finished feed row layouts, so that a row asked for again with the same content and setting
 * need not be laid out again. layout() looks up a hash of both in one shared QCache and trusts the
 * entry only once matches() confirms it; otherwise FeedRowPainter does the work and the result is
 * stored. Hash and comparison both see texts cut by shownPart. The statics have no lock, so calls
 * belong on one thread.
 */
#include "ui/views/RowLayoutCache.h"

#include "ui/style/ShownText.h"
#include "ui/style/Style.h"

#include <QCache>
#include <QFont>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QStringView>

namespace {

// A text as far as a layout can depend on it: what is shown of it, and
// whether more follows.
QStringView shownPart(const QString &text)
{
    // The one character past the limit tells a text that just fits from one that goes on. The view
    // points into `text`, which must outlive it.
    return QStringView(text).left(shownTextLimit + 1);
}

// What a layout depends on besides the texts.
struct Setting
{
    qreal width = 0;
    std::optional<qreal> fixedHeight;
    // The only part of the palette that tells entries apart.
    QRgb dot = 0;
    QFont font; // the application font, which the text styles derive from

    friend bool operator==(const Setting &, const Setting &) = default;
};

// The inputs are kept beside the layout because two different rows can share a hash; matches()
// compares them.
struct Entry
{
    QString title;
    QString subtitle;
    std::optional<QString> meta;
    std::optional<QString> badge;
    bool unread = false;
    Setting setting;
    FeedRowPainter::Layout layout;
};

QStringView shownPart(const std::optional<QString> &text)
{
    // A missing text looks the same as an empty one here, which is why hashOf and matches() also
    // compare has_value().
    return text ? shownPart(*text) : QStringView();
}

std::optional<QString> copyOfShownPart(const std::optional<QString> &text)
{
    return text ? std::optional(shownPart(*text).toString()) : std::nullopt;
}

// The font's full description, worked out again only when the font changes.
size_t hashOf(const QFont &font)
{
    static QFont last;
    static size_t hash = qHash(last.key());
    if (font != last) {
        last = font;
        hash = qHash(font.key());
    }
    return hash;
}

size_t hashOf(const FeedItem &item, const Setting &setting)
{
    return qHashMulti(hashOf(setting.font), shownPart(item.title), shownPart(item.subtitle), shownPart(item.meta),
                      item.meta.has_value(), shownPart(item.badge), item.badge.has_value(), item.isUnread(),
                      setting.width, setting.fixedHeight.value_or(-1), setting.dot);
}

bool matches(const Entry &entry, const FeedItem &item, const Setting &setting)
{
    return entry.setting == setting && entry.unread == item.isUnread() && entry.title == shownPart(item.title)
        && entry.subtitle == shownPart(item.subtitle) && entry.meta.has_value() == item.meta.has_value()
        && shownPart(entry.meta) == shownPart(item.meta) && entry.badge.has_value() == item.badge.has_value()
        && shownPart(entry.badge) == shownPart(item.badge);
}

QCache<size_t, Entry> &entries()
{
    // Each entry is inserted at the default cost of 1, so the capacity is a number of entries; the
    // least recently used go first.
    static QCache<size_t, Entry> cache(RowLayoutCache::capacity);
    return cache;
}

} // namespace

namespace RowLayoutCache {

FeedRowPainter::Layout layout(const FeedItem &item, qreal width, const QPalette &palette,
                              std::optional<qreal> fixedHeight)
{
    const Setting setting{width, fixedHeight, Style::secondary(palette).rgba(), QGuiApplication::font()};
    const size_t hash = hashOf(item, setting);
    QCache<size_t, Entry> &cache = entries();
    // `found` belongs to the cache and may be deleted by a later insert, so the layout is returned
    // as a copy.
    if (const Entry *found = cache.object(hash); found && matches(*found, item, setting))
        return found->layout;
    FeedRowPainter::Layout laidOut = FeedRowPainter::layout(item, width, palette, fixedHeight);
    // The cache takes ownership of the entry and drops one already stored under the same hash.
    cache.insert(hash,
                 new Entry{shownPart(item.title).toString(), shownPart(item.subtitle).toString(),
                           copyOfShownPart(item.meta), copyOfShownPart(item.badge), item.isUnread(), setting, laidOut});
    return laidOut;
}

void clear()
{
    // Needed only when something outside the compared fields changes how rows are laid out.
    entries().clear();
}

} // namespace RowLayoutCache
