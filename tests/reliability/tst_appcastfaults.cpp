// The update check over https against a misbehaving update host: whatever
// the host or the network does, the check ends, silently, with no update, and
// the state records that a check has finished. Only a readable, newer appcast
// reached over a trusted connection offers an update.
//
// The host is a TestHttpServer behind a TLS front whose throwaway authority
// is trusted by this test process only.

#include "RequestCount.h"
#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"
#include "TestTls.h"

#include "state/AppViewModel.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Response = TestHttpServer::Response;
using Behaviour = TestHttpServer::Behaviour;

const QByteArray appcastPath = TestPaths::appcast;
const QByteArray otherPath = "/mirror/appcast.json";
const QByteArray newerAppcast =
    R"({"version": "99.0", "notes": "Faster", "download_url": "https://example.com/orvane.tar.gz"})";

} // namespace

Q_DECLARE_METATYPE(Response)

class TestAppcastFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void responses_data();
    void responses();
    void nothingListening();
    void untrustedCertificate();
    void redirectToPlainHttpIsRefused();
    void redirectToFileIsRefused();
    void addressesThatAreNotHttps_data();
    void addressesThatAreNotHttps();

private:
    // Runs one check from the state and waits, within a bound, until it has finished.
    void check(const QUrl &appcast, std::optional<AppUpdate> &update, std::chrono::milliseconds timeout = 5s)
    {
        TestSettings settings;
        AppViewModel viewModel(AppViewModel::Services{&m_session, 1s, {appcast, &m_session, timeout}, {}});
        auto task = viewModel.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(viewModel.didCheckUpdates(), 20'000);
        update = viewModel.update();
    }

    TestCertificateAuthority m_authority;
    QNetworkAccessManager m_session;
};

void TestAppcastFaults::initTestCase()
{
    QVERIFY2(m_authority.isValid(), qPrintable(m_authority.error()));
    m_authority.trustInThisProcess();
}

