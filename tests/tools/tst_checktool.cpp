/*
 * Runs the command line check tool as a child process and compares its exit code, standard output
 * and standard error with exact expectations; one test calls SyntaxLocator directly instead. Data
 * slots fill tables of input and expected result, the test slot of the same name fetches one row,
 * and runTool() carries it to the child and returns a Run. The fetch tests route answers on a
 * TestHttpServer living in this process, so the server must exist before the tool starts and the
 * event loop must turn while it runs. Each test builds its own servers and directories and shares
 * no state with the others.
 */
#include "SyntaxLocator.h"

#include "model/DemoData.h"
#include "json/SnapshotJson.h"

#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"
#include "TestTls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

// What one finished run left behind. runTool() fills it by position, so the order of the fields
// must stay exit code, standard output, standard error.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool while this process keeps serving its event loop, so a
// loopback server in this process can answer the tool's requests.
Run runTool(const QStringList &args, const QByteArray &input = {}, const QString &locale = QString(),
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    // An empty locale leaves the inherited variables alone. LC_ALL overrides LANG and the single
    // LC_ categories, so whatever the calling shell exports cannot win over the locale a row asks
    // for.
    if (!locale.isEmpty()) {
        environment.insert(u"LANG"_s, locale);
        environment.insert(u"LC_ALL"_s, locale);
    }
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(CHECK_TOOL), args);
    // QProcess buffers the input until the child takes it, so writing right after start() needs no
    // wait for the process to be up.
    process.write(input);
    // The channel closes only once the buffered input is written. Without this a tool reading "-"
    // would never see the end of its standard input and would hang until the timeout.
    process.closeWriteChannel();
    // The spy can be attached after start() because the signal is delivered from the event loop,
    // which does not run before wait() below. QProcess::waitForFinished() would not do here: it
    // blocks without serving the sockets of a server in this thread.
    QSignalSpy finished(&process, &QProcess::finished);
    if (!finished.wait(20000))
        process.kill();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

// QTest stores table cells as QVariant, so addColumn() and QFETCH accept this type only once it is
// declared. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(TestHttpServer::Response)

class TestCheckTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls the private slots as tests and pairs them by name: a slot ending in _data runs
    // first and fills the table, then its partner runs once for each row. Renaming one without the
    // other leaves the test without its rows.
    void locatesSyntaxErrors_data();
    void locatesSyntaxErrors();
    void snapshotCommand_data();
    void snapshotCommand();
    void fetchCommand();
    void fetchSaysWhatAFleetPays_data();
    void fetchSaysWhatAFleetPays();
    void fetchKeepsToItsOwnMessagesOverTls();
    void entriesInNoSection();
    void fetchNamesAddressTypos_data();
    void fetchNamesAddressTypos();
    void fetchNeverPrintsAStoredPassword_data();
    void fetchNeverPrintsAStoredPassword();
    void appcastAndVersionCommands_data();
    void appcastAndVersionCommands();
    void usageErrors();
};

