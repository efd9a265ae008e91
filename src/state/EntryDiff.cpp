#include "state/EntryDiff.h"

#include <algorithm>
#include <bit>

namespace {

// One entry of the snapshot: its key, where it stands and its section.
struct Held
{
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
    std::vector<Held> sorted(held.size());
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

} // namespace

EntryDiff diffEntries(const Feed &feed, const KnownEntries::Set &known, quint32 today, bool firstSight)
{
    using KnownEntries::Record;

    std::vector<Held> held;
    qsizetype sectioned = 0;
    for (const AppSection section : AppSection::allCases())
        sectioned += feed.positions(section).size();
    held.reserve(size_t(sectioned));
    for (const AppSection section : AppSection::allCases()) {
        for (const qsizetype position : feed.positions(section)) {
            const std::string_view id = *feed.text(position, Feed::Field::id);
            held.push_back({KnownEntries::keyOf(section, id), quint32(position), quint32(section.value())});
        }
    }
    held = sortedByKey(std::move(held));

    EntryDiff diff;
    diff.known.reserve(known.size() + held.size());
    auto k = known.cbegin();
    auto h = held.cbegin();
    while (k != known.cend() || h != held.cend()) {
        if (h == held.cend() || (k != known.cend() && k->key < h->key)) {
            // Not in this snapshot: kept until it has been missing for weeks.
            if (k->day > today || today - k->day < KnownEntries::keptDays)
                diff.known.push_back(*k);
            ++k;
            continue;
        }
        const quint64 key = h->key;
        Record record;
        if (k != known.cend() && k->key == key) {
            record = *k++;
            record.day = std::max(record.day, today);
        } else {
            record = {key, today, firstSight ? 0u : quint32(Record::unseen)};
            if (!firstSight)
                diff.arrived.push_back(h->position);
        }
        if (record.flags & Record::unseen)
            diff.fresh[h->section].push_back(key);
        diff.known.push_back(record);
        // The same id twice in a section is one entry.
        while (h != held.cend() && h->key == key)
            ++h;
    }
    if (diff.known.capacity() > diff.known.size() + diff.known.size() / 4)
        diff.known.shrink_to_fit();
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