void TestAppcastFaults::responses_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<Response>("other"); // what otherPath answers
    QTest::addColumn<std::chrono::milliseconds>("timeout");
    QTest::addColumn<bool>("offered");        // an update is offered
    QTest::addColumn<int>("appcastRequests"); // requests the host saw (see RequestCount)

    const Response none;
    const auto normal = std::chrono::milliseconds(5s);

    // The cases that do offer one, so that the others cannot pass by failing the handshake.
    QTest::newRow("newer appcast") << Response::json(newerAppcast) << none << normal << true << 1;
    QTest::newRow("deflated newer appcast") << Response::deflated(newerAppcast) << none << normal << true << 1;
    QTest::newRow("byte order mark before the appcast")
        << Response::json("\xEF\xBB\xBF" + newerAppcast) << none << normal << true << 1;
    QTest::newRow("redirect to another path")
        << Response::redirect(otherPath) << Response::json(newerAppcast) << normal << true << 1;
    // The head drips too, and Qt counts the time-out across it as a whole, so
    // the body is long enough to take about two time-outs after a head that
    // arrives within a third of one, never silent for more than a twentieth:
    // a sanitizer build on a machine whose cores are busy still answers.
    const QByteArray longNotes = QByteArray(R"({"version": "99.0", "notes": ")") + QByteArray(800, 'x')
        + R"(", "download_url": "https://example.com/orvane.tar.gz"})";
    Response steady = Response::json(longNotes);
    steady.behaviour = Behaviour::drip;
    steady.dripBytes = 20;
    steady.dripPause = 100ms;
    QTest::newRow("slow in total, never silent") << steady << none << std::chrono::milliseconds(2s) << true << 1;

    Response refused;
    refused.behaviour = Behaviour::closeAtOnce;
    QTest::newRow("reset before a reply") << refused << none << normal << false << RequestCount::retried;
    Response graceful;
    graceful.behaviour = Behaviour::raw;
    QTest::newRow("closed without a byte") << graceful << none << normal << false << RequestCount::retried;
    Response cut = Response::json(newerAppcast);
    cut.behaviour = Behaviour::closeMidBody;
    cut.cutAfter = 20;
    QTest::newRow("reset mid-body") << cut << none << normal << false << RequestCount::retried;
    Response longer = Response::json(newerAppcast);
    longer.contentLength = false;
    longer.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(newerAppcast.size() + 100)));
    QTest::newRow("Content-Length longer than the body") << longer << none << normal << false << RequestCount::retried;
    Response half = Response::json(newerAppcast.left(newerAppcast.size() / 2));
    half.contentLength = false;
    QTest::newRow("half a appcast, no length") << half << none << normal << false << RequestCount::retried;
    Response chunked;
    chunked.behaviour = Behaviour::raw;
    chunked.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + newerAppcast + "\r\n0\r\n\r\n";
    QTest::newRow("broken chunked framing") << chunked << none << normal << false << RequestCount::retried;
    Response garbage;
    garbage.behaviour = Behaviour::raw;
    garbage.body = "SSH-2.0-OpenSSH_9.2\r\n";
    QTest::newRow("not HTTP") << garbage << none << normal << false << RequestCount::retried;

    QTest::newRow("204 empty") << Response::json({}, 204) << none << normal << false << 1;
    QTest::newRow("299 empty") << Response::json({}, 299) << none << normal << false << 1;
    for (int status : {300, 404, 500, 503})
        QTest::addRow("%d with a newer appcast", status)
            << Response::json(newerAppcast, status) << none << normal << false << 1;
    Response notModified;
    notModified.status = 304;
    notModified.contentLength = false;
    QTest::newRow("304") << notModified << none << normal << false << 1;
    QTest::newRow("captive portal page") << Response::json("<html><body>Sign in to the Wi-Fi</body></html>") << none
                                         << normal << false << 1;
    Response corrupt = Response::json("\x1f\x8b\x08\x00not a gzip stream");
    corrupt.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    QTest::newRow("corrupt gzip") << corrupt << none << normal << false << 1;
    QTest::newRow("decompression bomb") << Response::deflated(QByteArray(64 << 20, ' ') + newerAppcast) << none
                                        << normal << false << 1;
    QTest::newRow("byte order mark inside the appcast")
        << Response::json("{\xEF\xBB\xBF" + newerAppcast.mid(1)) << none << normal << false << 1;
    Response huge = Response::json(newerAppcast);
    huge.contentLength = false;
    huge.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("2000000000")));
    QTest::newRow("announces 2 GB") << huge << none << normal << false << 1;
    // Past the appcast's ceiling of 1 MiB, a few round trips of the TLS front.
    Response endless = Response::json(newerAppcast);
    endless.behaviour = Behaviour::endless;
    QTest::newRow("streams without end") << endless << none << normal << false << 1;
    QTest::newRow("redirect loop") << Response::redirect(appcastPath) << none << normal << false << RequestCount::loop;

    Response stall;
    stall.behaviour = Behaviour::stall;
    QTest::newRow("accepted, never answered") << stall << none << std::chrono::milliseconds(400ms) << false << 1;
    Response slowHead = Response::json(newerAppcast);
    slowHead.behaviour = Behaviour::drip;
    slowHead.dripBytes = 8;
    slowHead.dripPause = 900ms;
    QTest::newRow("headers slower than the time-out")
        << slowHead << none << std::chrono::milliseconds(400ms) << false << 1;
}