// Each row holds a broken document and the place expected for it. Lines and columns count from 1
// and offsets from 0; columns count characters and offsets count bytes, so on a first line of
// plain ASCII the column is the offset plus 1.
void TestCheckTool::locatesSyntaxErrors_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("problem");

    // The mistakes serializers make, each where an editor would show it.
    QTest::newRow("trailing comma on line 3")
        << QByteArray("{\"ownerName\":\"K\",\n\"headline\":\"h\",\n\"metrics\":[],}") << 3 << 13 << 46
        << u"a comma before \"}\""_s;
    QTest::newRow("trailing comma in a list, lines ending CR LF")
        << QByteArray("{\r\n\"items\":[1,\r\n2,\r\n]}") << 3 << 2 << 17 << u"a comma before \"]\""_s;
    // The ü takes bytes 11 and 12 but only column 12, so the column falls one behind: the bad byte
    // has offset 18 and column 18, not 19.
    QTest::newRow("invalid UTF-8 after a wide character")
        << QByteArray("{\"title\":\"Z\xC3\xBCrich \xFF\"}") << 1 << 18 << 18 << u"the byte 0xFF is not valid UTF-8"_s;
    QTest::newRow("Latin-1 text") << QByteArray("{\"title\":\"Z\xFCrich\"}") << 1 << 12 << 11
                                  << u"the byte 0xFC is not valid UTF-8"_s;
    // The place is the backslash that starts the escape, at offset 11 after the letter a, not the
    // character where the second half should have followed.
    QTest::newRow("lone first half of a surrogate pair")
        << QByteArray(R"({"title":"a\ud83d b"})") << 1 << 12 << 11
        << u"\\ud83d is the first half of a surrogate pair, and no second half"_s;
    QTest::newRow("lone second half") << QByteArray(R"({"title":"\uDE00"})") << 1 << 11 << 10
                                      << u"\\uDE00 is the second half of a surrogate pair"_s;
    // The length is given because the text holds NUL bytes; without it QByteArray would stop at
    // the first one. Here that is FF FE, then the two braces as two bytes each, 6 in all.
    QTest::newRow("UTF-16 with its byte order mark")
        << QByteArray("\xFF\xFE{\0}\0", 6) << 1 << 1 << 0 << u"the document is UTF-16 (little-endian); send UTF-8"_s;
    // Without a mark the only clue is where the zero bytes fall: here they come before each brace,
    // which means the high byte is first.
    QTest::newRow("UTF-16 big-endian, no mark")
        << QByteArray("\0{\0}", 4) << 1 << 1 << 0 << u"the document is UTF-16 (big-endian); send UTF-8"_s;
    QTest::newRow("NaN") << QByteArray(R"({"value":NaN})") << 1 << 10 << 9
                         << u"NaN is not JSON; send null, or the number as text"_s;
    QTest::newRow("negative infinity") << QByteArray(R"([1,-Infinity])") << 1 << 4 << 3 << u"-Infinity is not JSON"_s;
    QTest::newRow("True in capitals") << QByteArray(R"({"unread":True})") << 1 << 11 << 10
                                      << u"True is not JSON; write true in lower case"_s;
    // The place is the key that follows the gap, at offset 9, and not the blank at offset 8 where
    // the comma belongs.
    QTest::newRow("comma missing between members")
        << QByteArray(R"({"a":"1" "b":"2"})") << 1 << 10 << 9 << u"a comma is missing before this key"_s;
    QTest::newRow("single quotes") << QByteArray("{'a':1}") << 1 << 2 << 1 << u"keys are written in double quotes"_s;
    QTest::newRow("key without quotes") << QByteArray("{a:1}") << 1 << 2 << 1
                                        << u"the key a must be written in double quotes"_s;
    QTest::newRow("comment") << QByteArray("{\"a\":1 // one\n}") << 1 << 8 << 7
                             << u"expected \",\" or \"}\" after the value, found \"/\""_s;
    QTest::newRow("line break inside a text") << QByteArray("{\"a\":\"one\ntwo\"}") << 1 << 10 << 9
                                              << u"the control character U+000A (a line break: write \\n)"_s;
    // The \t in the middle is a valid escape for a tab and passes, so the first mistake is the \x
    // at offset 13 and not the backslash at offset 8.
    QTest::newRow("unknown escape") << QByteArray(R"({"a":"C:\temp\x"})") << 1 << 14 << 13
                                    << u"\\x is no escape of JSON"_s;
    QTest::newRow("leading zero") << QByteArray(R"({"a":007})") << 1 << 6 << 5 << u"a number may not start with 0"_s;
    // This is 2 to the power 64, one more than the largest unsigned 64-bit number. The place is
    // the first digit.
    QTest::newRow("number past 64 bits") << QByteArray(R"({"a":18446744073709551616})") << 1 << 6 << 5
                                         << u"the number 18446744073709551616 does not fit in 64 bits"_s;
    // A document that ends early is placed just past its last byte: it is 20 bytes long, so offset
    // 20 and column 21. The message names the innermost container still open, the list, because
    // the object inside it was closed.
    QTest::newRow("cut short") << QByteArray("{\"items\":[{\"id\":\"1\"}") << 1 << 21 << 20
                               << u"the document ends before the list opened at line 1, column 10 is closed"_s;
    QTest::newRow("text never closed") << QByteArray("{\"a\":\"b") << 1 << 8 << 7
                                       << u"the document ends inside the text opened at line 1, column 6"_s;
    QTest::newRow("two documents") << QByteArray("{}\n{}") << 2 << 1 << 3
                                   << u"expected the end of the document after its one value"_s;
    QTest::newRow("byte order mark inside") << QByteArray("{\xEF\xBB\xBF}") << 1 << 2 << 1
                                            << u"a byte order mark (U+FEFF) may stand only at the very start"_s;
    // A leading mark counts in the offset but not in the column: 3 bytes of mark and the brace put
    // the comma at offset 4, yet it is the second character shown.
    QTest::newRow("after a leading byte order mark")
        << QByteArray("\xEF\xBB\xBF{,}") << 1 << 2 << 4 << u"expected a key in double quotes, found \",\""_s;
    // A document of blanks is placed at its start, although the scan has to reach the end to know
    // that nothing is there.
    QTest::newRow("only white space") << QByteArray(" \n ") << 1 << 1 << 0 << u"the document is empty"_s;
}

