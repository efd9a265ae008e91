/*
 * Runs the one-pass snapshot reader and the full reader over the same JSON bytes and requires that
 * they never contradict each other. Tables of documents feed three kinds of check: shapes the
 * one-pass reader has to answer, shapes it has to decline, and documents on which the scanner's
 * explaining pass must side with simdjson's parser. A last group reads small documents with the
 * second thread starting at each byte in turn and compares the result with reading on one thread.
 * The free helpers record a failure without ending the test, so callers that go on afterwards ask
 * QTest::currentTestFailed().
 */
#include "model/DemoData.h"
#include "json/JsonScanner.h"
#include "json/OnePassReader.h"
#include "json/SnapshotJson.h"

#include "../fuzz/JsonOracle.h"
#include "ReaderCases.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The one-pass reader may decline any document, but where it answers it must
// answer exactly as the full reader does.
class TestOnePassReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its rows by name, the same name with _data added, so the two have
    // to be renamed together.
    void agreesOnEveryReaderCase_data();
    void agreesOnEveryReaderCase();
    void readsTheUsualShape_data();
    void readsTheUsualShape();
    void declinesWhatItIsNotSureOf_data();
    void declinesWhatItIsNotSureOf();
    void explainsWhatTheParserRefuses_data();
    void explainsWhatTheParserRefuses();
    void readsManyEntries();
    void agreesWhereverTheSecondThreadStarts_data();
    void agreesWhereverTheSecondThreadStarts();
};

namespace {

// Whether the one-pass reader answered; fails the test where its answer is
// not the full reader's.
bool answersAsTheFullReader(const QByteArray &json)
{
    // The result says only whether the one-pass reader answered. A wrong answer still returns true
    // and shows up as a recorded failure, so a caller must not take true for agreement.
    const std::optional<AppSnapshot> onePass = OnePassReader::readSnapshot(json);
    const auto full = SnapshotJson::readWithTree(json);
    if (!onePass)
        return false;
    if (!full) {
        // qFail records the failure but does not leave the function, hence the explicit return
        // after it. Going on would ask for the value of a result that holds an error.
        QTest::qFail(qPrintable(u"answered for a document the full reader refuses: "_s + full.error().message()),
                     __FILE__, __LINE__);
        return true;
    }
    if (!(*onePass == full.value()))
        QTest::qFail("answered with another snapshot than the full reader", __FILE__, __LINE__);
    return true;
}

// Fails the test where two answers differ, in their entries or in where
// each section's entries stand.
void compareAnswers(const std::optional<AppSnapshot> &actual, const std::optional<AppSnapshot> &expected,
                    const char *file, int line)
{
    // Presence is compared first, since the checks below dereference both answers. Two declined
    // documents count as agreement, and the first difference ends the comparison so that one cause
    // gives one message.
    if (actual.has_value() != expected.has_value()) {
        QTest::qFail(actual ? "answered where it declines alone" : "declined where it answers alone", file, line);
        return;
    }
    if (!actual)
        return;
    if (!(*actual == *expected)) {
        QTest::qFail("answered with another snapshot", file, line);
        return;
    }
    // Positions are compared apart from the snapshots, so entries filed under the wrong section
    // are reported even where the snapshots compare equal.
    for (AppSection section : AppSection::allCases()) {
        if (section.positions(*actual) != section.positions(*expected)) {
            QTest::qFail(qPrintable(u"placed another section's entries: "_s + section.rawValue()), file, line);
            return;
        }
    }
}

// The item is pasted in as it stands, without a check, so callers can pass broken JSON on purpose:
// plainItem with a comma after it gives a list that ends in ",]".
QByteArray snapshotWithItem(const QByteArray &item)
{
    return R"({"ownerName":"K","headline":"H","metrics":[],"items":[)" + item + "]}";
}

// The smallest entry used here: the four texts and none of the optional keys meta, badge and
// unread.
constexpr char plainItem[] = R"({"id":"a","section":"Orders","title":"T","subtitle":"S"})";

} // namespace

