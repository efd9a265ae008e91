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
namespace OnePassReader {

std::optional<AppSnapshot> readSnapshot(const QByteArray &json);

} // namespace OnePassReader
