#include "state/EntryDiff.h"

#include "base/HugePages.h"

#include <algorithm>
#include <bit>

namespace {

// One entry of the snapshot: its key, where it stands and its section.
struct Held
{
    // Left unset when made in bulk: the sort writes every one of them.
    Held() { } // NOLINT(modernize-use-equals-default): `= default` would zero them
    Held(quint64 k, quint32 p, quint32 s)
        : key(k)
        , position(p)
        , section(s)
    {
    }
    quint64 key;
    quint32 position;
    quint32 section;
};

// Sorts by key. The keys are hashes, spread evenly: one pass puts each into
// a bucket by its top bits, about one entry a bucket, and each bucket is
// sorted on its own. A bucket that many keys share (ids made to collide in
// their top bits) is sorted with std::sort, never quadratically.
std::vector<Held> sortedByKey(std::vector<Held> held)
{
    if (held.size() < 64) {
        std::sort(held.begin(), held.end(), [](const Held &a, const Held &b) { return a.key < b.key; });
        return held;
    }
    const int bits = std::min(20, int(std::bit_width(held.size())));
    const int shift = 64 - bits;
    std::vector<quint32> starts((size_t(1) << bits) + 1, 0);
    for (const Held &h : held)
        ++starts[(h.key >> shift) + 1];
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    // Written end to end once: on huge pages where the system offers them,
    // so that the faults of a large snapshot's block don't dominate.
    std::vector<Held> sorted;
    sorted.reserve(held.size());
    HugePages::prefer(sorted.data(), sorted.capacity() * sizeof(Held));
    sorted.resize(held.size());
    {
        std::vector<quint32> next(starts.begin(), starts.end() - 1);
        for (const Held &h : held)
            sorted[next[h.key >> shift]++] = h;
    }
    for (size_t b = 0; b + 1 < starts.size(); ++b) {
        Held *first = sorted.data() + starts[b];
        Held *last = sorted.data() + starts[b + 1];
        if (last - first < 2)
            continue;
        if (last - first > 16) {
            std::sort(first, last, [](const Held &a, const Held &c) { return a.key < c.key; });
            continue;
        }
        for (Held *at = first + 1; at < last; ++at) {
            const Held moving = *at;
            Held *to = at;
            while (to > first && (to - 1)->key > moving.key) {
                *to = *(to - 1);
                --to;
            }
            *to = moving;
        }
    }
    return sorted;
}

// The snapshot's entries of the four sections with their keys, visited in
// feed order (the sections' positions merged), so that their ids are read
// in the order they lie in memory, each fetched a few entries ahead.
std::vector<Held> heldEntries(const Feed &feed)
{
    std::array<const QList<qsizetype> *, 4> lists{};
    std::array<qsizetype, 4> next{};
    size_t total = 0;
    for (const AppSection section : AppSection::allCases()) {
        lists[section.value()] = &feed.positions(section);
        total += size_t(lists[section.value()]->size());
    }
    std::vector<Held> held;
    held.reserve(total);
    HugePages::prefer(held.data(), held.capacity() * sizeof(Held));
    for (size_t i = 0; i < total; ++i) {
        int section = -1;
        for (int s = 0; s < 4; ++s) {
            if (next[s] < lists[s]->size()
                && (section < 0 || lists[s]->at(next[s]) < lists[section]->at(next[section])))
                section = s;
        }
        const qsizetype position = lists[section]->at(next[section]++);
        held.push_back({0, quint32(position), quint32(section)});
    }
    constexpr size_t ahead = 16;
    for (size_t i = 0; i < held.size(); ++i) {
        if (i + ahead < held.size())
            __builtin_prefetch(feed.text(held[i + ahead].position, Feed::Field::id)->data());
        const std::string_view id = *feed.text(held[i].position, Feed::Field::id);
        held[i].key = KnownEntries::keyOf(AppSection(AppSection::Case(held[i].section)), id);
    }
    return held;
}

} // namespace

EntryDiff diffEntries(const Feed &feed, KnownEntries::Set known, quint32 today, bool firstSight)
{
    using KnownEntries::Record;
    const std::vector<Held> held = sortedByKey(heldEntries(feed));

    // One pass over both, in key order: known entries the snapshot holds get
    // today's day, those missing for weeks are dropped (the set is compacted
    // in place as it goes), and the keys never seen are collected.
    EntryDiff diff;
    std::vector<quint64> added;
    size_t kept = 0;
    size_t k = 0;
    auto h = held.cbegin();
    while (k < known.size() || h != held.cend()) {
        if (h == held.cend() || (k < known.size() && known[k].key < h->key)) {
            const Record &missing = known[k++];
            if (missing.day > today || today - missing.day < KnownEntries::keptDays)
                known[kept++] = missing;
            continue;
        }
        const quint64 key = h->key;
        if (k < known.size() && known[k].key == key) {
            Record record = known[k++];
            record.day = std::max(record.day, today);
            if (record.flags & Record::unseen)
                diff.fresh[h->section].push_back(key);
            known[kept++] = record;
        } else {
            added.push_back(key);
            if (!firstSight) {
                diff.arrived.push_back(h->position);
                diff.fresh[h->section].push_back(key);
            }
        }
        // The same id twice in a section is one entry.
        while (h != held.cend() && h->key == key)
            ++h;
    }
    known.resize(kept);

    // The new keys merged in: from the back, in place, where the set has
    // room; else forward into a block of the right size, in one pass.
    const quint32 flags = firstSight ? 0u : quint32(Record::unseen);
    const size_t total = kept + added.size();
    if (known.capacity() >= total) {
        known.resize(total);
        size_t write = total;
        size_t from = kept;
        for (size_t a = added.size(); a-- > 0;) {
            while (from > 0 && known[from - 1].key > added[a])
                known[--write] = known[--from];
            known[--write] = Record{added[a], today, flags};
        }
    } else {
        KnownEntries::Set merged;
        merged.reserve(total); // exactly: the set is most of what is kept in memory
        HugePages::prefer(merged.data(), merged.capacity() * sizeof(Record));
        size_t from = 0;
        for (const quint64 key : added) {
            while (from < kept && known[from].key < key)
                merged.push_back(known[from++]);
            merged.push_back(Record{key, today, flags});
        }
        merged.insert(merged.end(), known.begin() + qsizetype(from), known.begin() + qsizetype(kept));
        known = std::move(merged);
    }
    diff.known = std::move(known);
    std::sort(diff.arrived.begin(), diff.arrived.end());
    return diff;
}

void markSeen(KnownEntries::Set &known, const std::vector<quint64> &keys)
{
    for (const quint64 key : keys) {
        const auto at = std::lower_bound(known.begin(), known.end(), key,
                                         [](const KnownEntries::Record &r, quint64 k) { return r.key < k; });
        if (at != known.end() && at->key == key)
            at->flags &= ~quint32(KnownEntries::Record::unseen);
    }
}

bool holdsKey(const std::vector<quint64> &sorted, quint64 key)
{
    return std::binary_search(sorted.begin(), sorted.end(), key);
}