void TestOnePassReader::agreesOnEveryReaderCase_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");

    // A case counts as accepted when it carries no refusal, so new cases in the shared list are
    // picked up here without further work.
    for (const ReaderCase &readerCase : readerCases(u"snapshot"_s))
        QTest::newRow(qPrintable(readerCase.name)) << readerCase.bytes << !readerCase.refused.has_value();
}

void TestOnePassReader::agreesOnEveryReaderCase()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);

    const bool answered = answersAsTheFullReader(json);
    // Without this return a wrong answer could be reported twice, once by the helper and once by
    // the comparison below.
    if (QTest::currentTestFailed())
        return;
    // Every accepted case is of a shape the one-pass reader takes; a refused
    // one is always left to the full reader for its message.
    QCOMPARE(answered, accepted);
}

void TestOnePassReader::readsTheUsualShape_data()
{
    QTest::addColumn<QByteArray>("json");

    // The two escapes d83d and de00 are a surrogate pair for one character: 0x10000 + 0x3d * 0x400
    // + 0x200 = 0x1f600. The row also mixes upper and lower case hex digits and puts a NUL inside
    // a text.
    QTest::newRow("escapes in texts") << snapshotWithItem(
        R"({"id":"a\"b\\c\/d","section":"Orders","title":"\b\f\n\r\t","subtitle":"\u00e9\u00C9\u0000\u20ac",)"
        R"("meta":"\ud83d\ude00 smile","badge":"x\u0041y"})");
    QTest::newRow("escape at the end of a text")
        << snapshotWithItem(R"({"id":"a","section":"Orders","title":"T\n","subtitle":"\""})");
    // The id has its escape after 20 plain bytes, the title after exactly 16, so one falls inside
    // the second block of sixteen and the other on its first byte.
    QTest::newRow("long texts with escapes past 16 bytes") << snapshotWithItem(
        R"({"id":"0123456789abcdef0123\t456789","section":"Orders","title":"0123456789abcdef\"","subtitle":"S"})");
    QTest::newRow("unknown keys of every kind")
        << snapshotWithItem(R"({"n":-0.5e+10,"z":0,"i":123456789012345678,"o":{"a":[1,{"b":null}],"c":true},)"
                            R"("e":[],"f":{},"s":"\u00e9","id":"a","section":"Orders","title":"T","subtitle":"S"})");
    // The values are 2^63 - 1, 2^63, 2^64 - 1 and -2^63, then a number of 19 digits and one of 20
    // that still fits below 2^64. The rows just outside these limits are among the declined
    // documents.
    QTest::newRow("numbers at the edges of 64 bits")
        << snapshotWithItem(R"({"a":9223372036854775807,"b":9223372036854775808,"c":18446744073709551615,)"
                            R"("d":-9223372036854775808,"e":9999999999999999999,"f":10000000000000000000,)"
                            R"("id":"a","section":"Orders","title":"T","subtitle":"S"})");
    // The value of c has 200 digits before the point and an exponent of 99, so it is about 1e299
    // and still fits a double, whose largest value is about 1.8e308.
    QTest::newRow("doubles of many digits") << snapshotWithItem(
        R"({"a":3.14159265358979323846264338327950288,"b":0.)" + QByteArray(500, '7') + R"(,"c":)"
        + QByteArray(200, '9') + R"(.5e99,"d":-1E-99,"id":"a","section":"Orders","title":"T","subtitle":"S"})");
    QTest::newRow("snake case and unknown snake case") << snapshotWithItem(
        R"({"id":"a","section":"Orders","title":"T","sub_title":"x","subtitle":"S","created_at":"2026"})");
    QTest::newRow("snake case at the top")
        << QByteArray(R"({"owner_name":"K","head_line":1,"headline":"H","metrics":[],"items":[]})");
    // The earlier title is a number and the earlier unread a text, kinds that are declined when
    // they stand alone. A value's kind may therefore not decide the outcome before the record has
    // been read to its end.
    QTest::newRow("later key counts") << snapshotWithItem(
        R"({"id":"a","section":"Orders","title":5,"subtitle":"S","title":"T","unread":"no","unread":true})");
    QTest::newRow("nulls for optional keys")
        << snapshotWithItem(R"({"id":"a","section":"Orders","title":"T","subtitle":"S","meta":null,"badge":null,)"
                            R"("unread":null})");
    QTest::newRow("keys in another order") << QByteArray(
        R"({"items":[{"subtitle":"S","unread":false,"title":"T","section":"Vendors","id":"v"}],)"
        R"("metrics":[{"value":"1","detail":null,"label":"L","id":"m"}],"headline":"H","ownerName":"K"})");
    QTest::newRow("whitespace everywhere")
        << QByteArray(" \t\r\n{ \"ownerName\" : \"K\" ,\n\"headline\":\"H\",\"metrics\":[ ] ,\"items\" : [ "
                      "{ \"id\" : \"a\" , \"section\":\"Orders\",\"title\":\"T\",\"subtitle\":\"S\" } ] } \n");
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + snapshotWithItem(plainItem);
    // The same three bytes inside a text belong to its content; only at the very start of the
    // document are they a mark to skip.
    QTest::newRow("byte order mark in a text")
        << snapshotWithItem("{\"id\":\"a\",\"section\":\"Orders\",\"title\":\"\xEF\xBB\xBFT\",\"subtitle\":\"S\"}");
    QTest::newRow("section in no place") << snapshotWithItem(
        R"({"id":"a","section":"Payroll","title":"T","subtitle":"S"})");
    QTest::newRow("demo data") << SnapshotJson::write(DemoData::snapshot());
}

