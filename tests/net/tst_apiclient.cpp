/*
 * Runs APIClient's snapshot fetch against a local HTTP server whose answer each test scripts, and
 * checks the outcome on both sides: the value or error handed back, with the message a user would
 * read, and the requests the server saw. Most tests follow one path: route a Response at the
 * snapshot path, fetch through a QNetworkAccessManager, then compare. Table rows supply the
 * response and the expected text, so a new case is usually a new row. A test that closes or
 * deletes its session makes one of its own, because the common session serves the tests that
 * follow.
 */
#include "model/DemoData.h"
#include "net/APIClient.h"
#include "net/NetworkSession.h"
#include "net/ReplyRegistry.h"
#include "json/SnapshotJson.h"

#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestTls.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Serves both as the route the server answers and as the path expected in the recorded request.
const QByteArray snapshotPath = TestPaths::snapshot;

// A fetch as the application's first load of an address makes it: with no
// validators known yet.
Expected<AppSnapshot, FetchError> fetch(const QUrl &base, QNetworkAccessManager *session,
                                        std::chrono::milliseconds timeout = APIClient::defaultTimeout,
                                        qint64 maxBodySize = BodyLimits::snapshot)
{
    // waitFor runs a nested event loop until the task ends, so tests read as plain blocking code
    // while network events are still handled. The temporary client lives to the end of this
    // statement, and so outlasts the fetch.
    auto answer = QCoro::waitFor(APIClient(base, session, timeout, maxBodySize).fetchSnapshotIfChanged());
    if (!answer)
        return std::move(answer).error();
    // Whether the answer was "not modified" is dropped here. That loses nothing: without
    // validators a 304 arrives as an error, as the revalidation rows check.
    return std::move(answer).value().snapshot;
}

// %1 takes the ceiling as the user reads it, such as "64 kB". The text holds full stops, so it
// must be escaped before it is used as a pattern.
const QString tooLarge = u"The Orvane ERP server sent more than %1. Check that the address leads to the Orvane ERP "
                         u"server and not to another service."_s;

// Gives success a text of its own, so that comparing it with an expected failure message fails
// with a readable difference instead of reading an error that isn't there.
QString messageOf(const Expected<AppSnapshot, FetchError> &result)
{
    return result ? u"(success)"_s : errorMessage(result.error());
}

} // namespace

// Lets a whole Response be a column of a test table: addColumn and QFETCH find the type through
// Qt's metatype system.
Q_DECLARE_METATYPE(TestHttpServer::Response)

class TestAPIClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order declared. A slot ending in _data fills the table for
    // the one it is named after, which then runs once for each row.
    void sendsOneGetWithAcceptHeader();
    void addressJoinsPaths_data();
    void addressJoinsPaths();
    void statusDecides_data();
    void statusDecides();
    void busyBackendsSayWhenToAskAgain_data();
    void busyBackendsSayWhenToAskAgain();
    void failures_data();
    void failures();
    void timesOutWithoutProgress();
    void slowButSteadyBodySucceeds();
    void bodyCeilingAndByteOrderMark_data();
    void bodyCeilingAndByteOrderMark();
    void addressTyposAreNeverSent_data();
    void addressTyposAreNeverSent();
    void closingTheSessionEndsItsExchanges();
    void deletingTheSessionEndsItsExchanges();
    void outageNamed_data();
    void outageNamed();
    void revalidation_data();
    void revalidation();
    void validatorsThatCouldAddHeaderLinesAreDropped();

private:
    // The suite runs twice: with a session of the test's own thread, and with
    // the application's shared session (ORVANE_TEST_SHARED_SESSION set), whose
    // exchanges run on a thread of their own.
    QNetworkAccessManager m_ownSession;
    // Chosen once, when the test object is built, so one run keeps to one kind of session
    // throughout. The pointer is const, but the session behind it carries its state from test to
    // test.
    QNetworkAccessManager *const m_session = qEnvironmentVariableIsSet("ORVANE_TEST_SHARED_SESSION")
        ? NetworkSession::shared()
        : &m_ownSession;
};

// Sends the demo snapshot on a round trip: written as JSON, served, fetched, parsed and compared
// with the original. A field lost in either writing or reading shows up here as a difference.
void TestAPIClient::sendsOneGetWithAcceptHeader()
{
    TestHttpServer server;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));

    const auto result = fetch(server.baseUrl(), m_session);
    QVERIFY2(result.hasValue(), qPrintable(messageOf(result)));
    QCOMPARE(result.value(), DemoData::snapshot());

    // Must come before first(): a failed QCOMPARE returns from the test, so an empty list is never
    // read.
    QCOMPARE(server.requests().size(), 1);
    const auto &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, snapshotPath);
    QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
}

