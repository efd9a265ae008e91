/*
 * Checks the JSON form of a snapshot in both directions, along with the conversion of snake-case
 * keys that lets one reader accept both spellings. Fixtures are built from a valid document in
 * which a row replaces just the part it tests, so a failure points to that part. Reading gives
 * either a snapshot or an error whose message names the place and what was found there. The writer
 * is checked by reading its output back, and the built-in demo and empty snapshots are compared
 * with fixed values.
 */
#include "model/DemoData.h"
#include "model/SnakeCase.h"
#include "model/SnapshotJson.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A valid snapshot with one metric and one item; `item` and `metric` replace
// the bodies of the two records so each row changes only what it tests.
QByteArray document(const QByteArray &item = R"("id":"i1","section":"Orders","title":"SO-1","subtitle":"Acme")",
                    const QByteArray &metric = R"("id":"m1","label":"Orders","value":"27")",
                    const QByteArray &top = R"("ownerName":"Kadrin","headline":"Hi")")
{
    // The record bodies come without their braces, which are added here, so a caller can extend an
    // item by appending text that starts with a comma. Both lists hold exactly one record, which
    // is why the messages expected below speak of metrics[0] and items[0].
    return "{" + top + R"(,"metrics":[{)" + metric + R"(}],"items":[{)" + item + "}]}";
}

} // namespace

class TestSnapshotJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot once for each row filled in by the slot of the same name with _data at
    // its end, so the names of such pairs must change together.
    void keyConversion_data();
    void keyConversion();
    void readsValidDocuments();
    void optionalFields_data();
    void optionalFields();
    void rejectsBrokenDocuments_data();
    void rejectsBrokenDocuments();
    void validatesIgnoredValues();
    void writerRoundTrips();
    void demoDataIsExact();
};

void TestSnapshotJson::keyConversion_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("converted");

    QTest::newRow("snake case") << QByteArray("owner_name") << QByteArray("ownerName");
    QTest::newRow("already camel") << QByteArray("ownerName") << QByteArray("ownerName");
    // Capitals are lowered here because the key has two words; a key of one word, such as
    // "Headline" below, keeps its capital.
    QTest::newRow("capitals") << QByteArray("OWNER_NAME") << QByteArray("ownerName");
    QTest::newRow("three words") << QByteArray("app_store_url") << QByteArray("appStoreUrl");
    QTest::newRow("later words lower-cased") << QByteArray("app_STORE_uRL") << QByteArray("appStoreUrl");
    QTest::newRow("run of underscores") << QByteArray("owner__name") << QByteArray("ownerName");
    QTest::newRow("leading underscore kept") << QByteArray("_owner_name") << QByteArray("_ownerName");
    QTest::newRow("trailing underscores kept") << QByteArray("owner_name__") << QByteArray("ownerName__");
    QTest::newRow("single word unchanged") << QByteArray("Headline") << QByteArray("Headline");
    // Underscores at either end are not separators, so a single word remains and the key comes
    // back as it was.
    QTest::newRow("single word with underscores unchanged") << QByteArray("_id_") << QByteArray("_id_");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    // With no word between the underscores there is nothing to join, and the key must survive
    // whole.
    QTest::newRow("only underscores") << QByteArray("___") << QByteArray("___");
    // A digit has no capital form, so the second word is taken over as it is and only "total"
    // gains a capital.
    QTest::newRow("digits") << QByteArray("line_2_total") << QByteArray("line2Total");
    // Case must change by letter and not by byte: the first word becomes all lower case and the
    // second gets a capital first letter, though both start with a letter of two bytes.
    QTest::newRow("non-ASCII letters") << QByteArray("\xC3\xA9T\xC3\x89_\xC3\xA9T\xC3\x89")
                                       << QByteArray("\xC3\xA9t\xC3\xA9\xC3\x89t\xC3\xA9");
}

void TestSnapshotJson::keyConversion()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, converted);
    QCOMPARE(QByteArray::fromStdString(PeerJson::convertFromSnakeCase(key.toStdString())), converted);
}

