/*
 * Converts snapshots between JSON and the model's records. Reading tries the one-pass reader first
 * and falls back to a simdjson tree, whose records are checked field by field; the first failure
 * ends the reading, and its reason is taken from the shared Reader. Writing goes the other way,
 * with the feed's entries taken from their stored UTF-8 and handed out in pieces. Entries are read
 * and written by walking their fields with forEachField, so the field list alone decides the keys
 * and their order.
 */
#include "json/SnapshotJson.h"

#include "json/JsonObjectWriter.h"
#include "json/OnePassReader.h"
#include "json/SnapshotKeys.h"

#include <type_traits>

using namespace Qt::StringLiterals;
using PeerJson::Path;
using PeerJson::Reader;
using PeerJson::Record;

namespace {

constexpr auto &snapshotKeys = SnapshotKeys::snapshot;
constexpr auto &metricKeys = SnapshotKeys::metric;
constexpr auto &itemKeys = SnapshotKeys::item;

// False means that a step failed; the caller then takes the reason from the reader, so nothing is
// reported here. The metric may be left partly filled.
bool readMetric(Reader &reader, const Path &path, simdjson::dom::element element, Metric &metric)
{
    Record record(reader, path, metricKeys);
    return record.open(element) && record.requiredText(metricKeys["id"], metric.id)
        && record.requiredText(metricKeys["label"], metric.label)
        && record.requiredText(metricKeys["value"], metric.value)
        && record.optionalText(metricKeys["detail"], metric.detail);
}

// An entry's field from the value of its key, by the field's kind.
bool readField(Record &record, PeerJson::Key key, std::string_view &field)
{
    return record.requiredText(key, field);
}

bool readField(Record &record, PeerJson::Key key, std::optional<std::string_view> &field)
{
    return record.optionalText(key, field);
}

bool readField(Record &record, PeerJson::Key key, std::optional<bool> &field)
{
    return record.optionalBool(key, field);
}

bool readItem(Reader &reader, const Path &path, simdjson::dom::element element, Feed::Builder &feed)
{
    // The texts are copied straight from the parsed document into the feed's
    // own block, still UTF-8. The keys are the fields' names in the fields'
    // order: field i reads key i.
    Record record(reader, path, itemKeys);
    if (!record.open(element))
        return false;
    FeedItemView entry;
    size_t index = 0;
    bool read = true;
    forEachField(
        [&](std::string_view name, auto &field) {
            // The walk goes on after a failure, but the test of `read` keeps later fields from
            // touching the record, so the first failure is the one that counts. The index moves on
            // either way, to stay in step with the fields.
            read = read && readField(record, PeerJson::Key{index, name}, field);
            ++index;
        },
        entry);
    if (!read)
        return false;
    // Reached only with all fields read, so a broken entry never gets into the feed.
    feed.append(entry);
    return true;
}

bool readFeed(Reader &reader, const Path &listPath, simdjson::dom::array array, qsizetype documentSize, Feed &out)
{
    // The texts of a document never take more bytes than the document.
    Feed::Builder feed(qsizetype(array.size()), documentSize);
    qsizetype index = 0;
    for (simdjson::dom::element element : array) {
        if (!readItem(reader, listPath.element(index++), element, feed))
            return false;
    }
    // The feed is handed over only when every entry was read; after a failure `out` is as it was.
    out = std::move(feed).finish();
    return true;
}

template<typename T, typename ReadOne>
bool readList(Reader &reader, const Path &listPath, simdjson::dom::array array, QList<T> &out, ReadOne readOne)
{
    // Only a hint for huge lists: simdjson's size() stops counting at 0xFFFFFF, and the list grows
    // as needed beyond that.
    out.reserve(qsizetype(array.size()));
    qsizetype index = 0;
    for (simdjson::dom::element element : array) {
        const Path path = listPath.element(index++);
        // Read in place: a failure discards the whole list anyway.
        if (!readOne(reader, path, element, out.emplace_back()))
            return false;
    }
    return true;
}

// An entry as a JSON object, its fields in their order: from a FeedItem, or
// from a feed's own UTF-8 without decoding it.
template<typename Item>
QByteArray writeItem(const Item &item)
{
    JsonObjectWriter writer;
    forEachField(
        [&writer](std::string_view name, const auto &field) {
            // The choice is made at compile time, as each field comes with its own type: an
            // optional bool is written as a boolean, the others as text.
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::optional<bool>>)
                writer.boolean(name, field);
            else
                writer.text(name, field);
        },
        item);
    return writer.finish();
}

} // namespace

namespace SnapshotJson {

PeerJson::ReadResult<AppSnapshot> read(const QByteArray &json)
{
    // No snapshot here is not yet an error: the same bytes are read again from the start below,
    // and only that reading gives a reason.
    if (auto snapshot = OnePassReader::readSnapshot(json))
        return std::move(*snapshot);
    return readWithTree(json);
}

PeerJson::ReadResult<AppSnapshot> readWithTree(const QByteArray &json)
{
    Reader reader;
    // Elements and arrays are handles into this document, so it has to outlive all the reading
    // below.
    simdjson::dom::document document;
    const auto root = reader.parse(document, json);
    if (!root)
        return reader.takeError();

    const Path path;
    Record record(reader, path, snapshotKeys);
    AppSnapshot snapshot;
    simdjson::dom::array metrics;
    simdjson::dom::array items;
    // The order of the chain decides which error is reported: with a broken metric and no "items",
    // it is the metric's. Each requiredArray must also come before the call that reads its array.
    const bool ok = record.open(*root) && record.requiredText(snapshotKeys["ownerName"], snapshot.ownerName)
        && record.requiredText(snapshotKeys["headline"], snapshot.headline)
        && record.requiredArray(snapshotKeys["metrics"], metrics)
        && readList(reader, record.pathOf(snapshotKeys["metrics"]), metrics, snapshot.metrics, readMetric)
        && record.requiredArray(snapshotKeys["items"], items)
        && readFeed(reader, record.pathOf(snapshotKeys["items"]), items, json.size(), snapshot.items);
    if (!ok)
        return reader.takeError();
    return snapshot;
}

QByteArray write(const Metric &metric)
{
    return JsonObjectWriter()
        .text("id", metric.id)
        .text("label", metric.label)
        .text("value", metric.value)
        .text("detail", metric.detail)
        .finish();
}

QByteArray write(const FeedItem &item)
{
    return writeItem(item);
}

void write(const AppSnapshot &snapshot, const std::function<void(const QByteArray &)> &out)
{
    // `write` names several overloads, so a lambda picks the one for a metric.
    const auto writeMetric = [](const Metric &metric) { return write(metric); };
    JsonObjectWriter writer;
    QByteArray piece = writer.text("ownerName", snapshot.ownerName)
                           .text("headline", snapshot.headline)
                           .list("metrics", snapshot.metrics, writeMetric)
                           .before("items");
    piece += '[';
    const Feed &feed = snapshot.items;
    for (qsizetype i = 0; i < feed.size(); ++i) {
        if (i > 0)
            piece += ',';
        // The first piece also carries everything before the feed. Three entries make four pieces:
        // the opening with entry 0, ",1", ",2", and the closing. An empty feed makes one.
        piece += writeItem(feed.view(i));
        out(piece);
        // The buffer is reused, so `out` must use or copy the bytes before it returns.
        piece.clear();
    }
    piece += ']';
    piece += writer.finish();
    out(piece);
}

QByteArray write(const AppSnapshot &snapshot)
{
    QByteArray json;
    write(snapshot, [&json](const QByteArray &piece) { json += piece; });
    return json;
}

} // namespace SnapshotJson