void TestOnePassReader::readsTheUsualShape()
{
    QFETCH(QByteArray, json);
    // The helper reports a wrong answer by itself; this check adds that declining is a failure
    // too.
    QVERIFY2(answersAsTheFullReader(json), "declined a document of the usual shape");
}

void TestOnePassReader::declinesWhatItIsNotSureOf_data()
{
    QTest::addColumn<QByteArray>("json");

    const QByteArray deep = QByteArray(70, '[') + QByteArray(70, ']');
    QTest::newRow("key with an escape") << snapshotWithItem(
        R"({"\u0069d":"a","section":"Orders","title":"T","subtitle":"S"})");
    // Puts the characters unquoted behind an unknown key of an otherwise good entry, so that
    // nothing but the value can be the reason for declining. It also serves for misspelt literals.
    const auto withNumber = [](const QByteArray &number) {
        return snapshotWithItem(R"({"n":)" + number + R"(,"id":"a","section":"Orders","title":"T","subtitle":"S"})");
    };
    // The first two the full reader takes, the others it refuses.
    QTest::newRow("exponent of three digits") << withNumber("1e308");
    // One digit more than the 200 that the row with doubles of many digits has before the point,
    // which the reader must answer.
    QTest::newRow("201 digits before the point") << withNumber(QByteArray(201, '9') + ".5");
    QTest::newRow("below -2^63") << withNumber("-9223372036854775809");
    QTest::newRow("above 2^64 - 1") << withNumber("18446744073709551616");
    QTest::newRow("21 digits") << withNumber("100000000000000000000");
    // About 1e1199, far beyond the largest double; the same 200 digits with an exponent of 99 are
    // answered.
    QTest::newRow("double past the largest") << withNumber(QByteArray(200, '9') + "e999");
    QTest::newRow("deep nesting") << snapshotWithItem(R"({"n":)" + deep
                                                      + R"(,"id":"a","section":"Orders","title":"T","subtitle":"S"})");
    // A repeated key inside an entry is read, the later one counting, but a repeated list at the
    // top is declined.
    QTest::newRow("items twice") << QByteArray(
        R"({"ownerName":"K","headline":"H","metrics":[],"items":[],"items":[]})");
    QTest::newRow("metrics twice") << QByteArray(
        R"({"ownerName":"K","headline":"H","metrics":[],"metrics":[],"items":[]})");
    // Broken documents: the full reader's message is the answer.
    QTest::newRow("invalid UTF-8 outside texts") << QByteArray("{\"ownerName\":\"K\",\xFF}");
    // The byte C3 opens a sequence of two bytes, and 28, an opening parenthesis, cannot continue
    // it.
    QTest::newRow("invalid UTF-8 in a text") << snapshotWithItem("{\"id\":\"\xC3\x28\"}");
    QTest::newRow("lone low surrogate") << snapshotWithItem(
        R"({"id":"\udc00","section":"Orders","title":"T","subtitle":"S"})");
    QTest::newRow("high surrogate without its pair")
        << snapshotWithItem(R"({"id":"\ud800x","section":"Orders","title":"T","subtitle":"S"})");
    QTest::newRow("bad hex") << snapshotWithItem(R"({"id":"\u00g0","section":"Orders","title":"T","subtitle":"S"})");
    QTest::newRow("bad escape") << snapshotWithItem(R"({"id":"\a","section":"Orders","title":"T","subtitle":"S"})");
    // An ordinary string literal, not a raw one: the compiler turns \t into a real tab byte, which
    // JSON forbids inside a text. In a raw literal it would be a valid escape.
    QTest::newRow("control character in a text")
        << snapshotWithItem("{\"id\":\"a\tb\",\"section\":\"Orders\",\"title\":\"T\",\"subtitle\":\"S\"}");
    QTest::newRow("unterminated text") << QByteArray(R"({"ownerName":"K)");
    QTest::newRow("trailing comma in a list") << snapshotWithItem(QByteArray(plainItem) + ",");
    QTest::newRow("trailing comma in a record")
        << snapshotWithItem(R"({"id":"a","section":"Orders","title":"T","subtitle":"S",})");
    QTest::newRow("trailing garbage") << snapshotWithItem(plainItem) + "x";
    QTest::newRow("second document") << snapshotWithItem(plainItem) + "{}";
    QTest::newRow("leading zero") << withNumber("01");
    QTest::newRow("bare minus") << withNumber("-");
    QTest::newRow("fraction without digits") << withNumber("1.");
    QTest::newRow("exponent without digits") << withNumber("1e+");
    QTest::newRow("misspelt literal") << withNumber("tru");
    QTest::newRow("literal run on") << snapshotWithItem(
        R"({"id":"a","section":"Orders","title":"T","subtitle":"S","unread":truex})");
    QTest::newRow("missing colon") << snapshotWithItem(R"({"id" "a","section":"Orders","title":"T","subtitle":"S"})");
    // Well-formed, but not a snapshot.
    QTest::newRow("required text missing") << snapshotWithItem(R"({"id":"a","section":"Orders","title":"T"})");
    QTest::newRow("required text null") << snapshotWithItem(
        R"({"id":"a","section":"Orders","title":"T","subtitle":null})");
    QTest::newRow("number for a text") << snapshotWithItem(R"({"id":1,"section":"Orders","title":"T","subtitle":"S"})");
    QTest::newRow("text for a flag") << snapshotWithItem(
        R"({"id":"a","section":"Orders","title":"T","subtitle":"S","unread":"yes"})");
    QTest::newRow("entry not a record") << snapshotWithItem("[]");
    QTest::newRow("items missing") << QByteArray(R"({"ownerName":"K","headline":"H","metrics":[]})");
    QTest::newRow("items null") << QByteArray(R"({"ownerName":"K","headline":"H","metrics":[],"items":null})");
    QTest::newRow("metric without a value")
        << QByteArray(R"({"ownerName":"K","headline":"H","metrics":[{"id":"m","label":"L"}],"items":[]})");
    QTest::newRow("top level a list") << QByteArray("[]");
    QTest::newRow("empty") << QByteArray("  ");
}