void TestSnapshotJson::readsValidDocuments()
{
    // Snake-case and camel-case keys read the same; extra keys are ignored;
    // order of lists is kept; duplicate ids are not a problem.
    const QByteArray camel = R"({"ownerName":"K","headline":"H","metrics":[],"items":[
        {"id":"a","section":"Orders","title":"1","subtitle":"s"},
        {"id":"a","section":"orders","title":"2","subtitle":"s","color":"red"}]})";
    // The unknown key holds an object with a list inside, so skipping it means passing over a
    // nested value as a whole.
    const QByteArray snake = R"({"owner_name":"K","headline":"H","metrics":[],"extra":{"x":[1,2]},"items":[
        {"id":"a","section":"Orders","title":"1","subtitle":"s"},
        {"id":"a","section":"orders","title":"2","subtitle":"s","color":"red"}]})";

    const auto a = SnapshotJson::read(camel);
    const auto b = SnapshotJson::read(snake);
    // The message may be worked out even when the check passes, so error() is asked for only when
    // there is no value.
    QVERIFY2(a.hasValue(), qPrintable(a ? QString() : a.error().message()));
    QVERIFY2(b.hasValue(), qPrintable(b ? QString() : b.error().message()));
    QCOMPARE(a.value(), b.value());
    QCOMPARE(a.value().ownerName, u"K"_s);
    QCOMPARE(a.value().items.size(), 2);
    QCOMPARE(a.value().items[1].title, u"2"_s);
    // "orders" names no section, yet the reader keeps it as text; deciding what belongs to a
    // section is not its task.
    QCOMPARE(a.value().items[1].section, u"orders"_s);

    // A byte order mark may lead the document, also one read in place.
    QByteArray marked = "\xEF\xBB\xBF" + camel;
    // Adds spare room behind the text without changing its size, so the mark is also tried on a
    // buffer with capacity beyond its end.
    marked.reserve(marked.size() + 64);
    const auto c = SnapshotJson::read(marked);
    QVERIFY2(c.hasValue(), qPrintable(c ? QString() : c.error().message()));
    QCOMPARE(c.value(), a.value());

    // Text is stored exactly as received, escapes decoded.
    const auto text = SnapshotJson::read(
        document(R"("id":" x ","section":"Orders","title":"A\u00b7B \"q\"","subtitle":"\u20b9 5")"));
    QVERIFY(text.hasValue());
    QCOMPARE(text.value().items[0].id, u" x "_s);
    QCOMPARE(text.value().items[0].title, u"A\u00B7B \"q\""_s);
    QCOMPARE(text.value().items[0].subtitle, u"\u20B9 5"_s);
}

void TestSnapshotJson::optionalFields_data()
{
    // This text is appended to a complete item, so each non-empty value has to begin with a comma.
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<std::optional<QString>>("meta");
    QTest::addColumn<std::optional<QString>>("badge");
    QTest::addColumn<std::optional<bool>>("unread");

    // A row's values must have exactly the type of their column, which a bare std::nullopt would
    // not.
    const std::optional<QString> none;
    QTest::newRow("all missing") << QByteArray() << none << none << std::optional<bool>();
    // For an optional field, null reads the same as a missing key; for a required one it is an
    // error with a message of its own, as the broken documents show.
    QTest::newRow("all null") << QByteArray(R"(,"meta":null,"badge":null,"unread":null)") << none << none
                              << std::optional<bool>();
    QTest::newRow("empty meta is present")
        << QByteArray(R"(,"meta":"")") << std::optional(u""_s) << none << std::optional<bool>();
    QTest::newRow("all present") << QByteArray(R"(,"meta":"Open","badge":"New","unread":true)")
                                 << std::optional(u"Open"_s) << std::optional(u"New"_s) << std::optional(true);
    QTest::newRow("unread false") << QByteArray(R"(,"unread":false)") << none << none << std::optional(false);
}

void TestSnapshotJson::optionalFields()
{
    QFETCH(QByteArray, extra);
    QFETCH(std::optional<QString>, meta);
    QFETCH(std::optional<QString>, badge);
    QFETCH(std::optional<bool>, unread);

    const auto result = SnapshotJson::read(
        document(R"("id":"i","section":"Orders","title":"t","subtitle":"s")" + extra));
    QVERIFY2(result.hasValue(), qPrintable(result ? QString() : result.error().message()));
    const FeedItem &item = result.value().items.first();
    QCOMPARE(item.meta, meta);
    QCOMPARE(item.badge, badge);
    QCOMPARE(item.unread, unread);
    // An absent flag counts as read here, although the field itself still tells absent from false.
    QCOMPARE(item.isUnread(), unread.value_or(false));
}