// The API path goes after the base's own path with exactly one slash between, whether or not the
// base ends in one. A query stays behind the joined path: "/erp?tenant=7" becomes
// "/erp/api/v1/snapshot?tenant=7".
void TestAPIClient::addressJoinsPaths_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default") << u"http://127.0.0.1:8086"_s << u"http://127.0.0.1:8086/api/v1/snapshot"_s;
    QTest::newRow("root slash") << u"http://127.0.0.1:8086/"_s << u"http://127.0.0.1:8086/api/v1/snapshot"_s;
    QTest::newRow("base path") << u"http://127.0.0.1:8086/erp"_s << u"http://127.0.0.1:8086/erp/api/v1/snapshot"_s;
    QTest::newRow("base path with slash")
        << u"http://127.0.0.1:8086/erp/"_s << u"http://127.0.0.1:8086/erp/api/v1/snapshot"_s;
    QTest::newRow("encoded segment kept")
        << u"https://erp.example/a%20b"_s << u"https://erp.example/a%20b/api/v1/snapshot"_s;
    QTest::newRow("query kept") << u"http://h/erp?tenant=7"_s << u"http://h/erp/api/v1/snapshot?tenant=7"_s;
}

void TestAPIClient::addressJoinsPaths()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    const APIClient client(QUrl(base), m_session);
    // FullyEncoded keeps "%20" as it stands. The default form of toString would show it as a space
    // and hide a change in the encoding. Nothing is sent in this test.
    QCOMPARE(client.address(u"/api/v1/snapshot").toString(QUrl::FullyEncoded), expected);
}

// The rows sit on the edges of the 2xx range: 299 still succeeds and 300 no longer does. 304 fails
// because this fetch named no validators that such an answer could confirm.
void TestAPIClient::statusDecides_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("200") << 200 << true;
    QTest::newRow("299") << 299 << true;
    QTest::newRow("300") << 300 << false;
    QTest::newRow("304") << 304 << false;
    QTest::newRow("400") << 400 << false;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("502") << 502 << false;
}

void TestAPIClient::statusDecides()
{
    QFETCH(int, status);
    QFETCH(bool, succeeds);

    // The body is a valid snapshot every time: only the status may decide.
    TestHttpServer server;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot()), status));

    const auto result = fetch(server.baseUrl(), m_session);
    QCOMPARE(result.hasValue(), succeeds);
    if (!succeeds) {
        QVERIFY(std::holds_alternative<APIClientError>(result.error()));
        // Compares the whole error value, not just the number in it, with one built from the
        // status alone.
        QCOMPARE(std::get<APIClientError>(result.error()), APIClientError::serverStatus(status));
        QCOMPARE(messageOf(result), u"The Orvane ERP server returned status %1."_s.arg(status));
    }
}

void TestAPIClient::busyBackendsSayWhenToAskAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter"); // none sent when empty
    QTest::addColumn<int>("waitSeconds");       // -1: no time asked for

    // The C locale keeps day and month names in English on any machine. The time is turned into
    // UTC first because 'GMT' is quoted text in the format and converts nothing.
    const auto httpDate = [](const QDateTime &at) {
        return QLocale::c().toString(at.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
    };
    // The longest wait accepted. Larger requests are cut to it: 31536000 seconds comes out as
    // 86400.
    const int day = 24 * 3600;
    QTest::newRow("503, seconds") << 503 << QByteArray("120") << 120;
    // The blanks around the number don't count: " 30 " still means 30 seconds.
    QTest::newRow("429, seconds") << 429 << QByteArray(" 30 ") << 30;
    QTest::newRow("503, a date") << 503 << httpDate(QDateTime::currentDateTimeUtc().addSecs(7200)) << 7200;
    // A moment in the past is still a valid answer, a wait of 0, unlike the rows with -1, where no
    // time is known at all.
    QTest::newRow("503, a date gone by") << 503 << QByteArray("Mon, 04 Jan 2021 09:00:00 GMT") << 0;
    // These dates are fixed when the table is built, before the first row runs. By the time a row
    // is checked a little of the two hours has gone, which the tolerance in the test allows for.
    const QDateTime inTwoHours = QDateTime::currentDateTimeUtc().addSecs(7200);
    QTest::newRow("503, a date of RFC 850")
        << 503 << QLocale::c().toString(inTwoHours, u"dddd, dd-MMM-yy hh:mm:ss 'GMT'"_s).toLatin1() << 7200;
    QTest::newRow("503, an asctime date")
        << 503 << QLocale::c().toString(inTwoHours, u"ddd MMM d hh:mm:ss yyyy"_s).toLatin1() << 7200;
    QTest::newRow("503, a date of RFC 850 gone by") << 503 << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << 0;
    QTest::newRow("503, an asctime date gone by") << 503 << QByteArray("Sun Nov  6 08:49:37 1994") << 0;
    QTest::newRow("503, a year") << 503 << QByteArray("31536000") << day;
    // Too many digits for a 64-bit integer, yet still a number: it must give the longest wait and
    // not be treated as unreadable.
    QTest::newRow("503, beyond 64 bits") << 503 << QByteArray("99999999999999999999999") << day;
    QTest::newRow("503, a negative number") << 503 << QByteArray("-5") << -1;
    QTest::newRow("503, a fraction") << 503 << QByteArray("1.5") << -1;
    QTest::newRow("503, words") << 503 << QByteArray("soon") << -1;
    QTest::newRow("503, none") << 503 << QByteArray() << -1;
    // The same header that means 120 seconds with a 503 sets no time with a 500.
    QTest::newRow("500 asks nothing of the client") << 500 << QByteArray("120") << -1;
}

