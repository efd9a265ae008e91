// What the user sees when the backend or the network misbehaves: every fault
// ends either online with the served snapshot or offline with the demo
// snapshot and a message that says what went wrong. Each case also checks one
// fact of the wire, so a case cannot pass by never reaching the server.

#include "RequestCount.h"
#include "StateFixture.h"

#include "model/DemoData.h"
#include "state/AppViewModel.h"
#include "stores/AppSettings.h"
#include "json/SnapshotJson.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Response = TestHttpServer::Response;
using Behaviour = TestHttpServer::Behaviour;

const QByteArray snapshotPath = TestPaths::snapshot;
const QByteArray otherPath = "/elsewhere/snapshot";

const QString notHttp = u"The Orvane ERP server address must start with http:// or https://."_s;
const QString timedOut = u"The Orvane ERP server did not respond in time."_s;
const QString unreadableData = u"The Orvane ERP server sent data that can't be read: "_s;

// A snapshot no built-in one equals, so "online with the served snapshot" is
// told apart from every fallback.
AppSnapshot servedSnapshot()
{
    AppSnapshot snapshot;
    snapshot.ownerName = u"Served Owner"_s;
    snapshot.headline = u"From the loopback backend"_s;
    snapshot.metrics = {Metric{u"m1"_s, u"Open orders"_s, u"12"_s, std::nullopt}};
    snapshot.items = {FeedItem{u"i1"_s, u"Orders"_s, u"SO-1"_s, u"Acme"_s, std::nullopt, std::nullopt, true}};
    return snapshot;
}

QByteArray servedJson()
{
    return SnapshotJson::write(servedSnapshot());
}

} // namespace

Q_DECLARE_METATYPE(Response)

// The address to load, given the folder that holds a readable snapshot at api/v1/snapshot.
using AddressIn = QString (*)(const QString &folder);
Q_DECLARE_METATYPE(AddressIn)

class TestSnapshotFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void responses_data();
    void responses();
    void nothingListening_data();
    void nothingListening();
    void inactivityTimeOut_data();
    void inactivityTimeOut();
    void schemesThatAreNotHttp_data();
    void schemesThatAreNotHttp();
    void redirectToFileIsNotFollowed();
    void headersTooLargeAreNamedAtOnce_data();
    void headersTooLargeAreNamedAtOnce();

private:
    // A state whose update check is never sent: only the snapshot's load is looked at.
    struct Loader : StateFixture
    {
        explicit Loader(std::chrono::milliseconds timeout = 5s)
            : StateFixture(timeout, 1s, UpdateHost::none)
        {
        }
        // One whole load, as the application runs it, against `base`.
        const AppViewModel *loadFrom(const QString &base)
        {
            StateFixture::loadFrom(base);
            return viewModel();
        }
    };

    static void verifyOffline(const AppViewModel &viewModel, const QString &pattern)
    {
        QVERIFY(viewModel.isOffline());
        QCOMPARE(viewModel.snapshot(), DemoData::snapshot());
        QVERIFY2(viewModel.errorMessage().has_value(), "an offline state always says why");
        const QString message = *viewModel.errorMessage();
        const QRegularExpression expected(QRegularExpression::anchoredPattern(pattern));
        QVERIFY2(expected.match(message).hasMatch(), qPrintable(u"message: "_s + message));
        QVERIFY(!viewModel.isLoading());
        QVERIFY(viewModel.didCheckUpdates());
    }

    static void verifyOnline(const AppViewModel &viewModel)
    {
        QVERIFY2(!viewModel.isOffline(), qPrintable(viewModel.errorMessage().value_or(QString())));
        QCOMPARE(viewModel.errorMessage(), std::nullopt);
        QCOMPARE(viewModel.snapshot(), servedSnapshot());
        QVERIFY(!viewModel.isLoading());
    }
};