void TestAppcastFaults::responses()
{
    QFETCH(Response, response);
    QFETCH(Response, other);
    QFETCH(std::chrono::milliseconds, timeout);
    QFETCH(bool, offered);
    QFETCH(int, appcastRequests);

    TestHttpServer host;
    host.route(appcastPath, response);
    host.route(otherPath, other);
    TestTlsFrontend tls(m_authority, host.port());
    QUrl appcast = tls.baseUrl();
    appcast.setPath(QString::fromLatin1(appcastPath));

    std::optional<AppUpdate> update;
    check(appcast, update, timeout);
    if (QTest::currentTestFailed())
        return;
    if (offered) {
        QVERIFY(update.has_value());
        QCOMPARE(update->version, u"99.0"_s);
        QCOMPARE(update->downloadURL, QUrl(u"https://example.com/orvane.tar.gz"_s));
    } else {
        QVERIFY2(!update.has_value(), qPrintable(update ? update->version : QString()));
    }

    const int count = host.requestCount(appcastPath);
    QVERIFY2(RequestCount::matches(count, appcastRequests), qPrintable(QString::number(count)));
    // The check adds no header of its own.
    for (const TestHttpServer::Request &request : host.requests()) {
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(!request.headers.contains("accept"));
    }
}

void TestAppcastFaults::nothingListening()
{
    std::optional<AppUpdate> update;
    check(QUrl(u"https://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()) + QString::fromLatin1(appcastPath)), update);
    QVERIFY(!update.has_value());
}

void TestAppcastFaults::untrustedCertificate()
{
    // Signed by an authority nobody trusts: the handshake fails and no request is sent.
    const TestCertificateAuthority stranger;
    QVERIFY2(stranger.isValid(), qPrintable(stranger.error()));
    TestHttpServer host;
    host.route(appcastPath, Response::json(newerAppcast));
    TestTlsFrontend tls(stranger, host.port());
    QUrl appcast = tls.baseUrl();
    appcast.setPath(QString::fromLatin1(appcastPath));

    std::optional<AppUpdate> update;
    check(appcast, update);
    QVERIFY(!update.has_value());
    QCOMPARE(tls.handshakes(), 0);
    QCOMPARE(host.requestCount(appcastPath), 0);
}

void TestAppcastFaults::redirectToPlainHttpIsRefused()
{
    // The appcast moves to plain http, where anybody on the way could write it.
    TestHttpServer plain;
    plain.route(appcastPath, Response::json(newerAppcast));
    TestHttpServer host;
    QUrl target = plain.baseUrl();
    target.setPath(QString::fromLatin1(appcastPath));
    host.route(appcastPath, Response::redirect(target.toEncoded()));
    TestTlsFrontend tls(m_authority, host.port());
    QUrl appcast = tls.baseUrl();
    appcast.setPath(QString::fromLatin1(appcastPath));

    std::optional<AppUpdate> update;
    check(appcast, update);
    QVERIFY(!update.has_value());
    QCOMPARE(host.requestCount(appcastPath), 1);
    QCOMPARE(plain.requestCount(appcastPath), 0);
}

void TestAppcastFaults::redirectToFileIsRefused()
{
    // A newer appcast where the redirect points: following it would offer an update.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"appcast.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(newerAppcast);
    file.close();

    TestHttpServer host;
    host.route(appcastPath, Response::redirect(QUrl::fromLocalFile(file.fileName()).toEncoded()));
    TestTlsFrontend tls(m_authority, host.port());
    QUrl appcast = tls.baseUrl();
    appcast.setPath(QString::fromLatin1(appcastPath));

    std::optional<AppUpdate> update;
    check(appcast, update);
    QVERIFY(!update.has_value());
    QCOMPARE(host.requestCount(appcastPath), 1);
}

void TestAppcastFaults::addressesThatAreNotHttps_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << u"file:@FILE@"_s;
    QTest::newRow("data") << u"data:application/json,@APPCAST@"_s;
}

void TestAppcastFaults::addressesThatAreNotHttps()
{
    QFETCH(QString, address);
    // A newer appcast where the address points: reading it would offer an update.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"appcast.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(newerAppcast);
    file.close();

    std::optional<AppUpdate> update;
    address.replace(u"@FILE@"_s, file.fileName());
    address.replace(u"@APPCAST@"_s, QString::fromLatin1(newerAppcast.toPercentEncoding()));
    check(QUrl(address), update);
    QVERIFY(!update.has_value());
}

QTEST_GUILESS_MAIN(TestAppcastFaults)
#include "tst_appcastfaults.moc"
