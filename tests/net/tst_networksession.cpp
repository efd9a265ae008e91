/*
 * Exercises exchanges that run on a NetworkSession's own thread while the test's thread starts
 * them, waits for them or ends them. Each exchange goes from HttpExchange::get to a local server,
 * and its outcome is taken with QCoro::waitFor, which turns this thread's event loop until the
 * result is there. The cases differ in what ends the exchange: a full body, the loss of its owner,
 * closing the session or destroying it.
 */
#include "net/BodyLimits.h"
#include "net/HttpExchange.h"
#include "net/NetworkSession.h"

#include "TestHttpServer.h"
#include "TestHttpServerThread.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Outcome = Expected<HttpExchange::Answer, FetchError>;

// The default of ten minutes, passed to Qt as 600000 ms, keeps the transfer time-out out of the
// way, so a stalled exchange ends through what the test does.
QNetworkRequest requestFor(const QUrl &base, std::chrono::milliseconds timeout = 600s)
{
    QUrl url = base;
    url.setPath(QString::fromLatin1(TestPaths::snapshot));
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    return request;
}

TestHttpServer::Response stalling()
{
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    return stall;
}

} // namespace

// The network thread runs its exchanges on a thread of its own; these tests
// are about what the waiting thread sees of them.
class TestNetworkSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionLivesOnAnotherThread();
    void bodyIsCollectedWithoutTheWaitingThread();
    void cancellingAbortsTheExchange();
    void closingFromTheWaitingThreadEndsItsExchangesAtOnce();
    void endingTheSessionResumesWhoeverStillWaits();
};

void TestNetworkSession::sessionLivesOnAnotherThread()
{
    QNetworkAccessManager *session = NetworkSession::shared();
    QVERIFY(session->thread() != QThread::currentThread());
    QCOMPARE(NetworkSession::shared(), session);
}

void TestNetworkSession::bodyIsCollectedWithoutTheWaitingThread()
{
    // Large enough to arrive in many pieces.
    const QByteArray body(24 << 20, 'x');
    // The server needs a thread of its own here: this one sleeps without handling events while the
    // body is sent. The other cases can serve from this thread because their waits turn its loop.
    TestHttpServerThread server;
    server.route(TestPaths::snapshot, TestHttpServer::Response::json(body));
    QNetworkAccessManager *session = NetworkSession::shared();

    // Written on the session's thread and read on this one, hence atomic.
    std::atomic<bool> finishedThere = false;
    // A direct connection runs the lambda on the thread that emits the signal, so it needs nothing
    // from this thread's sleeping loop.
    const auto watching = connect(
        session, &QNetworkAccessManager::finished, session, [&] { finishedThere = true; }, Qt::DirectConnection);

    // Plain variables are enough for these three, as the progress callback is expected on this
    // thread; reportsHere checks that.
    int reports = 0;
    bool reportsHere = true;
    qint64 lastReceived = 0;
    auto exchange = HttpExchange::get(session, requestFor(server.baseUrl()), BodyLimits::snapshot, nullptr,
                                      [&](qint64 received, std::optional<qint64>) {
                                          ++reports;
                                          reportsHere = reportsHere && QThread::currentThread() == thread();
                                          lastReceived = received;
                                      });

    // This thread's loop does not turn while the whole body arrives.
    const QDeadlineTimer deadline(60s);
    // Sleeping instead of using QTest::qWait is the point: no event may be delivered here before
    // the body is complete.
    while (!finishedThere && !deadline.hasExpired())
        QThread::msleep(10);
    // The shared session outlives this function, and the lambda refers to a local variable.
    disconnect(watching);
    QVERIFY2(finishedThere, "the exchange did not finish on the session's thread within a minute");
    // The transfer is over, yet the result still needs this thread's loop to be handed over.
    QVERIFY(!exchange.isReady());

    // Then it hears of the progress once, as it stands, and of the outcome.
    const Outcome outcome = QCoro::waitFor(exchange);
    QVERIFY(outcome.hasValue());
    QCOMPARE(outcome.value().body.size(), body.size());
    QVERIFY(outcome.value().body == body);
    QVERIFY(reportsHere);
    QCOMPARE(reports, 1);
    // The single report carries the full 24 << 20 = 25165824 bytes, not the size of the first
    // piece.
    QCOMPARE(lastReceived, body.size());
}