void TestOnePassReader::declinesWhatItIsNotSureOf()
{
    QFETCH(QByteArray, json);

    // An empty optional is all that is asked of the one-pass reader here; it gives no reason for
    // declining.
    QVERIFY(!OnePassReader::readSnapshot(json));
    // Then the full reader's answer is the answer, whichever it is.
    const auto read = SnapshotJson::read(json);
    const auto full = SnapshotJson::readWithTree(json);
    // Holds the public read to the full reader in both outcomes, so that a declined document
    // yields the same snapshot or the same message as if the one-pass reader had not been tried.
    QCOMPARE(read.hasValue(), full.hasValue());
    if (full)
        QCOMPARE(read.value(), full.value());
    else
        QCOMPARE(read.error().message(), full.error().message());
}

// The scanner's explaining pass, which the check tool words, holds to the
// full reader's parser: a violation exactly where the parser refuses.
void TestOnePassReader::explainsWhatTheParserRefuses_data()
{
    // Also adds the json column, so it has to come before the rows below. The borrowed rows
    // include well-formed documents that are no snapshot, such as one whose items are null, where
    // no violation may be found.
    declinesWhatItIsNotSureOf_data();
    QTest::newRow("the demo snapshot") << SnapshotJson::write(DemoData::snapshot());
    QTest::newRow("byte order mark first") << "\xEF\xBB\xBF" + snapshotWithItem(plainItem);
    QTest::newRow("every escape") << snapshotWithItem(
        R"({"id":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","section":"Orders","title":"T","subtitle":"S"})");
    // The last number is smaller than the smallest double, about 4.9e-324, yet its syntax is
    // sound.
    QTest::newRow("limits of 64 bits") << QByteArray("[-9223372036854775808,18446744073709551615,-0,0.5e-400]");
    // This row and the next stand on the two sides of the depth limit and follow the constant if
    // it changes.
    QTest::newRow("nested to the parser's limit")
        << QByteArray(JsonSyntax::maxDepth, '[') + QByteArray(JsonSyntax::maxDepth, ']');
    QTest::newRow("nested past it") << QByteArray(JsonSyntax::maxDepth + 1, '[')
            + QByteArray(JsonSyntax::maxDepth + 1, ']');
}

