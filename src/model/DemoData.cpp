/*
 * Builds one fixed snapshot in memory, with an owner, a headline, four metrics and twelve feed
 * entries, and hands out the same instance to each caller.
 */
#include "model/DemoData.h"

using namespace Qt::StringLiterals;

namespace {

// Three entries per section, numbered like copies of one record: "X", "X (2)", "X (3)".
void addEntries(QList<FeedItem> &items, const QString &idPrefix, const QString &section, const QString &title,
                const QString &subtitle, const std::optional<QString> &meta, const std::optional<QString> &badge,
                bool firstUnread)
{
    // Ids count from 0 but titles from 1, so with the prefix "orders" the second pass gives id
    // "orders-1" and title "SO-1188 (2)". Later entries get unread set to false rather than left
    // absent.
    for (int i = 0; i < 3; ++i) {
        items.append(FeedItem{
            .id = idPrefix + u'-' + QString::number(i),
            .section = section,
            .title = i == 0 ? title : title + u" ("_s + QString::number(i + 1) + u')',
            .subtitle = subtitle,
            .meta = meta,
            .badge = badge,
            .unread = i == 0 && firstUnread,
        });
    }
}

AppSnapshot makeSnapshot()
{
    AppSnapshot snapshot;
    snapshot.ownerName = u"Kadrin"_s;
    snapshot.headline = u"Run operations end to end."_s;
    snapshot.metrics = {
        {u"m0"_s, u"Orders"_s, u"27"_s, u"open"_s},
        {u"m1"_s, u"Low stock"_s, u"5"_s, u"items"_s},
        {u"m2"_s, u"Revenue"_s, u"Rs 4.2L"_s, u"this month"_s},
        {u"m3"_s, u"Vendors"_s, u"31"_s, u"active"_s},
    };
    QList<FeedItem> items;
    // Only this call passes true, so "orders-0" is the single unread entry of the twelve.
    addEntries(items, u"orders"_s, u"Orders"_s, u"SO-1188"_s, u"Acme Corp \u00B7 Rs 84,000"_s, u"Open"_s, u"Open"_s,
               true);
    addEntries(items, u"inventory"_s, u"Inventory"_s, u"Steel bracket M8"_s, u"Stock 42 \u00B7 reorder 50"_s, u"Low"_s,
               u"Low"_s, false);
    addEntries(items, u"finance"_s, u"Finance"_s, u"Payment received"_s, u"Acme Corp \u00B7 Rs 1,20,000"_s, u"Jun 28"_s,
               u"Credit"_s, false);
    // The nullopt leaves the badge absent on all three vendor entries.
    addEntries(items, u"vendors"_s, u"Vendors"_s, u"Rididu Zizevozo"_s, u"On-time 96% \u00B7 14 POs"_s, u""_s,
               std::nullopt, false);
    snapshot.items = items;
    return snapshot;
}

} // namespace

const AppSnapshot &DemoData::snapshot()
{
    // Built on the first call, and only once even if several threads arrive together; the returned
    // reference stays valid until static objects are destroyed at exit.
    static const AppSnapshot snapshot = makeSnapshot();
    return snapshot;
}