void TestAPIClient::busyBackendsSayWhenToAskAgain()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, waitSeconds);

    TestHttpServer server;
    auto response = TestHttpServer::Response::json("{}", status);
    // An empty value stands for a response with no Retry-After line, not for a line with nothing
    // after the colon.
    if (!retryAfter.isEmpty())
        response.headers.append(qMakePair(QByteArray("Retry-After"), retryAfter));
    server.route(snapshotPath, response);
    const auto result = fetch(server.baseUrl(), m_session);
    QVERIFY(!result);
    const auto *error = std::get_if<APIClientError>(&result.error());
    // Guards the reads below: get_if gives null when the failure is of another kind, and QVERIFY
    // leaves the test then.
    QVERIFY(error);
    QCOMPARE(error->statusCode(), status);
    // 0 counts as a time and -1 as none, hence >= and not >.
    QCOMPARE(error->retryAt().has_value(), waitSeconds >= 0);
    if (error->retryAt()) {
        // The error holds a point in time, not a duration, so the seconds left shrink while the
        // test runs. For 120 a value from 117 to 120 passes; for a date gone by, from -3 to 0.
        const qint64 waits = QDateTime::currentDateTimeUtc().secsTo(*error->retryAt());
        QVERIFY2(waits <= waitSeconds && waits >= waitSeconds - 3, qPrintable(QString::number(waits)));
    }

    // The message names a busy or unavailable backend, and when it asked to be tried again.
    const QString message = messageOf(result);
    const QString asked = u" It asked to be tried again at "_s;
    if (status == 503)
        QVERIFY2(message.startsWith(u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s),
                 qPrintable(message));
    else if (status == 429)
        QVERIFY2(message.startsWith(u"The Orvane ERP server is busy and asks for fewer requests (status 429)."_s),
                 qPrintable(message));
    else
        QCOMPARE(message, u"The Orvane ERP server returned status %1."_s.arg(status));
    // A wait of 0 is mentioned as well: the message names the time even when it has already come.
    QCOMPARE(message.contains(asked), status != 500 && waitSeconds >= 0);
    // Only the rows with 0, 30 and 120 seconds get here. The two-hour and one-day rows more often
    // fall on another date, so their exact wording isn't checked.
    if (waitSeconds >= 0 && waitSeconds < 3600) {
        // Today: the time alone, as the user's clock reads it.
        const QString time = QLocale().toString(error->retryAt()->toLocalTime().time(), QLocale::ShortFormat);
        // Shortly before midnight even a short wait ends tomorrow: 23:59 plus 120 seconds is 00:01
        // of the next day. The check for the time alone is skipped then.
        if (error->retryAt()->toLocalTime().date() == QDate::currentDate())
            QVERIFY2(message.endsWith(asked + time + u'.'), qPrintable(message));
    }
}

