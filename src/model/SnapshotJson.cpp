#include "model/SnapshotJson.h"

#include "model/AppSection.h"

using namespace Qt::StringLiterals;
using PeerJson::Path;
using PeerJson::Reader;
using PeerJson::Record;

namespace {

constexpr std::array<std::string_view, 4> snapshotKeys{"ownerName", "headline", "metrics", "items"};
constexpr std::array<std::string_view, 4> metricKeys{"id", "label", "value", "detail"};
constexpr std::array<std::string_view, 7> itemKeys{"id", "section", "title", "subtitle", "meta", "badge", "unread"};

bool readMetric(Reader &reader, const Path &path, simdjson::dom::element element, Metric &metric)
{
    Record record(reader, path, metricKeys);
    return record.open(element) && record.requiredText(0, metric.id) && record.requiredText(1, metric.label)
        && record.requiredText(2, metric.value) && record.optionalText(3, metric.detail);
}

bool readItem(Reader &reader, const Path &path, simdjson::dom::element element, FeedItem &item)
{
    // Sections, states and badges repeat across a feed and are pooled; the
    // texts of the entry itself share one allocation.
    Record record(reader, path, itemKeys);
    std::array<std::string_view, 3> texts;
    if (!(record.open(element) && record.requiredText(0, texts[0]) && record.requiredPooledText(1, item.section)
          && record.requiredText(2, texts[1]) && record.requiredText(3, texts[2])
          && record.optionalPooledText(4, item.meta) && record.optionalPooledText(5, item.badge)
          && record.optionalBool(6, item.unread)))
        return false;
    const std::array<QString *, 3> fields{&item.id, &item.title, &item.subtitle};
    reader.decoder().decodeShared(texts, fields);
    return true;
}

template<typename T, typename ReadOne>
bool readList(Reader &reader, const Path &listPath, simdjson::dom::array array, QList<T> &out, ReadOne readOne)
{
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

void appendKey(QByteArray &out, const char *key)
{
    out += '"';
    out += key;
    out += "\":";
}

void appendField(QByteArray &out, const char *key, const QString &value, bool &first)
{
    if (!first)
        out += ',';
    first = false;
    appendKey(out, key);
    PeerJson::appendQuoted(out, value);
}

void appendField(QByteArray &out, const char *key, const std::optional<QString> &value, bool &first)
{
    if (value)
        appendField(out, key, *value, first);
}

} // namespace

namespace SnapshotJson {

PeerJson::ReadResult<AppSnapshot> read(const QByteArray &json)
{
    simdjson::dom::parser parser;
    Reader reader;
    // Entries then share the sections' own names, which compare by address.
    for (AppSection section : AppSection::allCases())
        reader.pool().seed(section.rawValue());
    const auto root = reader.parse(parser, json);
    if (!root)
        return reader.takeError();

    const Path path;
    Record record(reader, path, snapshotKeys);
    AppSnapshot snapshot;
    simdjson::dom::array metrics;
    simdjson::dom::array items;
    const bool ok = record.open(*root) && record.requiredText(0, snapshot.ownerName)
        && record.requiredText(1, snapshot.headline) && record.requiredArray(2, metrics)
        && readList(reader, record.pathOf(2), metrics, snapshot.metrics, readMetric)
        && record.requiredArray(3, items) && readList(reader, record.pathOf(3), items, snapshot.items, readItem);
    if (!ok)
        return reader.takeError();
    return snapshot;
}

QByteArray write(const Metric &metric)
{
    QByteArray out = "{";
    bool first = true;
    appendField(out, "id", metric.id, first);
    appendField(out, "label", metric.label, first);
    appendField(out, "value", metric.value, first);
    appendField(out, "detail", metric.detail, first);
    out += '}';
    return out;
}

QByteArray write(const FeedItem &item)
{
    QByteArray out = "{";
    bool first = true;
    appendField(out, "id", item.id, first);
    appendField(out, "section", item.section, first);
    appendField(out, "title", item.title, first);
    appendField(out, "subtitle", item.subtitle, first);
    appendField(out, "meta", item.meta, first);
    appendField(out, "badge", item.badge, first);
    if (item.unread) {
        out += ',';
        appendKey(out, "unread");
        out += *item.unread ? "true" : "false";
    }
    out += '}';
    return out;
}

QByteArray write(const AppSnapshot &snapshot)
{
    QByteArray out = "{";
    bool first = true;
    appendField(out, "ownerName", snapshot.ownerName, first);
    appendField(out, "headline", snapshot.headline, first);
    out += ",\"metrics\":[";
    for (qsizetype i = 0; i < snapshot.metrics.size(); ++i) {
        if (i)
            out += ',';
        out += write(snapshot.metrics[i]);
    }
    out += "],\"items\":[";
    for (qsizetype i = 0; i < snapshot.items.size(); ++i) {
        if (i)
            out += ',';
        out += write(snapshot.items[i]);
    }
    out += "]}";
    return out;
}

} // namespace SnapshotJson
