#pragma once

#include "model/AppSnapshot.h"

#include <QByteArray>

#include <optional>

// Reads a snapshot of the usual shape in one pass over its bytes, straight
// into the snapshot's own records: no tree of the document is built, so a
// large document is read in about the time it takes to walk its bytes once.
//
// It answers only for documents the full reader (SnapshotJson) accepts, and
// then with the very snapshot that reader would make. Everything it is not
// sure of, it declines with no answer: any syntax or UTF-8 error, any value a
// record cannot take, a key written with escapes, a whole number beyond
// 64 bits, a number with an exponent of three digits or more, deep nesting.
// The full reader then reads the document and says what is wrong, so its
// messages, its strictness and its reading order stay the only ones.
//
// A large document's entries are read on two threads: a second one starts
// at an entry near the middle, and the first pass takes what it read where
// it meets an entry at exactly that byte. A guess that landed inside a text
// is never met so, and the first pass then reads on alone.
namespace OnePassReader {

// Documents from this size on are read on two threads.
inline constexpr qsizetype twoThreadsFrom = qsizetype(4) << 20;

std::optional<AppSnapshot> readSnapshot(const QByteArray &json);

// The same, with the second thread starting at the first entry it finds
// from byte `secondFrom` of the document on, or with none where it is
// negative: what readSnapshot() does for a large document, at any size.
std::optional<AppSnapshot> readSnapshot(const QByteArray &json, qsizetype secondFrom);

} // namespace OnePassReader