void TestOnePassReader::explainsWhatTheParserRefuses()
{
    QFETCH(QByteArray, json);

    const auto found = JsonSyntax::explain(std::string_view(json.constData(), size_t(json.size())));
    QCOMPARE(found.has_value(), !isValidJson(json));
    // An offset equal to the size is allowed, since a document that breaks off early may have its
    // fault at the end.
    if (found)
        QVERIFY(found->offset >= 0 && found->offset <= json.size());
}

void TestOnePassReader::readsManyEntries()
{
    // Enough entries for the feed's blocks to be mapped on their own, with
    // texts long enough to be scanned sixteen bytes at a time.
    AppSnapshot snapshot = DemoData::snapshot();
    QList<FeedItem> items;
    // The remainders mix sections and optional values: entry 7 is in Orders with "Open" and a true
    // flag, entry 8 in Orders without "Open" and with a false flag, entry 15 in Vendors with no
    // flag at all.
    for (int i = 0; i < 50'000; ++i) {
        const QString n = QString::number(i);
        items.append(FeedItem{u"id-"_s + n, i % 3 ? u"Orders"_s : u"Vendors"_s, u"A title that runs on a while "_s + n,
                              u"Acme \u00B7 Rs "_s + n, i % 2 ? std::optional(u"Open"_s) : std::nullopt, std::nullopt,
                              i % 5 ? std::optional(i % 7 == 0) : std::nullopt});
    }
    snapshot.items = items;
    const QByteArray json = SnapshotJson::write(snapshot);
    // Guards the test's own data: with fewer or shorter entries the document could fall below the
    // reader's size for two threads without anyone noticing.
    QVERIFY(json.size() >= OnePassReader::twoThreadsFrom);
    QVERIFY(answersAsTheFullReader(json));
    // Compares with the snapshot that was written, not with another reading of it, and covers the
    // section positions, which the helper above does not.
    compareAnswers(OnePassReader::readSnapshot(json), snapshot, __FILE__, __LINE__);
}