// Sorts failures into two kinds. Either the exchange broke, which gives a TransportError, or an
// answer arrived whole but can't be read as a snapshot. The last column says which one a row
// expects.
void TestAPIClient::failures_data()
{
    using Response = TestHttpServer::Response;
    using Behaviour = TestHttpServer::Behaviour;

    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("message"); // pattern of the start of the message the user reads
    QTest::addColumn<bool>("transport");  // a failure of the exchange, not of the document

    const QByteArray valid = SnapshotJson::write(DemoData::snapshot());

    // 204 lies in the accepted range, so the status passes and it is the empty document that
    // fails.
    QTest::newRow("204 with empty body") << Response::json(
        {}, 204) << u"The Orvane ERP server sent data that can't be read: the document is empty"_s
                                         << false;
    QTest::newRow("captive portal page")
        << Response::json("<html><body>Sign in</body></html>")
        << u"The Orvane ERP server sent data that can't be read: the document is not valid JSON"_s << false;
    // Without an announced length, the end of the connection is the end of the body. The client
    // can't tell that half is absent, so the fault appears only when the JSON is parsed.
    Response half = Response::json(valid.left(valid.size() / 2));
    half.contentLength = false;
    QTest::newRow("half a body, no length")
        << half << u"The Orvane ERP server sent data that can't be read: the document is not valid JSON"_s << false;
    // Here the length is announced and just 30 bytes follow, so the shortfall is noticed and
    // counts as a failure of the exchange, in contrast to the row above.
    Response cut = Response::json(valid);
    cut.behaviour = Behaviour::closeMidBody;
    cut.cutAfter = 30;
    // Qt says either that the connection closed or, racing the close, that all is well with a short body.
    QTest::newRow("closed mid-body") << cut
                                     << u"Connection closed|The connection closed before the whole answer arrived\\."_s
                                     << true;
    Response refused;
    refused.behaviour = Behaviour::closeAtOnce;
    QTest::newRow("closed before a reply") << refused << u"Connection closed"_s << true;
    // An answer that doesn't begin like HTTP fails in the exchange; its bytes never reach the JSON
    // reader.
    Response garbage;
    garbage.behaviour = Behaviour::raw;
    garbage.body = "SSH-2.0-OpenSSH_9.2\r\n";
    QTest::newRow("not HTTP") << garbage << u"Connection closed"_s << true;
}

void TestAPIClient::failures()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(QString, message);
    QFETCH(bool, transport);

    TestHttpServer server;
    server.route(snapshotPath, response);
    const auto result = fetch(server.baseUrl(), m_session);
    QVERIFY(!result.hasValue());
    const QString actual = messageOf(result);
    QVERIFY2(!actual.isEmpty(), "a failure always has a message");
    QVERIFY2(!message.isEmpty(), "every row states its message");
    // The group makes ^ hold for both sides of a "|" in a row's pattern. Without it, the second
    // alternative could match anywhere in the message. The end is left open because Qt's own
    // details may follow.
    const QRegularExpression start(u"^(?:%1)"_s.arg(message), QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(start.match(actual).hasMatch(), qPrintable(actual));
    QCOMPARE(std::holds_alternative<TransportError>(result.error()), transport);
}

// The server takes the request and then stays silent, so the 300 ms limit is what ends the fetch.
void TestAPIClient::timesOutWithoutProgress()
{
    TestHttpServer server;
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    server.route(snapshotPath, stall);

    const auto result = fetch(server.baseUrl(), m_session, 300ms);
    QVERIFY(!result.hasValue());
    QVERIFY(std::holds_alternative<TransportError>(result.error()));
    // This flag tells a time-out from an exchange ended by closing the session, which is a
    // TransportError too but must leave the flag unset.
    QVERIFY(std::get<TransportError>(result.error()).timedOut);
    QCOMPARE(messageOf(result), u"The Orvane ERP server did not respond in time."_s);
}

void TestAPIClient::slowButSteadyBodySucceeds()
{
    // The time-out counts silence, not the whole transfer.
    TestHttpServer server;
    // The pauses are a quarter of the 400 ms limit, so no single silence reaches it, while the sum
    // of them can: 400 bytes at 40 a time take about a second. The test proves its point only
    // while the empty snapshot's JSON is well over 160 bytes, about what 400 ms lets through.
    auto response = TestHttpServer::Response::json(SnapshotJson::write(AppSnapshot::empty()));
    response.behaviour = TestHttpServer::Behaviour::drip;
    response.dripBytes = 40;
    response.dripPause = 100ms;
    server.route(snapshotPath, response);

    const auto result = fetch(server.baseUrl(), m_session, 400ms);
    QVERIFY2(result.hasValue(), qPrintable(messageOf(result)));
    QCOMPARE(result.value(), AppSnapshot::empty());
}