// Checks the locator without the tool around it: the reader must refuse the document, then the
// locator must find a place in it.
void TestCheckTool::locatesSyntaxErrors()
{
    QFETCH(QByteArray, document);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, offset);
    QFETCH(QString, problem);

    // The locating pass only ever runs on what the reader refused.
    QVERIFY(!SnapshotJson::read(document));
    const auto found = SyntaxLocator::locate(document);
    QVERIFY(found);
    // Only the start of the message is compared, because some go on with an explanation: "a comma
    // before \"}\"" is followed by why JSON allows none, as the tables of the snapshot command
    // show in full.
    QVERIFY2(found->problem.startsWith(problem), qPrintable(found->problem));
    QCOMPARE(found->line, line);
    QCOMPARE(found->column, column);
    QCOMPARE(found->offset, offset);
}

// The output column means standard output when the exit code is 0 and standard error otherwise;
// snapshotCommand() picks the stream.
void TestCheckTool::snapshotCommand_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("locale");

    // The writer's own output must come back byte for byte, so any change of key order, spacing or
    // escaping between reading and writing shows here. The line break at the end is added by the
    // tool.
    const QByteArray demo = SnapshotJson::write(DemoData::snapshot());
    QTest::newRow("demo round trip") << demo << 0 << demo + "\n" << QString();
    QTest::newRow("byte order mark first") << "\xEF\xBB\xBF" + demo << 0 << demo + "\n" << QString();
    // The key owner_name is accepted and goes out as ownerName, while color, which the model does
    // not know, is dropped without failing the check.
    QTest::newRow("snake case in, field names out")
        << QByteArray(R"({"owner_name":"K","headline":"h","metrics":[],"items":[],"color":1})") << 0
        << QByteArray("{\"ownerName\":\"K\",\"headline\":\"h\",\"metrics\":[],\"items\":[]}\n") << QString();
    // Texts go out from the feed's stored bytes: escaped where JSON needs it,
    // wide characters as they are, the escape \/ as a plain slash.
    QTest::newRow("escapes and wide characters")
        << QByteArray(R"({"ownerName":"K","headline":"h","metrics":[],"items":[{"id":"q\"b\\","section":"Orders",)"
                      R"("title":"\u00fc\ud83d\ude00 \/ \u0001\t","subtitle":"\uFEFFs","meta":"","unread":false}]})")
        << 0
        << QByteArray(
               "{\"ownerName\":\"K\",\"headline\":\"h\",\"metrics\":[],\"items\":[{\"id\":\"q\\\"b\\\\\",\"section\":"
               "\"Orders\",\"title\":\"\xC3\xBC\xF0\x9F\x98\x80 / \\u0001\\t\",\"subtitle\":\"\xEF\xBB\xBFs\",\"meta\":"
               "\"\",\"unread\":false}]}\n")
        << QString();
    // This is well-formed JSON with a wrong type, so the message names the path of the value
    // instead of a line and column.
    QTest::newRow("bad unread") << QByteArray(R"({"ownerName":"K","headline":"h","metrics":[],"items":[
        {"id":"1","section":"Orders","title":"t","subtitle":"s","unread":1}]})")
                                << 1 << QByteArray("items[0].unread: expected true or false, found the number 1\n")
                                << QString();
    QTest::newRow("syntax error placed") << QByteArray("{\"ownerName\":\"K\",\n\"metrics\":[],}") << 1
                                         << QByteArray("line 2, column 13 (byte 30): a comma before \"}\": JSON allows "
                                                       "no comma after the last member of an object\n")
                                         << QString();
    // Valid JSON the reader refuses keeps the reader's words: nothing to place.
    QTest::newRow("not an object") << QByteArray("[]") << 1
                                   << QByteArray("expected an object at the top level, found a list\n") << QString();
    // Numbers are read the same where the locale writes a decimal comma.
    const QByteArray tooLarge = R"({"ownerName":"a","headline":"h","metrics":[],"items":[],"x":1.8e308})";
    // The largest double is about 1.797e308, so 1.8e308 overflows. The number starts after 60
    // bytes of document, which gives column 61.
    const QByteArray placed = "line 1, column 61 (byte 60): the number 1.8e308 is too large; send it as text\n";
    QTest::newRow("number too large") << tooLarge << 1 << placed << u"C.UTF-8"_s;
    // A C conversion bound to this locale would stop at the point, read 1.8e308 as 1 and find
    // nothing wrong. The same message as in the row above shows that the locale plays no part.
    QTest::newRow("number too large, decimal comma locale") << tooLarge << 1 << placed << u"de_DE.UTF-8"_s;
    // A number too small for a double reads as zero; the mistake is the comma after it.
    QTest::newRow("number too small, decimal comma locale")
        << QByteArray(R"({"ownerName":"a","metrics":[],"x":-0.0001e-400,})") << 1
        << QByteArray("line 1, column 47 (byte 46): a comma before \"}\": JSON allows no comma after the last member "
                      "of an object\n")
        << u"de_DE.UTF-8"_s;
}