void TestNetworkSession::cancellingAbortsTheExchange()
{
    TestHttpServer server;
    server.route(TestPaths::snapshot, stalling());
    // Held by pointer so that it can be destroyed while the exchange is still running.
    auto owner = std::make_unique<QObject>();

    auto exchange = HttpExchange::get(NetworkSession::shared(), requestFor(server.baseUrl()), BodyLimits::snapshot,
                                      owner.get());
    // Waits until the request has reached the server, so that the next step interrupts a running
    // exchange and not one yet to be sent.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10'000);
    owner.reset();
    const Outcome outcome = QCoro::waitFor(exchange);
    QVERIFY(!outcome.hasValue());
    // std::get throws if the error is of another type, so this line checks the type as well as the
    // kind.
    QCOMPARE(std::get<TransportError>(outcome.error()).kind, TransportError::Kind::cancelled);
}

void TestNetworkSession::closingFromTheWaitingThreadEndsItsExchangesAtOnce()
{
    // What quitting does: the session is closed from this thread, whose loop
    // may not turn again.
    TestHttpServer server;
    server.route(TestPaths::snapshot, stalling());
    // A session of its own, because closing the shared one would take it away from the other
    // cases.
    NetworkSession network;
    QNetworkAccessManager *session = network.manager();

    auto exchange = HttpExchange::get(session, requestFor(server.baseUrl()), BodyLimits::snapshot);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10'000);
    network.close();
    // Checked before the loop turns again: close() must have completed the exchange by the time it
    // returns.
    QVERIFY(exchange.isReady());
    const Outcome outcome = QCoro::waitFor(exchange);
    QVERIFY(!outcome.hasValue());
    QVERIFY(!std::get<TransportError>(outcome.error()).timedOut);

    // Closed, it sends nothing; a new one does.
    server.route(TestPaths::snapshot, TestHttpServer::Response::json("{}"));
    // The server would now answer, and the two bytes of "{}" fit the limit of 16, so the failure
    // can only come from the closed session. The request count staying at 1 confirms that nothing
    // was sent.
    QVERIFY(!QCoro::waitFor(HttpExchange::get(session, requestFor(server.baseUrl()), 16)).hasValue());
    QCOMPARE(server.requests().size(), 1);
    NetworkSession fresh;
    QVERIFY(QCoro::waitFor(HttpExchange::get(fresh.manager(), requestFor(server.baseUrl()), 16)).hasValue());
}

void TestNetworkSession::endingTheSessionResumesWhoeverStillWaits()
{
    // What the end of the process does when the loop never quit: the
    // session goes on its own thread and its caller here is resumed.
    TestHttpServer server;
    server.route(TestPaths::snapshot, stalling());
    auto network = std::make_unique<NetworkSession>();
    // A QPointer turns null when its object is destroyed, which lets the test see that the manager
    // is gone once reset() returns.
    const QPointer<QNetworkAccessManager> session = network->manager();

    auto exchange = HttpExchange::get(session, requestFor(server.baseUrl()), BodyLimits::snapshot);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10'000);
    network.reset();
    QVERIFY(!session);
    QVERIFY(exchange.isReady());
    const Outcome outcome = QCoro::waitFor(exchange);
    QVERIFY(!outcome.hasValue());
    QVERIFY(!std::get<TransportError>(outcome.error()).timedOut);
    // Losing the session must stay distinct from losing the owner, which
    // cancellingAbortsTheExchange expects to be reported as cancelled.
    QVERIFY(std::get<TransportError>(outcome.error()).kind != TransportError::Kind::cancelled);
}

QTEST_GUILESS_MAIN(TestNetworkSession)
#include "tst_networksession.moc"