void TestOnePassReader::agreesWhereverTheSecondThreadStarts_data()
{
    QTest::addColumn<QByteArray>("json");

    // The rest goes in before the closing brace and has to bring its own leading comma. For
    // example, entry(0) is e0 in Vendors with the title T0.
    const auto entry = [](int i, const QByteArray &rest = {}) -> QByteArray {
        const QByteArray n = QByteArray::number(i);
        return R"({"id":"e)" + n + R"(","section":")" + (i % 3 ? "Orders" : "Vendors") + R"(","title":"T)" + n
            + R"(","subtitle":"S")" + rest + "}";
    };
    // Odd entries get two optional keys, so neighbours differ in length. Numbering starts at 0 in
    // each call, so rows that join two calls contain the same ids twice.
    const auto entries = [&](int count, const QByteArray &separator = ",") -> QByteArray {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += (i ? separator : QByteArray()) + entry(i, i % 2 ? R"(,"unread":true,"meta":"M")" : "");
        return list;
    };
    // Ends in a comma, so what follows must begin with a key.
    const QByteArray head = R"({"ownerName":"K","headline":"H","metrics":[{"id":"m","label":"L","value":"1"}],)";

    QTest::newRow("plain entries") << head + R"("items":[)" + entries(8) + "]}";
    QTest::newRow("space between entries") << head + R"("items":[ )" + entries(6, " ,\n ") + " ]}";
    // The texts contain the very characters that stand between two entries, so a thread that
    // starts inside one could take them for a boundary.
    QTest::newRow("texts that end like an entry") << head + R"("items":[)" + entries(3)
            + R"(,{"id":"x},{","section":"Orders","title":"},{","subtitle":"} ,{"},)" + entries(3) + "]}";
    // Entries 90 and 91 look like feed entries but lie in a list under an unknown key, and must
    // not end up in the feed.
    QTest::newRow("entries nested in unknown keys") << head + R"("items":[)" + entries(3)
            + R"(,{"id":"n","section":"Orders","title":"T","subtitle":"S",)" + R"("more":[{"a":1},)" + entry(90) + ","
            + entry(91) + "]}," + entries(3) + "]}";
    // The second metric has every key an entry needs, so a thread that starts in the metrics meets
    // something that reads like an entry outside the items.
    QTest::newRow("entry-shaped metrics after the entries") << R"({"ownerName":"K","headline":"H","items":[)"
            + entries(4) + R"(],"metrics":[{"id":"m","label":"L",)"
            + R"("value":"1"},{"id":"id","section":"Orders","label":"L","value":"2","title":"T","subtitle":"S"}]})";
    // The escape spells "id", and a key with an escape is declined. The refusal must hold even
    // when only the second thread comes across it.
    QTest::newRow("a key with escapes late") << head + R"("items":[)" + entries(5) + ","
            + R"({"i\u0064":"x","section":"Orders","title":"T","subtitle":"S"}]})";
    QTest::newRow("a broken entry late") << head + R"("items":[)" + entries(5) + R"(,{"id":"x","section":1}]})";
    QTest::newRow("a list given twice") << head + R"("items":[)" + entries(3) + R"(],"items":[)" + entries(3) + "]}";
    // The lead byte C3 is followed by the closing quote instead of a continuation byte. Here it is
    // in the first entry, in the next row in the last, so that the fault can fall to either
    // thread.
    QTest::newRow("invalid UTF-8 early") << head + R"("items":[)" + entry(0, ",\"x\":\"\xC3\"") + "," + entries(4)
            + "]}";
    QTest::newRow("invalid UTF-8 late") << head + R"("items":[)" + entries(4) + "," + entry(4, ",\"x\":\"\xC3\"")
            + "]}";
}

void TestOnePassReader::agreesWhereverTheSecondThreadStarts()
{
    QFETCH(QByteArray, json);

    const std::optional<AppSnapshot> alone = OnePassReader::readSnapshot(json, -1);
    // The end of the document is included as a start. Each start reads the whole document again,
    // so the work grows with the square of its size, and the rows above need to stay small.
    for (qsizetype from = 0; from <= json.size(); ++from) {
        compareAnswers(OnePassReader::readSnapshot(json, from), alone, __FILE__, __LINE__);
        if (QTest::currentTestFailed()) {
            // The failure message cannot say which start caused it, so the byte is printed here,
            // and the loop stops at the first one.
            qInfo("the second thread started looking at byte %lld", qlonglong(from));
            return;
        }
    }
}

// Runs under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestOnePassReader)
#include "tst_onepassreader.moc"