void TestCheckTool::snapshotCommand()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, locale);

    // Tries to create the locale only to learn whether it is installed, and frees it at once. An
    // unknown name skips this row alone, since the tool would fall back to another locale and the
    // row would prove nothing. An empty name asks for no special locale and goes on whatever
    // newlocale() says.
    if (locale_t known = newlocale(LC_ALL_MASK, locale.toUtf8().constData(), locale_t(nullptr)))
        freelocale(known);
    else if (!locale.isEmpty())
        QSKIP(qPrintable(u"The locale %1 is not installed (tools/install-deps.sh generates it)"_s.arg(locale)));
    // The "-" stands for standard input, which runTool() feeds with the document.
    const Run run = runTool({u"snapshot"_s, u"-"_s}, input, locale);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(exitCode == 0 ? run.out : run.err, output);
}

// Walks one server through the outcomes of a fetch. Failures are reported on standard output with
// exit code 1, so the checks read run.out throughout.
void TestCheckTool::fetchCommand()
{
    TestHttpServer server;
    server.route(TestPaths::snapshot, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    // The blank before and the line break after the address, as a careless paste leaves them, must
    // be trimmed before the request.
    Run run = runTool({u"fetch"_s, u" "_s + server.baseUrl().toString() + u"\n"_s});
    QCOMPARE(run.exitCode, 0);
    // The comparison stops at "validators: " because what follows depends on the headers;
    // fetchSaysWhatAFleetPays() covers that part.
    QVERIFY2(run.out.startsWith("online\nmetrics: 4\nOrders: 3\nInventory: 3\nFinance: 3\nVendors: 3\nvalidators: "),
             run.out.constData());

    // Routing the same path again replaces its answer, so the order of these steps matters: each
    // run sees the route set last.
    server.route(TestPaths::snapshot, TestHttpServer::Response::json("{}", 503));
    run = runTool({u"fetch"_s, server.baseUrl().toString()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out,
             "offline: The Orvane ERP server is unavailable or under maintenance (status 503).\naddress: "
                 + server.baseUrl().toEncoded() + "/api/v1/snapshot\n");

    // The whole endpoint pasted as the base address: the address asked shows
    // the doubled path, and a hint names the base.
    run = runTool({u"fetch"_s, server.baseUrl().toString() + u"/api/v1/snapshot/"_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out,
             "offline: The Orvane ERP server returned status 404.\naddress: " + server.baseUrl().toEncoded()
                 + "/api/v1/snapshot/api/v1/snapshot\nhint: the base address is the part before /api/v1/snapshot, "
                   "which the client adds itself: try "
                 + server.baseUrl().toEncoded() + "\n");

    // A body that does not read: the app's message, placed.
    server.route(TestPaths::snapshot, TestHttpServer::Response::json(R"({"ownerName":"K",})"));
    // The body is valid up to its comma: the brace, the key, the colon, the value \"K\" take 16
    // bytes, so the comma is byte 16 and column 17.
    run = runTool({u"fetch"_s, server.baseUrl().toString()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out,
             "offline: The Orvane ERP server sent data that can't be read: line 1, column 17 (byte 16): a "
             "comma before \"}\": JSON allows no comma after the last member of an object\naddress: "
                 + server.baseUrl().toEncoded() + "/api/v1/snapshot\n");

    // An argument of blanks is still an argument: it is refused as an address and does not fall
    // back to the stored one. No request is made, so no address line follows.
    run = runTool({u"fetch"_s, u"   "_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("offline: The Orvane ERP server address is invalid.\n"));
}

// Each row pairs an answer of the server with the report expected for it, once as text lines and
// once as JSON fields. The "validators" field also tells the test whether to expect a second,
// conditional request.
void TestCheckTool::fetchSaysWhatAFleetPays_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    QTest::addColumn<QByteArray>("lines"); // what the report says of it, in order
    QTest::addColumn<QJsonObject>("fields");

    const QByteArray body = SnapshotJson::write(DemoData::snapshot());
    const QByteArray date = "Mon, 04 Jan 2027 09:00:00 GMT";

    QTest::newRow("revalidates") << TestHttpServer::Response::validated(body, "\"v1\"", date)
                                 << "validators: ETag \"v1\", Last-Modified " + date
            + "\nconditional request: 304 Not Modified; an unchanged refresh costs no body\n"
              "content encoding: none ("
            + QByteArray::number(body.size()) + " bytes travelled)"
                                 << QJsonObject{{u"validators"_s, true},
                                                {u"etag"_s, u"\"v1\""_s},
                                                {u"notModified"_s, true},
                                                {u"conditionalStatus"_s, 304},
                                                {u"conditionalBodyBytes"_s, 0},
                                                {u"contentEncoding"_s, QJsonValue::Null},
                                                {u"cacheControl"_s, QJsonValue::Null},
                                                {u"bodyBytes"_s, body.size()}};

    // A compressing module that renames the ETag and so never matches it.
    TestHttpServer::Response renamed = TestHttpServer::Response::gzipped(body);
    // The answer carries an ETag but is not set to honour it, so the conditional request gets
    // status 200 and the body again. The report counts the bytes of the unpacked body, and
    // transferBytes is null.
    renamed.headers.append(qMakePair(QByteArray("ETag"), QByteArray("\"v1-gzip\"")));
    renamed.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("private, max-age=0")));
    QTest::newRow("an ETag never answered") << renamed
                                            << "validators: ETag \"v1-gzip\"\nconditional request: 200 with the "
                                               "whole body again ("
            + QByteArray::number(body.size())
            + " bytes) and the same validators; the backend, or a proxy before it, ignores If-None-Match"
                                            << QJsonObject{{u"validators"_s, true},
                                                           {u"notModified"_s, false},
                                                           {u"conditionalStatus"_s, 200},
                                                           {u"contentEncoding"_s, u"gzip"_s},
                                                           {u"cacheControl"_s, u"private, max-age=0"_s},
                                                           {u"transferBytes"_s, QJsonValue::Null}};

    // With neither ETag nor Last-Modified there is nothing to ask a second time with, so
    // conditionalStatus is null rather than a number.
    TestHttpServer::Response unnamed = TestHttpServer::Response::json(body);
    unnamed.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    QTest::newRow("no validators, nothing kept")
        << unnamed
        << QByteArray("validators: none; every refresh of every client downloads the whole snapshot again. Send an "
                      "ETag (or a Last-Modified) with it, and answer 304 Not Modified to a request whose "
                      "If-None-Match names it\ncontent encoding: none (")
            + QByteArray::number(body.size())
            + " bytes travelled); compressing the snapshot (gzip) would make each full download smaller\n"
              "cache control: no-store; the client keeps no copy for offline use (send \"private\" instead to "
              "allow it)\n"
        << QJsonObject{{u"validators"_s, false},
                       {u"etag"_s, QJsonValue::Null},
                       {u"lastModified"_s, QJsonValue::Null},
                       {u"notModified"_s, false},
                       {u"conditionalStatus"_s, QJsonValue::Null},
                       {u"cacheControl"_s, u"no-store"_s}};

    TestHttpServer::Response dated = TestHttpServer::Response::json(body);
    dated.headers.append(qMakePair(QByteArray("Last-Modified"), date));
    // Has to be set by hand here, since this answer is built with json() and only gets its date
    // afterwards; it makes the server reply 304 to a matching conditional request.
    dated.honoursValidators = true;
    QTest::newRow("a date alone") << dated
                                  << "validators: Last-Modified " + date + "\nconditional request: 304 Not Modified"
                                  << QJsonObject{{u"validators"_s, true},
                                                 {u"etag"_s, QJsonValue::Null},
                                                 {u"lastModified"_s, QString::fromLatin1(date)},
                                                 {u"notModified"_s, true}};
}

// Runs the tool twice against the same answer, first for the text report and then for the JSON
// one.
void TestCheckTool::fetchSaysWhatAFleetPays()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(QByteArray, lines);
    QFETCH(QJsonObject, fields);
    TestHttpServer server;
    server.route(TestPaths::snapshot, response);

    Run run = runTool({u"fetch"_s, server.baseUrl().toString()});
    QCOMPARE(run.exitCode, 0);
    // The lines are searched as one unbroken block, so their order and wording count, while lines
    // before and after it are free.
    QVERIFY2(run.out.contains(lines), run.out.constData());
    // The second request, when there was one, named what the first answer sent.
    const bool asked = fields.value(u"validators"_s).toBool();
    // Has to be checked before the JSON run below, which sends requests of its own to the same
    // path and would raise the count.
    QCOMPARE(server.requestCount(TestPaths::snapshot), asked ? 2 : 1);
    if (asked) {
        const auto &second = server.requests().last().headers;
        // Request headers are looked up in lower case. In the row with a date alone there is no
        // ETag, so the If-None-Match value has to be empty as well.
        QCOMPARE(second.value("if-none-match"), response.header("ETag"));
        QCOMPARE(second.value("if-modified-since"), response.header("Last-Modified"));
    }

    run = runTool({u"fetch"_s, u"--json"_s, server.baseUrl().toString()});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value(u"online"_s), QJsonValue(true));
    // Only the fields listed are compared; others may be present. A key that is absent reads as
    // undefined, which differs from null, so a field expected as null must really be written.
    for (auto field = fields.begin(); field != fields.end(); ++field)
        QVERIFY2(json.value(field.key()) == field.value(),
                 qPrintable(field.key() + u" in "_s + QString::fromUtf8(run.out)));
}

