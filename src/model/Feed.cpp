#include "model/Feed.h"

#include "model/HugePages.h"
#include "model/TextDecoder.h"
#include "model/TextPool.h"

#include <QThreadPool>

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

struct Feed::Entry
{
    enum Flag : quint8 { hasMeta = 1, hasBadge = 2, hasUnread = 4, isUnread = 8 };

    quint32 ownTexts; // where the id starts; the title and the subtitle follow it
    quint32 idSize;
    quint32 titleSize;
    quint32 subtitleSize;
    TextSpan section;
    TextSpan meta;
    TextSpan badge;
    quint8 flags;
};

struct Feed::Data
{
    TextStore texts;
    std::vector<Entry> entries;
    std::array<QList<qsizetype>, 4> sections;
};

namespace {

const QList<qsizetype> &noPositions()
{
    static const QList<qsizetype> none;
    return none;
}

std::string_view utf8(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

} // namespace

// ---- Building

struct Feed::Builder::State
{
    std::shared_ptr<Data> data = std::make_shared<Data>();
    TextPool pool{data->texts};
    // The sections' names, pooled first: an entry's section is one of them
    // exactly when its pooled span is theirs.
    std::array<TextSpan, 4> sectionNames{};
};

Feed::Builder::Builder(qsizetype entries, qsizetype textBytes)
    : m_state(std::make_unique<State>())
{
    m_state->data->entries.reserve(size_t(entries));
    HugePages::prefer(m_state->data->entries.data(), m_state->data->entries.capacity() * sizeof(Entry));
    m_state->data->texts.reserve(textBytes);
    for (AppSection section : AppSection::allCases())
        m_state->sectionNames[section.value()] = m_state->pool.intern(utf8(section.rawValue().toUtf8()));
}

Feed::Builder::~Builder() = default;

void Feed::Builder::append(std::string_view id, std::string_view section, std::string_view title,
                           std::string_view subtitle, std::optional<std::string_view> meta,
                           std::optional<std::string_view> badge, std::optional<bool> unread)
{
    Data &data = *m_state->data;
    // The entry's own texts lie back to back, so one offset finds all three.
    const TextSpan idSpan = data.texts.append(id);
    data.texts.append(title);
    data.texts.append(subtitle);

    Entry entry{
        .ownTexts = idSpan.offset,
        .idSize = quint32(id.size()),
        .titleSize = quint32(title.size()),
        .subtitleSize = quint32(subtitle.size()),
        .section = m_state->pool.intern(section),
        .meta = {},
        .badge = {},
        .flags = 0,
    };
    if (meta) {
        entry.meta = m_state->pool.intern(*meta);
        entry.flags |= Entry::hasMeta;
    }
    if (badge) {
        entry.badge = m_state->pool.intern(*badge);
        entry.flags |= Entry::hasBadge;
    }
    if (unread)
        entry.flags |= Entry::hasUnread | (*unread ? Entry::isUnread : 0);

    const qsizetype position = qsizetype(data.entries.size());
    for (size_t i = 0; i < m_state->sectionNames.size(); ++i) {
        if (entry.section == m_state->sectionNames[i]) {
            data.sections[i].append(position);
            break;
        }
    }
    data.entries.push_back(entry);
}

void Feed::Builder::append(const FeedItem &item)
{
    const auto optionalUtf8 = [](const std::optional<QString> &text) {
        return text ? std::optional(text->toUtf8()) : std::nullopt;
    };
    const QByteArray id = item.id.toUtf8();
    const QByteArray section = item.section.toUtf8();
    const QByteArray title = item.title.toUtf8();
    const QByteArray subtitle = item.subtitle.toUtf8();
    const std::optional<QByteArray> meta = optionalUtf8(item.meta);
    const std::optional<QByteArray> badge = optionalUtf8(item.badge);
    append(utf8(id), utf8(section), utf8(title), utf8(subtitle), meta ? std::optional(utf8(*meta)) : std::nullopt,
           badge ? std::optional(utf8(*badge)) : std::nullopt, item.unread);
}

Feed Feed::Builder::finish() &&
{
    Data &data = *m_state->data;
    // Gives back the reserve that the texts did not need; a large block
    // shrinks where it lies.
    data.texts.squeeze();
    for (QList<qsizetype> &positions : data.sections)
        positions.squeeze();
    return Feed(std::shared_ptr<const Data>(std::move(m_state->data)));
}

// ---- Reading

Feed::Feed(std::initializer_list<FeedItem> items)
    : Feed(QList<FeedItem>(items))
{
}

Feed::Feed(const QList<FeedItem> &items)
{
    if (items.isEmpty())
        return;
    Builder builder(items.size(), 0);
    for (const FeedItem &item : items)
        builder.append(item);
    *this = std::move(builder).finish();
}

qsizetype Feed::size() const
{
    return m_data ? qsizetype(m_data->entries.size()) : 0;
}

const Feed::Entry &Feed::entry(qsizetype position) const
{
    Q_ASSERT_X(position >= 0 && position < size(), "Feed", "position out of range");
    return m_data->entries[size_t(position)];
}

std::optional<std::string_view> Feed::text(qsizetype position, Field field) const
{
    const Entry &e = entry(position);
    const TextStore &texts = m_data->texts;
    switch (field) {
    case Field::id:
        return texts.view({e.ownTexts, e.idSize});
    case Field::title:
        return texts.view({e.ownTexts + e.idSize, e.titleSize});
    case Field::subtitle:
        return texts.view({e.ownTexts + e.idSize + e.titleSize, e.subtitleSize});
    case Field::section:
        return texts.view(e.section);
    case Field::meta:
        return e.flags & Entry::hasMeta ? std::optional(texts.view(e.meta)) : std::nullopt;
    case Field::badge:
        return e.flags & Entry::hasBadge ? std::optional(texts.view(e.badge)) : std::nullopt;
    }
    Q_UNREACHABLE();
}

std::optional<bool> Feed::unread(qsizetype position) const
{
    const quint8 flags = entry(position).flags;
    return flags & Entry::hasUnread ? std::optional(bool(flags & Entry::isUnread)) : std::nullopt;
}

FeedItem Feed::at(qsizetype position) const
{
    const auto decoded = [this, position](Field field) { return PeerJson::decodeText(*text(position, field)); };
    const auto decodedIfPresent = [this, position](Field field) -> std::optional<QString> {
        const std::optional<std::string_view> bytes = text(position, field);
        return bytes ? std::optional(PeerJson::decodeText(*bytes)) : std::nullopt;
    };
    return FeedItem{
        .id = decoded(Field::id),
        .section = decoded(Field::section),
        .title = decoded(Field::title),
        .subtitle = decoded(Field::subtitle),
        .meta = decodedIfPresent(Field::meta),
        .badge = decodedIfPresent(Field::badge),
        .unread = unread(position),
    };
}

FeedItem Feed::value(qsizetype position) const
{
    return position >= 0 && position < size() ? at(position) : FeedItem();
}

const QList<qsizetype> &Feed::positions(AppSection section) const
{
    return m_data ? m_data->sections[section.value()] : noPositions();
}

Feed::const_iterator Feed::begin() const
{
    return const_iterator(this, 0);
}

Feed::const_iterator Feed::end() const
{
    return const_iterator(this, size());
}

bool operator==(const Feed &a, const Feed &b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    constexpr std::array fields{Feed::Field::id,       Feed::Field::section, Feed::Field::title,
                                Feed::Field::subtitle, Feed::Field::meta,    Feed::Field::badge};
    for (qsizetype i = 0; i < a.size(); ++i) {
        for (Feed::Field field : fields) {
            if (a.text(i, field) != b.text(i, field))
                return false;
        }
        if (a.unread(i) != b.unread(i))
            return false;
    }
    return true;
}

void releaseInBackground(Feed &&feed)
{
    constexpr qsizetype largeFeed = 10'000;
    if (feed.size() < largeFeed) {
        feed = Feed();
        return;
    }
    QThreadPool::globalInstance()->start([doomed = std::move(feed.m_data)]() mutable {
        doomed.reset();
#if defined(__GLIBC__)
        // A load leaves free blocks of up to a few megabytes in the heaps of
        // the threads that read and received it; they go back to the system
        // here, once the snapshot they served is gone too.
        malloc_trim(0);
#endif
    });
}
