/*
 * Checks how feed entries are sorted into the app's sections by the name each entry carries. Small
 * feeds are built by hand, asked for one section's entries or positions, and reduced to ids so
 * that a single comparison covers both the choice and the order. The demo and empty snapshots then
 * go through the same calls.
 */
#include "model/AppSection.h"
#include "model/DemoData.h"

#include "TestEntries.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList ids(const QList<FeedItem> &items)
{
    QStringList result;
    for (const FeedItem &item : items)
        result.append(item.id);
    return result;
}

} // namespace

class TestSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesInOrder();
    void fromRawValue_data();
    void fromRawValue();
    void filtersByExactName();
    void demoAndEmpty();
};

// What a backend sees: an entry sent under each section's name lands in that
// section's list alone, and the lists come in the order the screens show
// them. Each section has a word for one entry and an icon of its own.
void TestSections::casesInOrder()
{
    // The entries stand in the reverse of the expected order, so the listed order can come only
    // from allCases(), not from the feed.
    AppSnapshot snapshot;
    snapshot.items = {feedItem(u"v"_s, u"Vendors"_s), feedItem(u"f"_s, u"Finance"_s), feedItem(u"i"_s, u"Inventory"_s),
                      feedItem(u"o"_s, u"Orders"_s)};
    QStringList listed;
    // Sets drop duplicates, so a size of four proves that no two sections share a noun, and
    // likewise for the icons.
    QSet<QString> nouns;
    QSet<QString> icons;
    for (AppSection section : AppSection::allCases()) {
        listed += ids(section.items(snapshot));
        nouns.insert(section.singularNoun());
        icons.insert(section.iconName());
    }
    QCOMPARE(listed, (QStringList{u"o"_s, u"i"_s, u"f"_s, u"v"_s}));
    QCOMPARE(nouns.size(), 4);
    QVERIFY(!nouns.contains(QString()));
    QCOMPARE(icons.size(), 4);
    QVERIFY(!icons.contains(QString()));
}

void TestSections::fromRawValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << u"Finance"_s << true;
    QTest::newRow("lower case") << u"finance"_s << false;
    QTest::newRow("trailing blank") << u"Finance "_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSections::fromRawValue()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const auto section = AppSection::fromRawValue(name);
    QCOMPARE(section.has_value(), found);
    // The value is read only when a section was expected, as an empty optional holds none to
    // compare.
    if (found)
        QCOMPARE(section->value(), AppSection::finance);
}

void TestSections::filtersByExactName()
{
    AppSnapshot snapshot;
    // "orders" at position 2 and "Orders " at position 4 are near misses that belong to no
    // section, which leaves 0, 3 and 5 for Orders.
    snapshot.items = {feedItem(u"o1"_s, u"Orders"_s), feedItem(u"f1"_s, u"Finance"_s), feedItem(u"x"_s, u"orders"_s),
                      feedItem(u"o2"_s, u"Orders"_s), feedItem(u"y"_s, u"Orders "_s),  feedItem(u"o3"_s, u"Orders"_s),
                      feedItem(u"f2"_s, u"Finance"_s)};
    const AppSection orders(AppSection::orders);
    QCOMPARE(ids(orders.items(snapshot)), (QStringList{u"o1"_s, u"o2"_s, u"o3"_s}));
    // The second argument is an upper limit: the first two matches in feed order come back and the
    // third is left out.
    QCOMPARE(ids(orders.items(snapshot, 2)), (QStringList{u"o1"_s, u"o2"_s}));
    QCOMPARE(orders.positions(snapshot), (QList<qsizetype>{0, 3, 5}));
    QCOMPARE(ids(AppSection(AppSection::finance).items(snapshot)), (QStringList{u"f1"_s, u"f2"_s}));
    QVERIFY(AppSection(AppSection::vendors).items(snapshot).isEmpty());
    QCOMPARE(snapshot.items.size(), 7); // the snapshot itself is untouched
}

void TestSections::demoAndEmpty()
{
    for (AppSection section : AppSection::allCases()) {
        QCOMPARE(section.items(DemoData::snapshot()).size(), 3);
        QVERIFY(section.items(AppSnapshot::empty()).isEmpty());
    }
    QCOMPARE(ids(AppSection(AppSection::orders).items(DemoData::snapshot())),
             (QStringList{u"orders-0"_s, u"orders-1"_s, u"orders-2"_s}));
}

QTEST_GUILESS_MAIN(TestSections)
#include "tst_sections.moc"
