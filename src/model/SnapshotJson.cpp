/*
 * Turns the JSON of an AppSnapshot into the model and back. Reading tries a single-pass reader
 * first and, when that yields nothing, parses the document into a tree and walks it record by
 * record, so the errors reported come from the tree walk. There one Reader carries the first
 * failure while each step returns only a bool. Writing sends the entries of the feed out piece by
 * piece, and the version returning a byte array just joins those pieces.
 */
#include "model/SnapshotJson.h"

#include "model/JsonObjectWriter.h"
#include "model/OnePassReader.h"
#include "model/SnapshotKeys.h"

using namespace Qt::StringLiterals;
using PeerJson::Path;
using PeerJson::Reader;
using PeerJson::Record;

namespace {

// An accessor takes a position within the key set its Record was built with, so the two must
// match: position 1 is "label" in a metric but "section" in an item.
constexpr auto &snapshotKeys = SnapshotKeys::snapshot;
constexpr auto &metricKeys = SnapshotKeys::metric;
constexpr auto &itemKeys = SnapshotKeys::item;

// The && chain fixes the order of reading and stops at the first accessor that fails, which has
// already stored the error in the reader.
bool readMetric(Reader &reader, const Path &path, simdjson::dom::element element, Metric &metric)
{
    Record record(reader, path, metricKeys);
    return record.open(element) && record.requiredText(metricKeys["id"], metric.id)
        && record.requiredText(metricKeys["label"], metric.label)
        && record.requiredText(metricKeys["value"], metric.value)
        && record.optionalText(metricKeys["detail"], metric.detail);
}

bool readItem(Reader &reader, const Path &path, simdjson::dom::element element, Feed::Builder &feed)
{
    // The texts are copied straight from the parsed document into the feed's
    // own block, still UTF-8.
    Record record(reader, path, itemKeys);
    std::string_view id;
    std::string_view section;
    std::string_view title;
    std::string_view subtitle;
    std::optional<std::string_view> meta;
    std::optional<std::string_view> badge;
    std::optional<bool> unread;
    if (!(record.open(element) && record.requiredText(itemKeys["id"], id)
          && record.requiredText(itemKeys["section"], section) && record.requiredText(itemKeys["title"], title)
          && record.requiredText(itemKeys["subtitle"], subtitle) && record.optionalText(itemKeys["meta"], meta)
          && record.optionalText(itemKeys["badge"], badge) && record.optionalBool(itemKeys["unread"], unread)))
        return false;
    // Reached only once all seven fields have passed, so a bad item never leaves a partial entry
    // in the builder.
    feed.append(id, section, title, subtitle, meta, badge, unread);
    return true;
}

bool readFeed(Reader &reader, const Path &listPath, simdjson::dom::array array, qsizetype documentSize, Feed &out)
{
    // The texts of a document never take more bytes than the document.
    Feed::Builder feed(qsizetype(array.size()), documentSize);
    qsizetype index = 0;
    for (simdjson::dom::element element : array) {
        // The temporary path lives until readItem returns, long enough for the Record that refers
        // to it. Indexes start at 0, so a bad title in the third entry is reported at
        // "items[2].title".
        if (!readItem(reader, listPath.element(index++), element, feed))
            return false;
    }
    // `out` is assigned only here, so a failed item leaves it as it was.
    out = std::move(feed).finish();
    return true;
}

template<typename T, typename ReadOne>
bool readList(Reader &reader, const Path &listPath, simdjson::dom::array array, QList<T> &out, ReadOne readOne)
{
    // Only a hint: simdjson caps the size it reports for very large arrays, and emplace_back grows
    // the list past it.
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

// An entry written from the feed's own UTF-8, never decoded.
QByteArray writeEntry(const Feed &feed, qsizetype position)
{
    using Field = Feed::Field;
    // The first four fields are dereferenced, so each entry must hold them; readItem appends none
    // without them. Keys and their order match write(const FeedItem &).
    return JsonObjectWriter()
        .text("id", *feed.text(position, Field::id))
        .text("section", *feed.text(position, Field::section))
        .text("title", *feed.text(position, Field::title))
        .text("subtitle", *feed.text(position, Field::subtitle))
        .text("meta", feed.text(position, Field::meta))
        .text("badge", feed.text(position, Field::badge))
        .boolean("unread", feed.unread(position))
        .finish();
}

} // namespace

namespace SnapshotJson {

PeerJson::ReadResult<AppSnapshot> read(const QByteArray &json)
{
    // An empty result is not yet an error: the tree reader decides whether the document is bad and
    // says where.
    if (auto snapshot = OnePassReader::readSnapshot(json))
        return std::move(*snapshot);
    return readWithTree(json);
}

PeerJson::ReadResult<AppSnapshot> readWithTree(const QByteArray &json)
{
    Reader reader;
    // Owns the parsed data that the root, both arrays and the items' text views point into, so it
    // must outlive them all.
    simdjson::dom::document document;
    const auto root = reader.parse(document, json);
    if (!root)
        return reader.takeError();

    // Named rather than temporary because the record and each child path keep pointing to it.
    const Path path;
    Record record(reader, path, snapshotKeys);
    AppSnapshot snapshot;
    simdjson::dom::array metrics;
    simdjson::dom::array items;
    // Metrics are read in full before "items" is looked up. With a label missing in the first
    // metric and no "items" key, the error names "metrics[0].label".
    const bool ok = record.open(*root) && record.requiredText(snapshotKeys["ownerName"], snapshot.ownerName)
        && record.requiredText(snapshotKeys["headline"], snapshot.headline)
        && record.requiredArray(snapshotKeys["metrics"], metrics)
        && readList(reader, record.pathOf(snapshotKeys["metrics"]), metrics, snapshot.metrics, readMetric)
        && record.requiredArray(snapshotKeys["items"], items)
        && readFeed(reader, record.pathOf(snapshotKeys["items"]), items, json.size(), snapshot.items);
    // takeError() dereferences the stored error, so it may be called only after a failure.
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
    return JsonObjectWriter()
        .text("id", item.id)
        .text("section", item.section)
        .text("title", item.title)
        .text("subtitle", item.subtitle)
        .text("meta", item.meta)
        .text("badge", item.badge)
        .boolean("unread", item.unread)
        .finish();
}

// Two items give three calls: the head with "[" and the first entry, then a comma and the second
// entry, then "]" and the end of the object. An empty feed gives one call with everything. The
// buffer is reused, so `out` must not keep the reference after it returns.
void write(const AppSnapshot &snapshot, const std::function<void(const QByteArray &)> &out)
{
    // The lambda selects the Metric overload, as the overloaded name alone could not be deduced as
    // a template argument.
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
        piece += writeEntry(feed, i);
        out(piece);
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
