#include "model/Feed.h"

#include "base/HugePages.h"
#include "model/ShortBytes.h"
#include "model/TextDecoder.h"
#include "model/TextPool.h"

#include <QThreadPool>

#include <cstdlib> // defines __GLIBC__ on glibc
#include <type_traits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// 32 bytes. The section, state and badge are mostly short texts shared by
// many entries, so each is an offset and a one-byte length; a text longer
// than a byte can count is stored after a four-byte length of its own.
struct Feed::Entry
{
    enum Flag : quint8 { hasMeta = 1, hasBadge = 2, hasUnread = 4, isUnread = 8 };
    enum Shared : quint8 { section, meta, badge };
    static constexpr quint8 longText = 0xFF;

    quint32 ownTexts; // where the id starts; the title and the subtitle follow it
    quint32 idSize;
    quint32 titleSize;
    quint32 subtitleSize;
    std::array<quint32, 3> sharedAt;
    std::array<quint8, 3> sharedSize; // or longText
    quint8 flags;
};

// A run of entries and the texts they point into. A feed is one part, or a
// few where it was read on several threads at once.
struct Feed::Part
{
    TextStore texts;
    std::vector<Entry> entries;
    qsizetype first = 0; // the feed position of its first entry
};

struct Feed::Data
{
    std::vector<Part> parts; // in feed order
    qsizetype size = 0;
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
    Part part;
    std::array<QList<qsizetype>, 4> sections;
    TextPool pool{part.texts};
    // The sections' names, pooled first: an entry's section is one of them
    // exactly when its pooled span is theirs.
    std::array<TextSpan, 4> sectionNames{};
    std::vector<Part> joined; // built elsewhere, after this part's entries
    qsizetype size = 0;
};

Feed::Builder::Builder(qsizetype entries, qsizetype textBytes)
    : m_state(std::make_unique<State>())
{
    static_assert(sizeof(Entry) == 32, "an entry's size is most of a large feed's memory");
    m_state->part.entries.reserve(size_t(entries));
    HugePages::prefer(m_state->part.entries.data(), m_state->part.entries.capacity() * sizeof(Entry));
    m_state->part.texts.reserve(textBytes);
    // Each section's positions get room for every entry too, so that they
    // never move as they grow and a joined builder's are appended in place.
    for (QList<qsizetype> &positions : m_state->sections) {
        positions.reserve(entries);
        HugePages::prefer(positions.data(), size_t(positions.capacity()) * sizeof(qsizetype));
    }
    for (AppSection section : AppSection::allCases())
        m_state->sectionNames[section.value()] = m_state->pool.intern(utf8(section.rawValue().toUtf8()));
}

Feed::Builder::~Builder() = default;
Feed::Builder::Builder(Builder &&) noexcept = default;
Feed::Builder &Feed::Builder::operator=(Builder &&) noexcept = default;

void Feed::Builder::append(const FeedItemView &item)
{
    State &state = *m_state;
    Q_ASSERT_X(state.joined.empty(), "Feed::Builder", "appended after a join");
    Part &part = state.part;
    // The entry's own texts lie back to back, so one offset finds all three.
    const TextSpan idSpan = part.texts.append(item.id);
    part.texts.append(item.title);
    part.texts.append(item.subtitle);

    Entry entry{
        .ownTexts = idSpan.offset,
        .idSize = quint32(item.id.size()),
        .titleSize = quint32(item.title.size()),
        .subtitleSize = quint32(item.subtitle.size()),
        .sharedAt = {},
        .sharedSize = {},
        .flags = 0,
    };
    const auto share = [&](Entry::Shared which, std::string_view text) {
        TextSpan span;
        if (text.size() < Entry::longText) {
            span = state.pool.intern(text);
            entry.sharedSize[which] = quint8(span.size);
        } else {
            const auto length = quint32(text.size());
            span = part.texts.append({reinterpret_cast<const char *>(&length), sizeof length});
            part.texts.append(text);
            entry.sharedSize[which] = Entry::longText;
        }
        entry.sharedAt[which] = span.offset;
        return span;
    };
    const TextSpan sectionSpan = share(Entry::section, item.section);
    if (item.meta) {
        share(Entry::meta, *item.meta);
        entry.flags |= Entry::hasMeta;
    }
    if (item.badge) {
        share(Entry::badge, *item.badge);
        entry.flags |= Entry::hasBadge;
    }
    if (item.unread)
        entry.flags |= Entry::hasUnread | (*item.unread ? Entry::isUnread : 0);

    for (size_t i = 0; i < state.sectionNames.size(); ++i) {
        if (sectionSpan == state.sectionNames[i]) {
            state.sections[i].append(state.size);
            break;
        }
    }
    part.entries.push_back(entry);
    ++state.size;
}

void Feed::Builder::append(const FeedItem &item)
{
    // Each text's UTF-8 is held here while the entry is stored.
    std::array<QByteArray, feedItemFieldCount> held;
    size_t next = 0;
    const auto encode = [&](std::string_view, auto &out, const auto &in) {
        using In = std::decay_t<decltype(in)>;
        if constexpr (std::is_same_v<In, QString>) {
            out = utf8(held[next] = in.toUtf8());
        } else if constexpr (std::is_same_v<In, std::optional<QString>>) {
            if (in)
                out = utf8(held[next] = in->toUtf8());
        } else {
            out = in;
        }
        ++next;
    };
    FeedItemView view;
    forEachField(encode, view, item);
    append(view);
}

