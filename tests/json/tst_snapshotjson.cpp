/*
 * Checks the conversion of snake-case keys, the reading of snapshots from JSON, their writing, and
 * the built-in demo and empty snapshots. Three of the tests draw their rows from the same
 * readerCases list: a case without a refusal message must read as its expected object, one with a
 * message must fail with it, and both kinds must behave alike when the document is made very
 * large. The writer is tested by reading its output back, so a fault in either direction shows up
 * there.
 */
#include "model/DemoData.h"
#include "json/SnakeCase.h"
#include "json/SnapshotJson.h"

#include "ReaderCases.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSnapshotJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyConversion_data();
    void keyConversion();
    void readsAcceptedDocuments_data();
    void readsAcceptedDocuments();
    void readsInPlaceAfterByteOrderMark();
    void rejectsBrokenDocuments_data();
    void rejectsBrokenDocuments();
    void readsLargeDocumentsAlike_data();
    void readsLargeDocumentsAlike();
    void writerRoundTrips();
    void demoDataIsExact();
};

void TestSnapshotJson::keyConversion_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("converted");

    QTest::newRow("snake case") << QByteArray("owner_name") << QByteArray("ownerName");
    QTest::newRow("already camel") << QByteArray("ownerName") << QByteArray("ownerName");
    QTest::newRow("capitals") << QByteArray("OWNER_NAME") << QByteArray("ownerName");
    QTest::newRow("three words") << QByteArray("app_store_url") << QByteArray("appStoreUrl");
    // Words are split at the underscores: app stays, STORE becomes Store and uRL becomes Url, so
    // capitals inside a later word do not survive.
    QTest::newRow("later words lower-cased") << QByteArray("app_STORE_uRL") << QByteArray("appStoreUrl");
    QTest::newRow("run of underscores") << QByteArray("owner__name") << QByteArray("ownerName");
    // Underscores at either end are set aside before the words are joined and put back afterwards,
    // so only those between words disappear.
    QTest::newRow("leading underscore kept") << QByteArray("_owner_name") << QByteArray("_ownerName");
    QTest::newRow("trailing underscores kept") << QByteArray("owner_name__") << QByteArray("ownerName__");
    // Without an underscore between words nothing is converted, not even the case of the first
    // letter; compare OWNER_NAME above, whose first word is lower-cased.
    QTest::newRow("single word unchanged") << QByteArray("Headline") << QByteArray("Headline");
    QTest::newRow("single word with underscores unchanged") << QByteArray("_id_") << QByteArray("_id_");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("only underscores") << QByteArray("___") << QByteArray("___");
    // A digit has no upper case, so the word 2 is joined as it stands, and Total after it still
    // gets its capital.
    QTest::newRow("digits") << QByteArray("line_2_total") << QByteArray("line2Total");
    // Case mapping must work on whole characters, not bytes: éTÉ_éTÉ becomes été followed by Été.
    QTest::newRow("non-ASCII letters") << QByteArray("\xC3\xA9T\xC3\x89_\xC3\xA9T\xC3\x89")
                                       << QByteArray("\xC3\xA9t\xC3\xA9\xC3\x89t\xC3\xA9");
}

void TestSnapshotJson::keyConversion()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, converted);
    QCOMPARE(QByteArray::fromStdString(PeerJson::convertFromSnakeCase(key.toStdString())), converted);
}

void TestSnapshotJson::readsAcceptedDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QJsonObject>("read");

    // A case whose refused member is empty is an accepted one; the other cases go to
    // rejectsBrokenDocuments_data.
    for (const ReaderCase &accepted : readerCases(u"snapshot"_s)) {
        if (!accepted.refused)
            QTest::newRow(qPrintable(accepted.name)) << accepted.bytes << accepted.expected.toObject();
    }
}

void TestSnapshotJson::readsAcceptedDocuments()
{
    // Compared as written back, where an absent optional field and an empty
    // or false one differ.
    QFETCH(QByteArray, json);
    QFETCH(QJsonObject, read);

    const auto result = SnapshotJson::read(json);
    // The conditional keeps error() from being called on a result that holds a value, as the
    // message argument may be evaluated on success too.
    QVERIFY2(result.hasValue(), qPrintable(result ? QString() : result.error().message()));
    // Comparing parsed objects leaves the order of keys and the spacing out of it; a key too many
    // or too few still fails.
    QCOMPARE(QJsonDocument::fromJson(SnapshotJson::write(result.value())).object(), read);
}

void TestSnapshotJson::readsInPlaceAfterByteOrderMark()
{
    // A byte order mark may lead the document, also one read in place.
    const QByteArray json = R"({"ownerName":"K","headline":"H","metrics":[],"items":[
        {"id":"a","section":"Orders","title":"1","subtitle":"s"}]})";
    QByteArray marked = "\xEF\xBB\xBF" + json;
    // Leaves at least 64 spare bytes behind the text. The plain document gets no such reserve, and
    // both must give equal snapshots.
    marked.reserve(marked.size() + 64);
    const auto a = SnapshotJson::read(json);
    const auto b = SnapshotJson::read(marked);
    QVERIFY2(b.hasValue(), qPrintable(b ? QString() : b.error().message()));
    QCOMPARE(b.value(), a.value());
}

