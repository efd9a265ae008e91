/*
 * Has QJsonDocument build the whole tree first, then copies it into an AppSnapshot. read() passes
 * the root, each metric and each item through normalised() before any lookup, because the lookups
 * use only the camel case names. required(), optional() and optionalBool() check a value's kind
 * and fill one field of a fresh record. The first false ends the read with nullopt, so no partial
 * snapshot gets out.
 */
#include "QtJsonBaseline.h"

#include "json/PeerJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Keys as the record names them, with snake case converted first.
QJsonObject normalised(const QJsonObject &object)
{
    bool anySnake = false;
    // Looks at this object's own keys only; nested records are converted when read() reaches them.
    // One underscore is enough to rebuild the object, and without any it is returned as it is,
    // sharing its data.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().contains(u'_')) {
            anySnake = true;
            break;
        }
    }
    if (!anySnake)
        return object;
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QByteArray key = it.key().toUtf8();
        const std::string converted = PeerJson::convertFromSnakeCase(
            std::string_view(key.constData(), size_t(key.size())));
        // insert() replaces: if two spellings convert to one name, the one visited later stays,
        // and QJsonObject visits its members sorted by key, not in document order.
        result.insert(QString::fromStdString(converted), it.value());
    }
    return result;
}

bool required(const QJsonObject &object, QLatin1StringView key, QString &out)
{
    const QJsonValue value = object.value(key);
    // A missing key gives an undefined value, so this one test turns away absent, null and other
    // kinds alike.
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool optional(const QJsonObject &object, QLatin1StringView key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    // Absent and null both succeed without touching `out`, which is still empty because read()
    // passes a fresh record.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool optionalBool(const QJsonObject &object, QLatin1StringView key, std::optional<bool> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

} // namespace

namespace QtJsonBaseline {

std::optional<AppSnapshot> read(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = normalised(document.object());

    AppSnapshot snapshot;
    if (!required(root, QLatin1StringView("ownerName"), snapshot.ownerName)
        || !required(root, QLatin1StringView("headline"), snapshot.headline))
        return std::nullopt;
    const QJsonValue metrics = root.value(QLatin1StringView("metrics"));
    const QJsonValue items = root.value(QLatin1StringView("items"));
    // isArray() is false for an undefined value too, so a missing list is refused while an empty
    // one passes.
    if (!metrics.isArray() || !items.isArray())
        return std::nullopt;

    const QJsonArray metricArray = metrics.toArray();
    snapshot.metrics.reserve(metricArray.size());
    for (const QJsonValue &value : metricArray) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = normalised(value.toObject());
        Metric metric;
        if (!required(object, QLatin1StringView("id"), metric.id)
            || !required(object, QLatin1StringView("label"), metric.label)
            || !required(object, QLatin1StringView("value"), metric.value)
            || !optional(object, QLatin1StringView("detail"), metric.detail))
            return std::nullopt;
        snapshot.metrics.append(std::move(metric));
    }

    const QJsonArray itemArray = items.toArray();
    // The entry count is exact here, since the tree is already complete.
    Feed::Builder feed(itemArray.size(), 0);
    for (const QJsonValue &value : itemArray) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = normalised(value.toObject());
        FeedItem item;
        if (!required(object, QLatin1StringView("id"), item.id)
            || !required(object, QLatin1StringView("section"), item.section)
            || !required(object, QLatin1StringView("title"), item.title)
            || !required(object, QLatin1StringView("subtitle"), item.subtitle)
            || !optional(object, QLatin1StringView("meta"), item.meta)
            || !optional(object, QLatin1StringView("badge"), item.badge)
            || !optionalBool(object, QLatin1StringView("unread"), item.unread))
            return std::nullopt;
        // Runs only once all seven fields have passed their checks.
        feed.append(item);
    }
    snapshot.items = std::move(feed).finish();
    return snapshot;
}

} // namespace QtJsonBaseline