// Covers three rules about the body: the ceiling applies to the announced length and to the bytes
// counted, compression doesn't get round it, and a byte order mark is accepted only at the very
// front. Surplus bytes are mostly spaces, which JSON allows after the document, so that size alone
// decides those rows.
void TestAPIClient::bodyCeilingAndByteOrderMark_data()
{
    using Response = TestHttpServer::Response;

    QTest::addColumn<Response>("response");
    QTest::addColumn<qint64>("maxBodySize");
    QTest::addColumn<QString>("message"); // a pattern; empty: the snapshot loads

    // 65536 bytes, which the message shows as "64 kB".
    constexpr qint64 small = 64 << 10;
    const QByteArray valid = SnapshotJson::write(DemoData::snapshot());
    // Sends the whole valid body under a false length. The server's own Content-Length is switched
    // off so that the response carries just the one given here.
    const auto announcing = [&valid](const QByteArray &length) {
        Response response = Response::json(valid);
        response.contentLength = false;
        response.headers.append(qMakePair(QByteArray("Content-Length"), length));
        return response;
    };

    const QString pastSmall = QRegularExpression::escape(tooLarge.arg(u"64 kB"_s));
    // The announced length is a hint: far more than arrives is no reason to
    // allocate it, and the short body is reported as cut off (Qt may notice first).
    QTest::newRow("announced far above what is sent")
        << announcing("400000000") << BodyLimits::snapshot
        << u"The connection closed before the whole answer arrived\\.|Connection closed.*"_s;
    // 2000000000 is beyond the 512 MB ceiling, so the announcement alone is enough to refuse. The
    // 400000000 of the row before is below it and has to be disproved by what arrives.
    QTest::newRow("announced above the ceiling")
        << announcing("2000000000") << BodyLimits::snapshot << QRegularExpression::escape(tooLarge.arg(u"512 MB"_s));
    // One byte over is the smallest length refused. The row "exactly the ceiling" holds the other
    // side of that edge.
    QTest::newRow("announced above a small ceiling") << announcing(QByteArray::number(small + 1)) << small << pastSmall;

    Response endless = Response::json("{\"log\":\"line\"}\n");
    // Data keeps coming, so the time-out for silence never applies; the ceiling is what stops this
    // answer.
    endless.behaviour = TestHttpServer::Behaviour::endless;
    QTest::newRow("streams past the ceiling") << endless << small << pastSmall;
    Response unannounced = Response::json(valid + QByteArray(small, ' '));
    unannounced.contentLength = false;
    QTest::newRow("unannounced body past the ceiling") << unannounced << small << pastSmall;
    // Counted as decompressed: a small deflated body may unpack far past it.
    QTest::newRow("deflated past the ceiling")
        << Response::deflated(valid + QByteArray(4 * small, ' ')) << small << pastSmall;
    // Qt's own ratio check would refuse these; only the ceiling bounds them.
    const QByteArray roomy = valid + QByteArray(24 << 20, ' ');
    QTest::newRow("gzip at a high ratio") << Response::gzipped(roomy) << BodyLimits::snapshot << QString();
    QTest::newRow("deflate at a high ratio") << Response::deflated(roomy) << BodyLimits::snapshot << QString();
    QTest::newRow("gzip past the ceiling") << Response::gzipped(roomy) << small << pastSmall;
    // A body that can't be unpacked says what failed, never a bare "failed: ".
    Response damaged = Response::gzipped(valid);
    // XOR with a value other than zero is sure to change the byte. Gzip's fixed header takes up
    // bytes 0 to 9, so both changes fall behind it.
    damaged.body[12] = char(damaged.body[12] ^ 0x5a);
    damaged.body[20] = char(damaged.body[20] ^ 0x5a);
    // The whole message must match, so its last character can be neither a colon nor white space.
    // A text ending in "failed: " is rejected, and (?s) lets the message run over several lines.
    QTest::newRow("damaged gzip") << damaged << BodyLimits::snapshot << u"(?s).*[^:\\s]"_s;
    // Padded to 65536 bytes in total, which must still load. This needs the demo document itself
    // to be no longer than that.
    QTest::newRow("exactly the ceiling") << Response::json(valid + QByteArray(small - valid.size(), ' ')) << small
                                         << QString();

    // One byte order mark may lead the document; anywhere else it is not JSON.
    const QByteArray bom = "\xEF\xBB\xBF";
    const QString notJson = QRegularExpression::escape(
        u"The Orvane ERP server sent data that can't be read: the document is not valid JSON (The JSON document has "
        u"an improper structure: missing or superfluous commas, braces, missing keys, etc.)"_s);
    QTest::newRow("byte order mark before the document")
        << Response::json(bom + valid) << BodyLimits::snapshot << QString();
    QTest::newRow("byte order mark before white space")
        << Response::json(bom + "\r\n " + valid) << BodyLimits::snapshot << QString();
    QTest::newRow("byte order mark after white space")
        << Response::json(" " + bom + valid) << BodyLimits::snapshot << notJson;
    // Puts the mark behind the document's first character, so it lands inside the JSON.
    QTest::newRow("byte order mark in the middle")
        << Response::json(valid.left(1) + bom + valid.mid(1)) << BodyLimits::snapshot << notJson;
    QTest::newRow("two byte order marks") << Response::json(bom + bom + valid) << BodyLimits::snapshot << notJson;
    // Once the mark is taken off nothing is left, so this counts as an empty document and not as
    // invalid JSON.
    QTest::newRow("byte order mark alone")
        << Response::json(bom) << BodyLimits::snapshot
        << QRegularExpression::escape(u"The Orvane ERP server sent data that can't be read: the document is empty"_s);
}