// The demo data has 12 entries, so the six added take indexes 12 to 17. With items[1] renamed that
// makes 7 entries in no section: the first five are named and the last line counts the other 2.
void TestCheckTool::entriesInNoSection()
{
    // Warnings name the first few entries and count the rest; they fail the
    // check only when asked to.
    AppSnapshot snapshot = DemoData::snapshot();
    QList<FeedItem> items(snapshot.items.begin(), snapshot.items.end());
    // Differs from a real section only in case, which is what brings the suggestion of \"Orders\"
    // in place of the list of sections.
    items[1].section = u"orders"_s;
    for (int i = 0; i < 6; ++i)
        items.append(FeedItem{u"s%1"_s.arg(i), u"Sales"_s, u"t"_s, u"s"_s, std::nullopt, std::nullopt, std::nullopt});
    snapshot.items = items;
    const QByteArray document = SnapshotJson::write(snapshot);

    Run run = runTool({u"snapshot"_s, u"-"_s}, document);
    QCOMPARE(run.exitCode, 0);
    // The warnings go to standard error only, so the document on standard output stays usable by
    // the next program in a pipeline.
    QCOMPARE(run.out, document + "\n");
    QCOMPARE(run.err,
             QByteArray("warning: items[1]: section \"orders\" is shown on no screen (did you mean \"Orders\"? "
                        "sections match exactly, case and blanks included)\n"
                        "warning: items[12]: section \"Sales\" is shown on no screen (the sections are "
                        "Orders, Inventory, Finance, Vendors)\n"
                        "warning: items[13]: section \"Sales\" is shown on no screen (the sections are "
                        "Orders, Inventory, Finance, Vendors)\n"
                        "warning: items[14]: section \"Sales\" is shown on no screen (the sections are "
                        "Orders, Inventory, Finance, Vendors)\n"
                        "warning: items[15]: section \"Sales\" is shown on no screen (the sections are "
                        "Orders, Inventory, Finance, Vendors)\n"
                        "warning: 2 more entries in no section\n"));
    QCOMPARE(runTool({u"snapshot"_s, u"--strict"_s, u"-"_s}, document).exitCode, 1);

    // The same as one object for a pipeline.
    run = runTool({u"snapshot"_s, u"--json"_s, u"-"_s}, document);
    QCOMPARE(run.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json[u"valid"_s].toBool(), true);
    QCOMPARE(json[u"metrics"_s].toInt(), 4);
    // The demo data has 3 entries in Orders; the renamed one no longer counts, which leaves 2.
    QCOMPARE(json[u"sections"_s].toObject()[u"Orders"_s].toInt(), 2);
    QCOMPARE(json[u"inNoSection"_s].toInt(), 7);
    // The JSON form lists all 7 warnings; the limit of five applies to the text form.
    QCOMPARE(json[u"warnings"_s].toArray().size(), 7);
    QCOMPARE(json[u"warnings"_s].toArray()[0].toObject()[u"path"_s].toString(), u"items[1]"_s);

    // Refused documents: the place as numbers, or the path.
    run = runTool({u"snapshot"_s, u"--json"_s, u"-"_s}, "{\n\"a\":NaN}");
    QCOMPARE(run.exitCode, 1);
    // The whole object is compared, so an extra key fails too. The parentheses keep the commas
    // inside the braces from being taken as further macro arguments. The first line takes 2 bytes
    // and the key with its colon 4, hence offset 6 and column 5.
    QCOMPARE(
        QJsonDocument::fromJson(run.out).object(),
        (QJsonObject{{u"valid"_s, false},
                     {u"message"_s, u"line 2, column 5 (byte 6): NaN is not JSON; send null, or the number as text"_s},
                     {u"line"_s, 2},
                     {u"column"_s, 5},
                     {u"offset"_s, 6},
                     {u"warnings"_s, QJsonArray()}}));
    run = runTool({u"snapshot"_s, u"--json"_s, u"-"_s},
                  R"({"ownerName":"K","headline":"h","metrics":[{}],"items":[]})");
    // A refusal by the reader has a path and no line, column or offset; the two kinds of place do
    // not appear together.
    QCOMPARE(QJsonDocument::fromJson(run.out).object(),
             (QJsonObject{{u"valid"_s, false},
                          {u"message"_s, u"metrics[0]: the required key \"id\" is missing"_s},
                          {u"path"_s, u"metrics[0]"_s},
                          {u"warnings"_s, QJsonArray()}}));
}