void TestSnapshotJson::rejectsBrokenDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    // Holds only the start of the expected message, so details may follow it without breaking a
    // row.
    QTest::addColumn<QString>("message");

    const QByteArray item = R"("id":"i","section":"Orders","title":"t","subtitle":"s")";
    QTest::newRow("empty") << QByteArray("") << u"the document is empty"_s;
    QTest::newRow("not JSON") << QByteArray("<html>portal</html>") << u"the document is not valid JSON"_s;
    QTest::newRow("trailing garbage") << document() + "x" << u"the document is not valid JSON"_s;
    // Forty bytes end just inside the key "metrics", after the owner and headline have been read
    // in full, so a complete beginning is not enough.
    QTest::newRow("cut short") << document().left(40) << u"the document is not valid JSON"_s;
    const QByteArray bom = "\xEF\xBB\xBF";
    // Once the mark is taken off, only white space is left, which counts as empty and not as
    // broken JSON.
    QTest::newRow("byte order mark alone") << bom + " \n" << u"the document is empty"_s;
    // The opening brace is cut from the document and put back before the mark, so the mark stands
    // between the brace and the first key.
    QTest::newRow("byte order mark inside") << "{" + bom + document().mid(1) << u"the document is not valid JSON"_s;
    QTest::newRow("byte order mark at the end") << document() + bom << u"the document is not valid JSON"_s;
    // Just one mark is taken off the front; the second is then a stray character before the JSON.
    QTest::newRow("two byte order marks") << bom + bom + document() << u"the document is not valid JSON"_s;
    QTest::newRow("byte order mark after white space") << " " + bom + document() << u"the document is not valid JSON"_s;
    // Neither byte can occur in UTF-8, and the fault is reported as one of encoding, not of JSON
    // syntax.
    QTest::newRow("invalid UTF-8") << document(R"("id":"i","section":"Orders","title":")" + QByteArray("\xff\xfe")
                                               + R"(","subtitle":"s")")
                                   << u"the document is not valid UTF-8 text"_s;
    QTest::newRow("top level array") << QByteArray("[]") << u"expected an object at the top level, found a list"_s;
    QTest::newRow("top level string") << QByteArray(R"("x")")
                                      << u"expected an object at the top level, found the text \"x\""_s;
    // The third argument replaces the top-level fields; the metric is passed only to reach it and
    // is valid, so the missing owner is the one fault.
    QTest::newRow("owner missing") << document(item, R"("id":"m","label":"l","value":"v")", R"("headline":"h")")
                                   << u"the required key \"ownerName\" is missing"_s;
    QTest::newRow("owner null") << document(item, R"("id":"m","label":"l","value":"v")",
                                            R"("ownerName":null,"headline":"h")")
                                << u"the required key \"ownerName\" is null"_s;
    // Without an underscore the key is not converted, and names are then compared with their case.
    QTest::newRow("owner in lower case") << document(item, R"("id":"m","label":"l","value":"v")",
                                                     R"("ownername":"K","headline":"h")")
                                         << u"the required key \"ownerName\" is missing"_s;
    // The key converts to "_ownerName", since a leading underscore is kept, and so does not match.
    QTest::newRow("leading underscore") << document(item, R"("id":"m","label":"l","value":"v")",
                                                    R"("_owner_name":"K","headline":"h")")
                                        << u"the required key \"ownerName\" is missing"_s;
    // A missing key is reported at its record, as "metrics[0]", while a value of the wrong kind is
    // reported at the field, as "metrics[0].value".
    QTest::newRow("metric label missing")
        << document(item, R"("id":"m","value":"v")") << u"metrics[0]: the required key \"label\" is missing"_s;
    // Numbers are not turned into text, so 27 is refused where "27" would be accepted.
    QTest::newRow("metric value a number") << document(item, R"("id":"m","label":"l","value":27)")
                                           << u"metrics[0].value: expected text, found the number 27"_s;
    // Optional means that the key may be missing or null; a value of another kind is still an
    // error.
    QTest::newRow("detail of wrong kind") << document(item, R"("id":"m","label":"l","value":"v","detail":false)")
                                          << u"metrics[0].detail: expected text, found false"_s;
    // Only true and false will do: neither the number 1 nor the text "true" in the next row is
    // converted.
    QTest::newRow("unread a number") << document(item + R"(,"unread":1)")
                                     << u"items[0].unread: expected true or false, found the number 1"_s;
    QTest::newRow("unread a string") << document(item + R"(,"unread":"true")")
                                     << u"items[0].unread: expected true or false, found the text \"true\""_s;
    QTest::newRow("badge a list") << document(item + R"(,"badge":[])")
                                  << u"items[0].badge: expected text, found a list"_s;
    QTest::newRow("items not a list") << QByteArray(R"({"ownerName":"K","headline":"h","metrics":[],"items":{}})")
                                      << u"items: expected a list, found an object"_s;
    // The first item is complete, so the reader gets past it and the message must name index 1.
    QTest::newRow("item not an object") << QByteArray(R"({"ownerName":"K","headline":"h","metrics":[],"items":[)"
                                                      + QByteArray("{") + item + "},3]}")
                                        << u"items[1]: expected an object, found the number 3"_s;
    // Declaration order: the metrics fail first although items are broken too.
    QTest::newRow("first failure wins") << document(R"("id":1)", R"("id":2)")
                                        << u"metrics[0].id: expected text, found the number 2"_s;
}

