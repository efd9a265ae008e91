#pragma once

#include "model/AppSection.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>
#include <vector>

// What this desktop has seen of one backend's entries: every entry (by
// section and id) that a snapshot shown from that backend held, with the day
// a snapshot last held it and whether the user has had it in front of them
// since it arrived. It is state the user made, kept in
// $XDG_STATE_HOME/<organisation>/<application>/, one file per backend address,
// named by its keyed hash (AddressKey; never the address: it may carry a
// password), opened and replaced as the user's own (OwnerFile).
//
// An entry is 16 bytes, in memory and in the file: a 64-bit hash of its
// section and id, a day and flags. Two entries whose hashes collide count as
// one: the second to arrive is taken for known and is neither marked nor
// announced. With a million entries the odds of any collision are about one
// in 37 million.
namespace KnownEntries {

struct Record
{
    enum Flag : quint32 {
        unseen = 1, // arrived after the first snapshot and not yet looked at
    };
    quint64 key;
    quint32 day; // days since 1970-01-01 (UTC) a shown snapshot last held it
    quint32 flags;
};
static_assert(sizeof(Record) == 16, "the known set's size per entry is part of its promise");

// Sorted by key, each key once.
using Set = std::vector<Record>;

// The key of an entry: its id (UTF-8, as the feed keeps it) hashed with its
// section, so that the same id in two sections names two entries.
quint64 keyOf(AppSection section, std::string_view id);

// What no shown snapshot held for this long is forgotten.
inline constexpr quint32 keptDays = 28;
// A file claiming more entries than this is not read.
inline constexpr quint64 maxEntries = quint64(16) << 20;

// Today's day, as Record::day counts.
quint32 today();

// $XDG_STATE_HOME/<organisation>/<application> (~/.local/state/… when the
// variable is unset or not an absolute path).
QString folderPath();
// The file for a backend address (trimmed, as the load used it).
QString filePath(const QString &address);

// What a read finds: no set when there is no file (nothing is known yet),
// or when the file was ignored, and then `problem` says why.
struct ReadOutcome
{
    std::optional<Set> set;
    QString problem;
};
ReadOutcome read(const QString &address);

// Replaces the address's file with `set`, whole or not at all; false, with
// `problem` set, where it can't.
bool write(const QString &address, const Set &set, QString *problem = nullptr);

} // namespace KnownEntries
