#pragma once

#include "model/AppSnapshot.h"
#include "json/PeerJson.h"

#include <QByteArray>

#include <functional>

// The snapshot document as the backend sends it, read with the peer rules.
namespace SnapshotJson {

// A complete snapshot, or why the document can't be one. There is no partial result.
// A document of the usual shape is read in one pass (OnePassReader); any
// other, and every broken one, by the full reader below.
PeerJson::ReadResult<AppSnapshot> read(const QByteArray &json);

// The full reader alone: the whole document is parsed and validated into a
// tree, then its records are read in the order the rules give.
PeerJson::ReadResult<AppSnapshot> readWithTree(const QByteArray &json);

// Records as JSON objects keyed by their field names; absent optional fields
// are left out rather than written as null.
QByteArray write(const AppSnapshot &snapshot);
// The same text handed to `out` in pieces, the feed an entry at a time
// straight from its stored bytes: a large snapshot's text is never held whole.
void write(const AppSnapshot &snapshot, const std::function<void(const QByteArray &)> &out);
QByteArray write(const Metric &metric);
QByteArray write(const FeedItem &item);

} // namespace SnapshotJson