void TestAPIClient::bodyCeilingAndByteOrderMark()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(qint64, maxBodySize);
    QFETCH(QString, message);

    TestHttpServer server;
    server.route(snapshotPath, response);
    const auto result = fetch(server.baseUrl(), m_session, APIClient::defaultTimeout, maxBodySize);
    // A success must also carry the right content: padding, compression and a leading mark may not
    // alter the snapshot.
    if (message.isEmpty()) {
        QVERIFY2(result.hasValue(), qPrintable(messageOf(result)));
        QCOMPARE(result.value(), DemoData::snapshot());
    } else {
        const QString actual = messageOf(result);
        // Unlike failures(), this matches the message from end to end, so a row has to account for
        // all of its text.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message)).match(actual).hasMatch(),
                 qPrintable(actual));
    }
}

// Two mistakes are told apart: a scheme other than http or https, and a right scheme with no host.
// "localhost:8086" belongs to the first, because a URL parser takes "localhost" for the scheme.
void TestAPIClient::addressTyposAreNeverSent_data()
{
    QTest::addColumn<QString>("address"); // @PORT@ is the listening server's port
    QTest::addColumn<QString>("message");

    const QString noScheme = u"The Orvane ERP server address must start with http:// or https://."_s;
    const QString invalid = u"The Orvane ERP server address is invalid."_s;
    QTest::newRow("host and port without scheme") << u"localhost:@PORT@"_s << noScheme;
    QTest::newRow("host name only") << u"www.example.com"_s << noScheme;
    QTest::newRow("misspelt scheme") << u"htp://127.0.0.1:@PORT@"_s << noScheme;
    QTest::newRow("mail address") << u"mailto:ops@example.com"_s << noScheme;
    QTest::newRow("ftp") << u"ftp://127.0.0.1:@PORT@"_s << noScheme;
    QTest::newRow("scheme only") << u"http://"_s << invalid;
    QTest::newRow("no host, a path") << u"https:///api"_s << invalid;
    QTest::newRow("no host, a port") << u"http://:@PORT@"_s << invalid;
}

void TestAPIClient::addressTyposAreNeverSent()
{
    QFETCH(QString, address);
    QFETCH(QString, message);

    TestHttpServer server;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    // The port is that of a server really listening, so a request sent by mistake would arrive and
    // be counted. StrictMode keeps QUrl from mending the typo, as its tolerant default may do.
    const auto result = fetch(QUrl(address.replace(u"@PORT@"_s, QString::number(server.port())), QUrl::StrictMode),
                              m_session);
    QCOMPARE(messageOf(result), message);
    QCOMPARE(server.requests().size(), 0);
}

void TestAPIClient::closingTheSessionEndsItsExchanges()
{
    TestHttpServer server;
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    server.route(snapshotPath, stall);
    // A session for this test alone: it stays closed afterwards, which would fail later tests if
    // it were the common one.
    QNetworkAccessManager session;

    // A wait far beyond the test's own ends when the session closes...
    auto waiting = APIClient(server.baseUrl(), &session, 600s).fetchSnapshotIfChanged();
    // Waits until the request has reached the server, so that the session is closed in the middle
    // of an exchange and not before it began.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10'000);
    ReplyRegistry::of(session).close();
    const auto aborted = QCoro::waitFor(waiting);
    QVERIFY(!aborted.hasValue());
    // Ended by the close, not by the 600 s limit.
    QVERIFY(!std::get<TransportError>(aborted.error()).timedOut);

    // ...nothing is sent while it stays closed...
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    // The route now holds a good answer, so the closed session is the one reason left for a
    // failure. The count staying at 1 shows that nothing went out.
    QVERIFY(!fetch(server.baseUrl(), &session).hasValue());
    QCOMPARE(server.requests().size(), 1);

    // ...and a new session fetches again; other sessions were never affected.
    QVERIFY(fetch(server.baseUrl(), m_session).hasValue());
    QNetworkAccessManager fresh;
    QVERIFY(fetch(server.baseUrl(), &fresh).hasValue());
    // The stalled request, one through the common session and one through the fresh one.
    QCOMPARE(server.requests().size(), 3);
}

