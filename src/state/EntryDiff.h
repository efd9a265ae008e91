#pragma once

#include "model/Feed.h"
#include "stores/KnownEntries.h"

#include <array>
#include <vector>

// What a snapshot shown from a backend changes in what is known of it: which
// of its entries arrived now (in no snapshot shown before), which are new
// (arrived earlier or now, and not looked at since), and the known set after
// it. Runs off the UI thread: a million entries against a million known is a
// bucket sort and one merge, a few tens of milliseconds.
struct EntryDiff
{
    KnownEntries::Set known;
    // Per section, the keys of the snapshot's new entries, sorted.
    std::array<std::vector<quint64>, 4> fresh;
    // Feed positions of the entries that arrived with this snapshot, in feed order.
    std::vector<qsizetype> arrived;
};

// `firstSight`: no snapshot of this backend was shown before, so the
// snapshot's entries become known without being new. Entries the snapshot
// does not hold keep their day and are forgotten once it is keptDays old.
// The known set is changed in place and handed back in `known`: no second
// copy of it is made.
EntryDiff diffEntries(const Feed &feed, KnownEntries::Set known, quint32 today, bool firstSight);

// Clears the unseen flag of the entries with these keys (sorted or not);
// keys the set doesn't hold are passed over.
void markSeen(KnownEntries::Set &known, const std::vector<quint64> &keys);

// Whether a sorted list of keys holds `key`.
bool holdsKey(const std::vector<quint64> &sorted, quint64 key);
