#include "model/DemoData.h"
#include "model/SnapshotJson.h"
#include "net/APIClient.h"

#include "TestHttpServer.h"
#include "TestPaths.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray snapshotPath = TestPaths::snapshot;

Expected<AppSnapshot, FetchError> fetch(const QUrl &base, QNetworkAccessManager *session,
                                        std::chrono::milliseconds timeout = APIClient::defaultTimeout)
{
    return QCoro::waitFor(APIClient(base, session, timeout).fetchSnapshot());
}

QString messageOf(const Expected<AppSnapshot, FetchError> &result)
{
    return result ? u"(success)"_s : errorMessage(result.error());
}

} // namespace

class TestAPIClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsOneGetWithAcceptHeader();
    void addressJoinsPaths_data();
    void addressJoinsPaths();
    void statusDecides_data();
    void statusDecides();
    void failures_data();
    void failures();
    void timesOutWithoutProgress();
    void slowButSteadyBodySucceeds();

private:
    QNetworkAccessManager m_session;
};

void TestAPIClient::sendsOneGetWithAcceptHeader()
{
    TestHttpServer server;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));

    const auto result = fetch(server.baseUrl(), &m_session);
    QVERIFY2(result.hasValue(), qPrintable(messageOf(result)));
    QCOMPARE(result.value(), DemoData::snapshot());

    QCOMPARE(server.requests().size(), 1);
    const auto &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, snapshotPath);
    QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
}

void TestAPIClient::addressJoinsPaths_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default") << u"http://127.0.0.1:8086"_s << u"http://127.0.0.1:8086/api/v1/snapshot"_s;
    QTest::newRow("root slash") << u"http://127.0.0.1:8086/"_s << u"http://127.0.0.1:8086/api/v1/snapshot"_s;
    QTest::newRow("base path") << u"http://127.0.0.1:8086/erp"_s << u"http://127.0.0.1:8086/erp/api/v1/snapshot"_s;
    QTest::newRow("base path with slash") << u"http://127.0.0.1:8086/erp/"_s
                                          << u"http://127.0.0.1:8086/erp/api/v1/snapshot"_s;
    QTest::newRow("encoded segment kept") << u"https://erp.example/a%20b"_s
                                          << u"https://erp.example/a%20b/api/v1/snapshot"_s;
    QTest::newRow("query kept") << u"http://h/erp?tenant=7"_s << u"http://h/erp/api/v1/snapshot?tenant=7"_s;
}

void TestAPIClient::addressJoinsPaths()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    const APIClient client(QUrl(base), &m_session);
    QCOMPARE(client.address(u"/api/v1/snapshot").toString(QUrl::FullyEncoded), expected);
}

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
    QTest::newRow("503") << 503 << false;
}

void TestAPIClient::statusDecides()
{
    QFETCH(int, status);
    QFETCH(bool, succeeds);

    // The body is a valid snapshot every time: only the status may decide.
    TestHttpServer server;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot()), status));

    const auto result = fetch(server.baseUrl(), &m_session);
    QCOMPARE(result.hasValue(), succeeds);
    if (!succeeds) {
        QVERIFY(std::holds_alternative<APIClientError>(result.error()));
        QCOMPARE(std::get<APIClientError>(result.error()), APIClientError::serverStatus(status));
        QCOMPARE(messageOf(result), u"The Orvane ERP server returned status %1."_s.arg(status));
    }
}

void TestAPIClient::failures_data()
{
    using Response = TestHttpServer::Response;
    using Behaviour = TestHttpServer::Behaviour;

    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("message"); // start of the message the user reads
    QTest::addColumn<bool>("transport");  // a failure of the exchange, not of the document

    const QByteArray valid = SnapshotJson::write(DemoData::snapshot());

    QTest::newRow("204 with empty body") << Response::json({}, 204)
                                         << u"The Orvane ERP server sent data that can't be read: the document is empty"_s << false;
    QTest::newRow("captive portal page") << Response::json("<html><body>Sign in</body></html>")
                                         << u"The Orvane ERP server sent data that can't be read: the document is not valid JSON"_s << false;
    Response half = Response::json(valid.left(valid.size() / 2));
    half.contentLength = false;
    QTest::newRow("half a body, no length") << half
                                            << u"The Orvane ERP server sent data that can't be read: the document is not valid JSON"_s << false;
    Response cut = Response::json(valid);
    cut.behaviour = Behaviour::closeMidBody;
    cut.cutAfter = 30;
    // Qt says either that the connection closed or, racing the close, that all is well with a short body.
    QTest::newRow("closed mid-body") << cut << QString() << true;
    Response refused;
    refused.behaviour = Behaviour::closeAtOnce;
    QTest::newRow("closed before a reply") << refused << u"Connection closed"_s << true;
    Response garbage;
    garbage.behaviour = Behaviour::raw;
    garbage.body = "SSH-2.0-OpenSSH_9.2\r\n";
    QTest::newRow("not HTTP") << garbage << QString() << true;
}

void TestAPIClient::failures()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(QString, message);
    QFETCH(bool, transport);

    TestHttpServer server;
    server.route(snapshotPath, response);
    const auto result = fetch(server.baseUrl(), &m_session);
    QVERIFY(!result.hasValue());
    const QString actual = messageOf(result);
    QVERIFY2(!actual.isEmpty(), "a failure always has a message");
    QVERIFY2(actual.startsWith(message, Qt::CaseInsensitive), qPrintable(actual));
    QCOMPARE(std::holds_alternative<TransportError>(result.error()), transport);
}

void TestAPIClient::timesOutWithoutProgress()
{
    TestHttpServer server;
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    server.route(snapshotPath, stall);

    const auto result = fetch(server.baseUrl(), &m_session, 300ms);
    QVERIFY(!result.hasValue());
    QVERIFY(std::holds_alternative<TransportError>(result.error()));
    QVERIFY(std::get<TransportError>(result.error()).timedOut);
    QCOMPARE(messageOf(result), u"The Orvane ERP server did not respond in time."_s);
}

void TestAPIClient::slowButSteadyBodySucceeds()
{
    // The time-out counts silence, not the whole transfer.
    TestHttpServer server;
    auto response = TestHttpServer::Response::json(SnapshotJson::write(AppSnapshot::empty()));
    response.behaviour = TestHttpServer::Behaviour::drip;
    response.dripBytes = 40;
    response.dripPause = 100ms;
    server.route(snapshotPath, response);

    const auto result = fetch(server.baseUrl(), &m_session, 400ms);
    QVERIFY2(result.hasValue(), qPrintable(messageOf(result)));
    QCOMPARE(result.value(), AppSnapshot::empty());
}

QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
