#pragma once

#include "model/AppSection.h"
#include "model/FeedItem.h"
#include "model/TextStore.h"

#include <QList>

#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The entries of one snapshot, stored compactly and never changed once built.
// Every text stays UTF-8 as received, in one block per feed (one per part
// of a feed read on several threads at once); an entry is a few offsets into
// it; repeated short texts (section names, states, badges) are stored once.
// Each section's entry positions are recorded while the feed is built, so a
// section screen looks its entries up instead of scanning the feed. Copies
// share everything, and freeing a feed is a handful of releases.
//
// Entries are handed out as FeedItem values, their texts decoded on request:
// what a painted row, an accessible name or a test needs.
class Feed
{
public:
    enum class Field { id, section, title, subtitle, meta, badge };

    class Builder;
    class const_iterator;

    Feed() = default;
    // Entries made in code (the demo data, tests) are stored the same way.
    Feed(std::initializer_list<FeedItem> items);
    Feed(const QList<FeedItem> &items); // NOLINT(google-explicit-constructor): a list of entries is a feed

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    FeedItem at(qsizetype position) const;
    FeedItem operator[](qsizetype position) const { return at(position); }
    FeedItem first() const { return at(0); }
    // The entry at `position`, or an empty one when there is none.
    FeedItem value(qsizetype position) const;

    // One text of an entry as the peer sent it (UTF-8, a leading U+FEFF
    // kept), without decoding it; none for an absent `meta` or `badge`.
    std::optional<std::string_view> text(qsizetype position, Field field) const;
    std::optional<bool> unread(qsizetype position) const;
    // The whole entry as the peer sent it, without decoding it.
    FeedItemView view(qsizetype position) const;

    // Where the section's entries stand in the feed, in feed order.
    const QList<qsizetype> &positions(AppSection section) const;

    bool isSharedWith(const Feed &other) const { return m_data == other.m_data; }

    const_iterator begin() const;
    const_iterator end() const;

    friend bool operator==(const Feed &a, const Feed &b);

private:
    struct Entry;
    struct Part;
    struct Data;
    friend void releaseInBackground(Feed &&feed);

    explicit Feed(std::shared_ptr<const Data> data)
        : m_data(std::move(data))
    {
    }
    // The part holding the entry at `position`, and the entry.
    std::pair<const Part &, const Entry &> entry(qsizetype position) const;

    std::shared_ptr<const Data> m_data;
};

// Walks a feed entry by entry, handing out values: `for (const FeedItem &item : feed)`.
class Feed::const_iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = FeedItem;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = FeedItem;

    const_iterator() = default;
    const_iterator(const Feed *feed, qsizetype position)
        : m_feed(feed)
        , m_position(position)
    {
    }

    FeedItem operator*() const { return m_feed->at(m_position); }
    const_iterator &operator++()
    {
        ++m_position;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator old = *this;
        ++m_position;
        return old;
    }
    friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_position == b.m_position; }

private:
    const Feed *m_feed = nullptr;
    qsizetype m_position = 0;
};

// Builds a feed entry by entry, as a reader meets them.
class Feed::Builder
{
public:
    // Room for `entries` entries and `textBytes` bytes of text, reserved up
    // front; both are upper bounds, and what goes unused costs nothing.
    Builder(qsizetype entries, qsizetype textBytes);
    ~Builder();
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;
    Builder(Builder &&) noexcept;
    Builder &operator=(Builder &&) noexcept;

    void append(const FeedItemView &entry);
    void append(const FeedItem &item);
    // Puts the entries `rest` built after this builder's, as they stand:
    // a feed read on several threads at once is joined without copying.
    // Nothing is appended here afterwards.
    void join(Builder &&rest);

    Feed finish() &&;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Lets go of a feed. A large one is handed to the thread pool, so that giving
// back its memory never stalls the UI thread; a feed still shared elsewhere
// is handed over too, since whichever holder lets go last frees it.
void releaseInBackground(Feed &&feed);