void TestAPIClient::deletingTheSessionEndsItsExchanges()
{
    TestHttpServer server;
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    server.route(snapshotPath, stall);
    // Held by pointer so that the test can pick the moment of deletion, while the request is still
    // open.
    auto session = std::make_unique<QNetworkAccessManager>();

    // Resumed from inside the session's teardown, an operation that asks the
    // same session again (as a load then asks for the update check) is
    // refused without anything being sent.
    auto twice = [](QNetworkAccessManager *through, QUrl base) -> QCoro::Task<std::pair<bool, bool>> {
        // The session and the address come in as parameters because a coroutine keeps copies of
        // those in its frame. Captures would belong to the lambda object, which is gone after this
        // statement while the coroutine is still suspended.
        const bool first = (co_await APIClient(base, through, 600s).fetchSnapshotIfChanged()).hasValue();
        const bool second = (co_await APIClient(base, through, 600s).fetchSnapshotIfChanged()).hasValue();
        co_return std::pair(first, second);
    }(session.get(), server.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10'000);
    session.reset();
    // No event loop has run since the reset, so both fetches must have ended within the deletion
    // itself. A task still waiting here would be left with a session that no longer exists.
    QVERIFY(twice.isReady());
    QCOMPARE(QCoro::waitFor(twice), std::pair(false, false));
    QCOMPARE(server.requests().size(), 1);
}

void TestAPIClient::outageNamed_data()
{
    // The name the certificate is made out to, whether this process trusts
    // its authority, and whether anything listens at the address.
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << "IP:127.0.0.1"_ba << false << false
                             << u"The Orvane ERP server refused the connection. Check the address and that the server "
                                u"is running."_s;
    QTest::newRow("untrusted authority")
        << "IP:127.0.0.1"_ba << false << true
        << u"The Orvane ERP server's certificate is not from an authority this computer trusts."_s;
    // The authority is trusted in this row so that the name is the one thing wrong with the
    // certificate.
    QTest::newRow("certificate for another name")
        << "DNS:erp.example"_ba << true << true
        << u"The Orvane ERP server's certificate is made out to another name than the one in the address."_s;
}

void TestAPIClient::outageNamed()
{
    QFETCH(QByteArray, subject);
    QFETCH(bool, trusted);
    QFETCH(bool, listening);
    QFETCH(QString, message);
    TestHttpServer server;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    const TestCertificateAuthority authority(subject);
    // Stops with the authority's own error if the certificate couldn't be made, before that can
    // pass for a wrong outage message.
    QVERIFY2(authority.isValid(), qPrintable(authority.error()));
    TestTlsFrontend tls(authority, server.port());

    // Without a listener the address is plain http at a closed port, so the connection fails
    // before any certificate matters.
    const QUrl base = listening ? tls.baseUrl() : QUrl(u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()));
    // Has to come before the fetch, whose handshake is where the certificate is judged.
    if (trusted)
        authority.trustInThisProcess();
    const auto result = fetch(base, m_session, 10s);
    QCOMPARE(messageOf(result), message);
    // Qt's own words stay with the failure.
    QVERIFY(!std::get<TransportError>(result.error()).message.isEmpty());
    // A connection refused or a failed handshake ends the exchange before the HTTP request, so the
    // server behind the TLS front sees none.
    QCOMPARE(server.requestCount(snapshotPath), 0);
}