void TestSnapshotFaults::responses_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<Response>("other"); // what otherPath answers
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("message"); // pattern of the whole message when offline
    QTest::addColumn<int>("snapshotRequests");
    QTest::addColumn<int>("otherRequests");

    const QByteArray valid = servedJson();
    const Response none; // an unused route
    const QString esc = QRegularExpression::escape(unreadableData);

    Response graceful;
    graceful.behaviour = Behaviour::raw; // nothing at all, then an orderly close
    QTest::newRow("closed without a byte")
        << graceful << none << false << u"Connection closed"_s << RequestCount::retried << 0;

    Response longer = Response::json(valid);
    longer.contentLength = false;
    longer.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray(QByteArray::number(valid.size() + 500))));
    QTest::newRow("Content-Length longer than the body")
        << longer << none << false << u"(The connection closed before the whole answer arrived\\.|Connection closed)"_s
        << RequestCount::retried << 0;

    Response chunked;
    chunked.behaviour = Behaviour::raw;
    chunked.body = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "zz\r\n{\"ownerName\":\"x\"}\r\n0\r\n\r\n";
    // Qt reports no error for broken framing; the reader then finds nothing to read.
    QTest::newRow("broken chunked framing")
        << chunked << none << false << esc + u"the document is empty"_s << RequestCount::retried << 0;

    Response chunkedCut;
    chunkedCut.behaviour = Behaviour::raw;
    chunkedCut.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" + valid.left(40);
    QTest::newRow("chunk cut short by a close")
        << chunkedCut << none << false
        << u"(The connection closed before the whole answer arrived\\.|Connection closed)"_s << RequestCount::retried
        << 0;

    QTest::newRow("299 with an empty body")
        << Response::json({}, 299) << none << false << esc + u"the document is empty.*"_s << 1 << 0;

    Response multiple = Response::json(valid, 300);
    QTest::newRow("300 without Location")
        << multiple << none << false << u"The Orvane ERP server returned status 300\\."_s << 1 << 0;
    Response notModified;
    notModified.status = 304;
    notModified.contentLength = false;
    QTest::newRow("304") << notModified << none << false << u"The Orvane ERP server returned status 304\\."_s << 1 << 0;
    for (int status : {404, 500}) {
        QTest::addRow("%d with a snapshot body", status)
            << Response::json(valid, status) << none << false
            << u"The Orvane ERP server returned status %1\\."_s.arg(status) << 1 << 0;
    }
    QTest::newRow("503 with a snapshot body")
        << Response::json(valid, 503) << none << false
        << u"The Orvane ERP server is unavailable or under maintenance \\(status 503\\)\\."_s << 1 << 0;

    Response corrupt = Response::json("\x1f\x8b\x08\x00garbage that is not a gzip stream at all");
    corrupt.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    // Likewise for a stream that does not inflate.
    QTest::newRow("corrupt gzip") << corrupt << none << false << esc + u"the document is empty"_s << 1 << 0;
    QTest::newRow("deflated snapshot") << Response::deflated(valid) << none << true << QString() << 1 << 0;
    // 64 MB of blanks in front of a valid document: a few dozen kilobytes on
    // the wire. Within the body ceiling any ratio loads; what a body may
    // unpack to is bounded by the ceiling (see the client's own tests).
    QTest::newRow("compressed at a ratio of about 1000:1")
        << Response::deflated(QByteArray(64 << 20, ' ') + valid) << none << true << QString() << 1 << 0;

    QTest::newRow("redirect to another path")
        << Response::redirect(otherPath) << Response::json(valid) << true << QString() << 1 << 1;
    QTest::newRow("redirect loop") << Response::redirect(snapshotPath) << none << false << u"Too many redirects"_s
                                   << RequestCount::loop << 0;
    QTest::newRow("redirect ping-pong") << Response::redirect(otherPath, 307) << Response::redirect(snapshotPath, 308)
                                        << false << u"Too many redirects"_s << RequestCount::loop << RequestCount::loop;
}

void TestSnapshotFaults::responses()
{
    QFETCH(Response, response);
    QFETCH(Response, other);
    QFETCH(bool, online);
    QFETCH(QString, message);
    QFETCH(int, snapshotRequests);
    QFETCH(int, otherRequests);

    Loader state;
    TestHttpServer &server = state.server();
    server.route(snapshotPath, response);
    server.route(otherPath, other);

    const auto viewModel = state.loadFrom(server.baseUrl().toString());
    if (online)
        verifyOnline(*viewModel);
    else
        verifyOffline(*viewModel, message);

    const auto verifyCount = [&](const QByteArray &path, int expected) {
        const int count = server.requestCount(path);
        QVERIFY2(RequestCount::matches(count, expected),
                 qPrintable(u"%1 requests to "_s.arg(count) + QString::fromLatin1(path)));
    };
    verifyCount(snapshotPath, snapshotRequests);
    verifyCount(otherPath, otherRequests);
    // Every request that reached the server was the snapshot GET as the client sends it.
    for (const TestHttpServer::Request &request : server.requests()) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
    }
}

void TestSnapshotFaults::headersTooLargeAreNamedAtOnce_data()
{
    QTest::addColumn<Response>("response");
    Response hugeTag = Response::json(servedJson());
    hugeTag.headers.append(qMakePair(QByteArray("ETag"), '"' + QByteArray(1 << 20, 'a') + '"'));
    QTest::newRow("a 1 MiB ETag") << hugeTag;
    Response manyLines = Response::json(servedJson());
    for (int line = 0; line < 120; ++line)
        manyLines.headers.append(qMakePair("X-Line-" + QByteArray::number(line), QByteArray("v")));
    QTest::newRow("120 header lines") << manyLines;
}