// The authority is deliberately not added to the trusted ones. The handshake must fail in the
// tool, and the plain server behind the TLS front is only there so that nothing else can be the
// reason.
void TestCheckTool::fetchKeepsToItsOwnMessagesOverTls()
{
    // An https backend whose certificate nobody trusts: the tool says so and
    // nothing else, also while it exits.
    const TestCertificateAuthority authority;
    if (!authority.isValid())
        QSKIP(qPrintable(u"no throwaway certificate authority: "_s + authority.error()));
    TestHttpServer server;
    server.route(TestPaths::snapshot, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    // Passes decrypted bytes to the plain server's port, so that server must already be listening,
    // and being declared first it also outlives the front.
    TestTlsFrontend frontend(authority, server.baseUrl().port());

    const Run run = runTool({u"fetch"_s, frontend.baseUrl().toString()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.startsWith("offline: The Orvane ERP server's certificate is not from an authority this "
                                "computer trusts."),
             run.out.constData());
    // Warnings that Qt logs go to standard error by default, so an empty stream shows that none
    // slipped past the tool's own message.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

void TestCheckTool::fetchNamesAddressTypos_data()
{
    // The client's table of typos is in the client's tests; the tool prints its messages.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("output");

    const QByteArray noScheme = "offline: The Orvane ERP server address must start with http:// or https://.\n";
    const QByteArray invalid = "offline: The Orvane ERP server address is invalid.\n";
    // By URL syntax the part before the first colon is the scheme, so this parses as scheme
    // \"localhost\" and path \"8086\". The message therefore speaks of the scheme.
    QTest::newRow("host and port without scheme") << u"localhost:8086"_s << noScheme;
    // The scheme is fine but no host follows it, so this gets the other message.
    QTest::newRow("scheme only") << u"http://"_s << invalid;
}

void TestCheckTool::fetchNamesAddressTypos()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, output);

    const Run run = runTool({u"fetch"_s, address});
    // The output is compared whole: an address refused before any request gives no \"address:\"
    // line, unlike the failures in fetchCommand().
    QCOMPARE(run.out, output);
    QCOMPARE(run.exitCode, 1);
}

void TestCheckTool::fetchNeverPrintsAStoredPassword_data()
{
    QTest::addColumn<bool>("stored"); // the address the settings hold, else given on the command line
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("wholeEndpoint"); // pasted with the endpoint's path, for the hint
    // Two sources, two output forms and two statuses give eight rows, with names such as \"stored,
    // json, offline\". The two rows after the loop add the hint, for an address on the command
    // line only.
    for (const bool stored : {false, true}) {
        for (const bool json : {false, true}) {
            for (const int status : {200, 503}) {
                const QByteArray name = (stored ? "stored" : "given") + QByteArray(json ? ", json" : "")
                    + (status == 200 ? ", online" : ", offline");
                QTest::newRow(name.constData()) << stored << json << status << false;
            }
        }
    }
    QTest::newRow("given, with a hint") << false << false << 200 << true;
    QTest::newRow("given, json, with a hint") << false << true << 503 << true;
}

// The password of an address, stored or given, is masked as Settings shows
// it, on every line, in every mode.
void TestCheckTool::fetchNeverPrintsAStoredPassword()
{
    QFETCH(bool, stored);
    QFETCH(bool, json);
    QFETCH(int, status);
    QFETCH(bool, wholeEndpoint);
    TestHttpServer server;
    const auto answer = TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot()), status);
    server.route(TestPaths::snapshot, answer);
    // An address pasted with the endpoint's path makes the client ask the doubled path. Routing it
    // too lets those rows get the status they name instead of a 404.
    server.route(QByteArray(TestPaths::snapshot) + TestPaths::snapshot, answer);
    QUrl address = server.baseUrl();
    address.setUserName(u"user"_s);
    address.setPassword(u"S3cretPW"_s);
    if (wholeEndpoint)
        address.setPath(QString::fromLatin1(TestPaths::snapshot));

    QTemporaryDir configHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the child's settings at a temporary directory, so the test neither reads nor changes
    // those of the person running it.
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
    // Stored as an earlier version did, in the clear: moved to the secrets as it is read.
    QVERIFY(writeSettingsForChild(configHome.path(), address));
    QStringList args{u"fetch"_s};
    if (json)
        args << u"--json"_s;
    // Without an address argument the tool falls back to the one in its settings. QUrl::toString()
    // keeps the password by default, so the argument really carries it.
    if (!stored)
        args << address.toString();

    const Run run = runTool(args, {}, {}, environment);
    QCOMPARE(run.exitCode, status == 200 ? 0 : 1);
    // Both streams are joined, so a password printed on either one is found.
    const QByteArray printed = run.out + run.err;
    QVERIFY2(!printed.contains("S3cretPW"), printed.constData());
    // The user name stays readable and eight bullets take the place of the password, up to the @
    // before the host.
    const QByteArray masked = "user:\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022@";
    // Each address printed (offline, and in JSON always) and each hint shows the mask.
    const int addresses = (status != 200 || json ? 1 : 0) + (wholeEndpoint ? 1 : 0);
    QCOMPARE(printed.count(masked), addresses);
}