void TestSnapshotJson::rejectsBrokenDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    const auto result = SnapshotJson::read(json);
    QVERIFY(!result.hasValue());
    // Any text starts with an empty one, so a row that forgot its message would pass the next
    // check without testing anything.
    QVERIFY2(!message.isEmpty(), "every row states its message");
    QVERIFY2(result.error().message().startsWith(message), qPrintable(result.error().message()));
}

// The literal "tru" is cut short and stands under "color", which no field reads; a reader that
// skipped such values unparsed would accept the document.
void TestSnapshotJson::validatesIgnoredValues()
{
    // Values under keys nobody reads are still checked: the document as a whole must be JSON.
    QVERIFY(!SnapshotJson::read(document(R"("id":"i","section":"Orders","title":"t","subtitle":"s","color":tru)")));
}

void TestSnapshotJson::writerRoundTrips()
{
    AppSnapshot snapshot = DemoData::snapshot();
    QList<FeedItem> items(snapshot.items.begin(), snapshot.items.end());
    // This item gathers the hard cases for the writer: characters that JSON requires to be
    // escaped, a section name that is unknown, and an absent meta beside an empty badge, which
    // must not come back alike.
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
    // A single metric can be written on its own too: the keys keep this order, with no white space
    // between them and no trace of the absent detail.
    QCOMPARE(SnapshotJson::write(snapshot.metrics.last()),
             QByteArray(R"({"id":"m9","label":"No detail","value":"0"})"));
}

void TestSnapshotJson::demoDataIsExact()
{
    const AppSnapshot &demo = DemoData::snapshot();
    QCOMPARE(demo.ownerName, u"Kadrin"_s);
    QCOMPARE(demo.headline, AppSnapshot::empty().headline);
    QCOMPARE(demo.metrics.size(), 4);
    QCOMPARE(demo.metrics[2], (Metric{u"m2"_s, u"Revenue"_s, u"Rs 4.2L"_s, u"this month"_s}));
    QCOMPARE(demo.items.size(), 12);
    QCOMPARE(demo.items[0],
             (FeedItem{u"orders-0"_s, u"Orders"_s, u"SO-1188"_s, u"Acme Corp \u00B7 Rs 84,000"_s, u"Open"_s, u"Open"_s,
                       true}));
    // The index fits three entries for each section in section order: 2 × 3 + 1 = 7 is the second
    // Finance entry.
    QCOMPARE(demo.items[7],
             (FeedItem{u"finance-1"_s, u"Finance"_s, u"Payment received (2)"_s, u"Acme Corp \u00B7 Rs 1,20,000"_s,
                       u"Jun 28"_s, u"Credit"_s, false}));
    // The meta is an empty text and the badge is absent; the two compare as different, so neither
    // may be swapped for the other.
    QCOMPARE(demo.items[11],
             (FeedItem{u"vendors-2"_s, u"Vendors"_s, u"Rididu Zizevozo (3)"_s, u"On-time 96% \u00B7 14 POs"_s, u""_s,
                       std::nullopt, false}));

    const AppSnapshot &empty = AppSnapshot::empty();
    // Qt treats a null and an empty QString as equal, so this accepts either. The empty snapshot
    // is not blank throughout, as it still carries a headline.
    QCOMPARE(empty.ownerName, QString());
    QCOMPARE(empty.headline, u"Run operations end to end."_s);
    QVERIFY(empty.metrics.isEmpty() && empty.items.isEmpty());
}

QTEST_GUILESS_MAIN(TestSnapshotJson)
#include "tst_snapshotjson.moc"