// Qt keeps none of an answer's headers when they are more than it reads, and
// then waits for a body it can't frame, on a connection kept open, until the
// time-out: the answer is named for what it is as soon as its head is in,
// long before a time-out of a minute.
void TestSnapshotFaults::headersTooLargeAreNamedAtOnce()
{
    QFETCH(Response, response);
    response.keepAlive = true;
    Loader state(60s);
    state.server().route(snapshotPath, response);
    QElapsedTimer clock;
    clock.start();
    const auto viewModel = state.loadFrom(state.server().baseUrl().toString());
    verifyOffline(*viewModel, QRegularExpression::escape(u"The server's answer headers are too large."_s));
    QCOMPARE_LT(clock.elapsed(), 30000);
    QCOMPARE(state.server().requestCount(snapshotPath), 1);
}

void TestSnapshotFaults::nothingListening_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4") << u"127.0.0.1"_s;
    QTest::newRow("IPv6") << u"[::1]"_s;
}

void TestSnapshotFaults::nothingListening()
{
    QFETCH(QString, host);
    Loader state(10s);
    const quint16 port = TestHttpServer::closedPort();
    QVERIFY(port != 0);

    // The wire fact: the connection attempt is refused (or the address is
    // unreachable where there is no IPv6), never mistaken for a time-out.
    const auto viewModel = state.loadFrom(u"http://%1:%2"_s.arg(host).arg(port));
    verifyOffline(*viewModel, u"(Connection refused|Network unreachable|Host unreachable|.*[Aa]ddress.*)"_s);
}

void TestSnapshotFaults::inactivityTimeOut_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("online");

    Response stall;
    stall.behaviour = Behaviour::stall;
    QTest::newRow("accepted, never answered") << stall << false;

    // Headers arrive a few bytes at a time, each piece later than the time-out.
    Response slowHead = Response::json(servedJson());
    slowHead.behaviour = Behaviour::drip;
    slowHead.dripBytes = 8;
    slowHead.dripPause = 900ms;
    QTest::newRow("headers slower than the time-out") << slowHead << false;

    // The whole transfer takes several time-outs, but it never goes silent for one.
    Response steady = Response::json(servedJson());
    steady.behaviour = Behaviour::drip;
    steady.dripBytes = qMax<qsizetype>(1, (steady.body.size() + 200) / 12);
    steady.dripPause = 100ms;
    QTest::newRow("body slower in total, never silent") << steady << true;
}

void TestSnapshotFaults::inactivityTimeOut()
{
    QFETCH(Response, response);
    QFETCH(bool, online);

    Loader state(400ms);
    TestHttpServer &server = state.server();
    server.route(snapshotPath, response);

    QElapsedTimer clock;
    clock.start();
    const auto viewModel = state.loadFrom(server.baseUrl().toString());
    if (online) {
        verifyOnline(*viewModel);
        QVERIFY2(clock.elapsed() > 800, "the steady body must have outlasted two time-outs");
    } else {
        verifyOffline(*viewModel, QRegularExpression::escape(timedOut));
    }
    QCOMPARE(server.requestCount(snapshotPath), 1);
}

void TestSnapshotFaults::schemesThatAreNotHttp_data()
{
    QTest::addColumn<AddressIn>("address");
    QTest::newRow("file") << AddressIn(
        [](const QString &folder) { return QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded); });
    QTest::newRow("data") << AddressIn([](const QString &) -> QString {
        return u"data:application/json;base64,"_s + QString::fromLatin1(servedJson().toBase64());
    });
    QTest::newRow("ftp") << AddressIn(
        [](const QString &) { return u"ftp://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()); });
}

void TestSnapshotFaults::schemesThatAreNotHttp()
{
    QFETCH(AddressIn, address);
    Loader state;

    // A readable snapshot sits where a file: address would find it; reading
    // it would make the state online.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"api/v1"_s));
    QFile file(dir.filePath(u"api/v1/snapshot"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(servedJson());
    file.close();

    const auto viewModel = state.loadFrom(address(dir.path()));
    verifyOffline(*viewModel, QRegularExpression::escape(notHttp));
}

void TestSnapshotFaults::redirectToFileIsNotFollowed()
{
    Loader state;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"snapshot.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(servedJson());
    file.close();

    TestHttpServer &server = state.server();
    server.route(snapshotPath, Response::redirect(QUrl::fromLocalFile(file.fileName()).toEncoded()));
    // Qt refuses to follow a redirect to a less safe scheme and hands over the
    // redirect itself, which the status check turns away.
    const auto viewModel = state.loadFrom(server.baseUrl().toString());
    verifyOffline(*viewModel, u"The Orvane ERP server returned status 302\\."_s);
    QCOMPARE(server.requestCount(snapshotPath), 1);
}

QTEST_GUILESS_MAIN(TestSnapshotFaults)
#include "tst_snapshotfaults.moc"
