#pragma once

#include <QByteArray>

// Synthetic snapshot documents for the benchmarks, built at run time so that
// nothing large is ever committed. The same count and seed always give the
// same bytes.
//
// Entries spread over the four sections and a few texts that name no section;
// titles and subtitles have realistic lengths and some non-ASCII text; the
// optional keys are present, absent or null; some entries carry extra keys,
// in snake case, that the reader ignores. About 160 bytes per entry.
namespace SnapshotGenerator {

// The document, with room after its end for the reader to parse it in place.
QByteArray generate(qsizetype itemCount, quint64 seed = 0x5EED);

} // namespace SnapshotGenerator