// Unlike the snapshot command, appcast writes its refusals to standard output, so the output
// column is compared with that stream in every row.
void TestCheckTool::appcastAndVersionCommands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("appcast");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    // The key download_url goes out as downloadURL, and the fields the input lacks are filled in:
    // empty notes and a store search address.
    QTest::newRow("newer") << QStringList{u"--current"_s, u"1.0"_s}
                           << QByteArray(R"({"version":"1.1","download_url":"https://d.example/x"})") << 0
                           << QByteArray(R"({"version":"1.1","notes":"","downloadURL":"https://d.example/x",)")
            + R"("appStoreURL":"https://apps.orvane.invalid/search?term=Orvane%20ERP"})" + "\n";
    // An equal version is no update, and that answer has exit code 1 just as an unreadable appcast
    // does.
    QTest::newRow("not newer") << QStringList{u"--current"_s, u"1.1"_s} << QByteArray(R"({"version":"1.1"})") << 1
                               << QByteArray("no update: 1.1 is not newer than 1.1\n");
    QTest::newRow("byte order mark first") << QStringList{u"--current"_s, u"1.1"_s}
                                           << QByteArray("\xEF\xBB\xBF"
                                                         R"({"version":"1.1"})")
                                           << 1 << QByteArray("no update: 1.1 is not newer than 1.1\n");
    QTest::newRow("unreadable") << QStringList() << QByteArray(R"({"version":2})") << 1
                                << QByteArray(
                                       "no update: unreadable appcast: version: expected text, found the number 2\n");
}

void TestCheckTool::appcastAndVersionCommands()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, appcast);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    const Run run = runTool(QStringList{u"appcast"_s, u"-"_s} + args, appcast);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, output);
    // The command's earlier name still answers the same.
    const Run alias = runTool(QStringList{u"feed"_s, u"-"_s} + args, appcast);
    QCOMPARE(alias.exitCode, exitCode);
    QCOMPARE(alias.out, output);

    // The parts compare as numbers, 10 against 9, so 1.10 is newer than 1.9; compared as text it
    // would come first. The answer is in the output, not in the exit code.
    QCOMPARE(runTool({u"version"_s, u"1.10"_s, u"1.9"_s}).out, QByteArray("true\n"));
    // 2.0 would be newer than 1.9, but the leading v keeps the text from being read as a version,
    // and the answer is false.
    QCOMPARE(runTool({u"version"_s, u"v2.0"_s, u"1.9"_s}).out, QByteArray("false\n"));
}

// Exit code 2 is kept for a command line the tool cannot act on: no command, an unknown one or too
// few arguments. A well-formed command whose file cannot be read gives 1, like other failed
// checks.
void TestCheckTool::usageErrors()
{
    QCOMPARE(runTool({}).exitCode, 2);
    QCOMPARE(runTool({u"frobnicate"_s}).exitCode, 2);
    QCOMPARE(runTool({u"version"_s, u"1"_s}).exitCode, 2);
    const Run missing = runTool({u"snapshot"_s, u"/nonexistent/snapshot.json"_s});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith("cannot read /nonexistent/snapshot.json"));
}

// The guiless main creates a QCoreApplication, which gives the event loop that runTool() and the
// servers need without a display. The .moc include has to follow because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestCheckTool)
#include "tst_checktool.moc"