// Each row pairs what the client remembers from an earlier answer with what the server does now.
// The last column is the ETag to remember next; it isn't looked at in rows that fail.
void TestAPIClient::revalidation_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    QTest::addColumn<QByteArray>("knownEtag");
    QTest::addColumn<QByteArray>("knownLastModified");
    QTest::addColumn<QString>("outcome"); // "unchanged", "snapshot" or the failure's message
    QTest::addColumn<QByteArray>("etagAfter");

    const QByteArray body = SnapshotJson::write(DemoData::snapshot());
    const QByteArray date = "Tue, 15 Dec 2026 14:05:00 GMT";
    const auto validated = TestHttpServer::Response::validated(body, "\"v1\"", date);
    // A copy that answers 200 with the full body whatever the request's conditions, as a server
    // without support for them would.
    auto ignoring = validated;
    ignoring.honoursValidators = false;
    auto unasked304 = TestHttpServer::Response::json({}, 304);
    unasked304.contentLength = false;

    QTest::newRow("200 with validators, first load")
        << validated << QByteArray() << QByteArray() << u"snapshot"_s << QByteArray("\"v1\"");
    QTest::newRow("304 to the ETag") << validated << QByteArray("\"v1\"") << QByteArray() << u"unchanged"_s
                                     << QByteArray("\"v1\"");
    // The client knew no ETag here, so the "v1" expected afterwards can only have come with the
    // 304 itself.
    QTest::newRow("304 to the date alone")
        << validated << QByteArray() << date << u"unchanged"_s << QByteArray("\"v1\"");
    // The date still matches but the ETag doesn't, and the ETag decides: HTTP gives If-None-Match
    // precedence over If-Modified-Since.
    QTest::newRow("changed ETag: 200 and the new one")
        << validated << QByteArray("\"v0\"") << date << u"snapshot"_s << QByteArray("\"v1\"");
    QTest::newRow("server ignores validators")
        << ignoring << QByteArray("\"v1\"") << QByteArray() << u"snapshot"_s << QByteArray("\"v1\"");
    // The old ETag must be forgotten. Kept beside a newer body, it could later confirm content it
    // doesn't belong to.
    QTest::newRow("200 without validators") << TestHttpServer::Response::json(body) << QByteArray("\"v1\"")
                                            << QByteArray() << u"snapshot"_s << QByteArray();
    QTest::newRow("304 unasked is a failure") << unasked304 << QByteArray() << QByteArray()
                                              << u"The Orvane ERP server returned status 304."_s << QByteArray();
    QTest::newRow("failure") << TestHttpServer::Response::json(body, 503) << QByteArray("\"v1\"") << QByteArray()
                             << u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s
                             << QByteArray();
}

void TestAPIClient::revalidation()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(QByteArray, knownEtag);
    QFETCH(QByteArray, knownLastModified);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, etagAfter);

    TestHttpServer server;
    server.route(snapshotPath, response);
    const APIClient client(server.baseUrl(), m_session);
    const auto result = QCoro::waitFor(
        client.fetchSnapshotIfChanged(HttpValidators{knownEtag, knownLastModified}, nullptr, {}, true));

    // The validators known go out as the conditional headers, and only they.
    QCOMPARE(server.requests().size(), 1);
    const auto &headers = server.requests().first().headers;
    // value() gives an empty array for a header that wasn't sent, so these two lines also cover
    // the rows in which a validator is unknown.
    QCOMPARE(headers.value("if-none-match"), knownEtag);
    QCOMPARE(headers.value("if-modified-since"), knownLastModified);

    // In a row meant to succeed, the error text is compared with "snapshot" or "unchanged" and so
    // appears in the test's output.
    if (!result) {
        QCOMPARE(errorMessage(result.error()), outcome);
        return;
    }
    const APIClient::SnapshotAnswer &answer = result.value();
    QCOMPARE(answer.notModified ? u"unchanged"_s : u"snapshot"_s, outcome);
    QCOMPARE(answer.validators.etag, etagAfter);
    if (answer.notModified) {
        QVERIFY(answer.body.isEmpty());
        // A 304 has no body, which is what revalidation saves: the snapshot isn't transferred
        // again.
        QCOMPARE(server.bodyBytesSent(), 0);
    } else {
        QCOMPARE(answer.snapshot, DemoData::snapshot());
        // The body is handed on byte for byte as served, beside the snapshot parsed from it.
        QCOMPARE(answer.body, response.body);
    }
}

void TestAPIClient::validatorsThatCouldAddHeaderLinesAreDropped()
{
    // The ETag holds a line break that would start a header line of its own when sent back, and
    // the date is 2000 bytes long. Neither is kept.
    const HttpValidators checked = HttpValidators::checked("\"a\"\r\nX-Injected: 1", QByteArray(2000, 'x'));
    QVERIFY(checked.isEmpty());
    // Blanks around the value are trimmed, while the space inside the quotes and the W/ prefix of
    // a weak ETag belong to it and stay.
    const HttpValidators fine = HttpValidators::checked(" W/\"a b\" ", "Tue, 15 Dec 2026 14:05:00 GMT");
    QCOMPARE(fine.etag, QByteArray("W/\"a b\""));
    QCOMPARE(fine.lastModified, QByteArray("Tue, 15 Dec 2026 14:05:00 GMT"));
}

// Creates a QCoreApplication before the test object, which gives the event loop that waitFor and
// the network classes need, without a display. The moc file is included below because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