void TestSnapshotJson::rejectsBrokenDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    for (const ReaderCase &refused : readerCases(u"snapshot"_s)) {
        if (refused.refused)
            QTest::newRow(qPrintable(refused.name)) << refused.bytes << *refused.refused;
    }
}

void TestSnapshotJson::rejectsBrokenDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    const auto result = SnapshotJson::read(json);
    QVERIFY(!result.hasValue());
    // Every string starts with the empty one, so without this check a row lacking its message
    // would pass on whatever error came up.
    QVERIFY2(!message.isEmpty(), "every row states its message");
    // Only the beginning has to match, so a row may leave out detail that follows in the actual
    // message.
    QVERIFY2(result.error().message().startsWith(message), qPrintable(result.error().message()));
}

void TestSnapshotJson::readsLargeDocumentsAlike_data()
{
    QTest::addColumn<QByteArray>("json");

    for (const ReaderCase &readerCase : readerCases(u"snapshot"_s))
        QTest::newRow(qPrintable(readerCase.name)) << readerCase.bytes;
}

void TestSnapshotJson::readsLargeDocumentsAlike()
{
    // A document of megabytes is parsed into blocks made ready beforehand;
    // what it reads as, or the error it meets, must not change with that.
    QFETCH(QByteArray, json);
    // Adds 2,097,152 spaces. JSON ignores white space after the document, so the size changes and
    // the content does not.
    const QByteArray large = json + QByteArray(2 << 20, ' ');

    const auto small = SnapshotJson::read(json);
    const auto read = SnapshotJson::read(large);
    // Comes first so that the branch chosen by small holds for both results.
    QCOMPARE(read.hasValue(), small.hasValue());
    if (small)
        QCOMPARE(read.value(), small.value());
    else
        QCOMPARE(read.error().message(), small.error().message());
}

void TestSnapshotJson::writerRoundTrips()
{
    AppSnapshot snapshot = DemoData::snapshot();
    QList<FeedItem> items(snapshot.items.begin(), snapshot.items.end());
    // The texts need escaping for quote, backslash, tab, line feed and a control character. Meta
    // is absent while badge is present but empty, and the two must still differ after the round
    // trip.
    items.append(FeedItem{u"x"_s, u"Nowhere"_s, u"quote \" slash \\ tab \t nl \n"_s, u"\u0001ctl"_s, std::nullopt,
                          u""_s, std::nullopt});
    snapshot.items = items;
    snapshot.metrics.append(Metric{u"m9"_s, u"No detail"_s, u"0"_s, std::nullopt});

    const QByteArray json = SnapshotJson::write(snapshot);
    const auto back = SnapshotJson::read(json);
    QVERIFY2(back.hasValue(), qPrintable(back ? QString() : back.error().message()));
    QCOMPARE(back.value(), snapshot);

    // Absent optional fields are left out, not written as null.
    QVERIFY(!json.contains("null"));
    // Compared byte for byte, which also fixes the compact form and the key order id, label,
    // value.
    QCOMPARE(SnapshotJson::write(snapshot.metrics.last()),
             QByteArray(R"({"id":"m9","label":"No detail","value":"0"})"));
}

void TestSnapshotJson::demoDataIsExact()
{
    const AppSnapshot &demo = DemoData::snapshot();
    QCOMPARE(demo.ownerName, u"Kadrin"_s);
    QCOMPARE(demo.headline, AppSnapshot::empty().headline);
    QCOMPARE(demo.metrics.size(), 4);
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into more macro arguments.
    QCOMPARE(demo.metrics[2], (Metric{u"m2"_s, u"Revenue"_s, u"Rs 4.2L"_s, u"this month"_s}));
    QCOMPARE(demo.items.size(), 12);
    QCOMPARE(demo.items[0],
             (FeedItem{u"orders-0"_s, u"Orders"_s, u"SO-1188"_s, u"Acme Corp \u00B7 Rs 84,000"_s, u"Open"_s, u"Open"_s,
                       true}));
    QCOMPARE(demo.items[7],
             (FeedItem{u"finance-1"_s, u"Finance"_s, u"Payment received (2)"_s, u"Acme Corp \u00B7 Rs 1,20,000"_s,
                       u"Jun 28"_s, u"Credit"_s, false}));
    // The last of the twelve entries has an empty meta but no badge at all, so equality here tells
    // the two apart.
    QCOMPARE(demo.items[11],
             (FeedItem{u"vendors-2"_s, u"Vendors"_s, u"Rididu Zizevozo (3)"_s, u"On-time 96% \u00B7 14 POs"_s, u""_s,
                       std::nullopt, false}));

    const AppSnapshot &empty = AppSnapshot::empty();
    QCOMPARE(empty.ownerName, QString());
    // The empty snapshot still carries a headline, the same one the demo data was compared with
    // above.
    QCOMPARE(empty.headline, u"Run operations end to end."_s);
    QVERIFY(empty.metrics.isEmpty() && empty.items.isEmpty());
}

QTEST_GUILESS_MAIN(TestSnapshotJson)
#include "tst_snapshotjson.moc"