void Feed::Builder::join(Builder &&rest)
{
    State &state = *m_state;
    State &other = *rest.m_state;
    const qsizetype offset = state.size;
    for (size_t i = 0; i < state.sections.size(); ++i) {
        QList<qsizetype> &positions = state.sections[i];
        positions.reserve(positions.size() + other.sections[i].size());
        for (qsizetype position : std::as_const(other.sections[i]))
            positions.append(offset + position);
    }
    const auto adopt = [&](Part &part) {
        part.first += offset;
        state.joined.push_back(std::move(part));
    };
    adopt(other.part);
    for (Part &part : other.joined)
        adopt(part);
    state.size += other.size;
    rest.m_state.reset();
}

Feed Feed::Builder::finish() &&
{
    State &state = *m_state;
    auto data = std::make_shared<Data>();
    data->size = state.size;
    data->sections = std::move(state.sections);
    data->parts.reserve(1 + state.joined.size());
    data->parts.push_back(std::move(state.part));
    for (Part &part : state.joined)
        data->parts.push_back(std::move(part));
    for (Part &part : data->parts) {
        // Gives back the reserve that the texts did not need; a large block
        // shrinks where it lies.
        part.texts.squeeze();
        HugePages::releaseUnused(part.entries.data(), part.entries.size() * sizeof(Entry),
                                 part.entries.capacity() * sizeof(Entry));
    }
    for (QList<qsizetype> &positions : data->sections) {
        // Squeezing copies, so a large list keeps its room as address space
        // and only gives back the memory past its end.
        const auto bytes = [](qsizetype count) { return size_t(count) * sizeof(qsizetype); };
        if (bytes(positions.capacity()) < HugePages::smallest)
            positions.squeeze();
        else
            HugePages::releaseUnused(positions.data(), bytes(positions.size()), bytes(positions.capacity()));
    }
    return Feed(std::shared_ptr<const Data>(std::move(data)));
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
    return m_data ? m_data->size : 0;
}

std::pair<const Feed::Part &, const Feed::Entry &> Feed::entry(qsizetype position) const
{
    Q_ASSERT_X(position >= 0 && position < size(), "Feed", "position out of range");
    // A feed has one part as a rule, and never more than a few.
    auto part = m_data->parts.cend() - 1;
    while (part->first > position)
        --part;
    return {*part, part->entries[size_t(position - part->first)]};
}

std::optional<std::string_view> Feed::text(qsizetype position, Field field) const
{
    const auto found = entry(position);
    const TextStore &texts = found.first.texts;
    const Entry &e = found.second;
    const auto shared = [&texts, &e](Entry::Shared which) {
        const quint32 at = e.sharedAt[which];
        if (e.sharedSize[which] != Entry::longText)
            return texts.view({at, e.sharedSize[which]});
        const auto length = PeerJson::loadWord<quint32>(texts.view({at, sizeof(quint32)}).data());
        return texts.view({at + quint32(sizeof length), length});
    };
    switch (field) {
    case Field::id:
        return texts.view({e.ownTexts, e.idSize});
    case Field::title:
        return texts.view({e.ownTexts + e.idSize, e.titleSize});
    case Field::subtitle:
        return texts.view({e.ownTexts + e.idSize + e.titleSize, e.subtitleSize});
    case Field::section:
        return shared(Entry::section);
    case Field::meta:
        return e.flags & Entry::hasMeta ? std::optional(shared(Entry::meta)) : std::nullopt;
    case Field::badge:
        return e.flags & Entry::hasBadge ? std::optional(shared(Entry::badge)) : std::nullopt;
    }
    Q_UNREACHABLE();
}

std::optional<bool> Feed::unread(qsizetype position) const
{
    const quint8 flags = entry(position).second.flags;
    return flags & Entry::hasUnread ? std::optional(bool(flags & Entry::isUnread)) : std::nullopt;
}

FeedItemView Feed::view(qsizetype position) const
{
    return FeedItemView{
        .id = *text(position, Field::id),
        .section = *text(position, Field::section),
        .title = *text(position, Field::title),
        .subtitle = *text(position, Field::subtitle),
        .meta = text(position, Field::meta),
        .badge = text(position, Field::badge),
        .unread = unread(position),
    };
}

FeedItem Feed::at(qsizetype position) const
{
    const auto decode = [](std::string_view, auto &out, const auto &in) {
        using In = std::decay_t<decltype(in)>;
        if constexpr (std::is_same_v<In, std::string_view>)
            out = PeerJson::decodeText(in);
        else if constexpr (std::is_same_v<In, std::optional<std::string_view>>)
            out = in ? std::optional(PeerJson::decodeText(*in)) : std::nullopt;
        else
            out = in;
    };
    FeedItem item;
    forEachField(decode, item, view(position));
    return item;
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
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.view(i) != b.view(i))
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
