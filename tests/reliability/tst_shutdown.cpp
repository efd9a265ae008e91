// Quitting while the backend and the update host keep the client waiting:
// every waiting operation finishes as the application quits, so nothing is
// left suspended (the sanitizer build checks for what would leak), and
// nothing new is sent once the application is closing.
//
// Quitting is final for the process, so this is the only test here.

#include "StateFixture.h"

#include "state/AppViewModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitDuringFetchAndAppcastCheck();
};

void TestShutdown::quitDuringFetchAndAppcastCheck()
{
    // Time-outs far beyond the test's own: only quitting can end these waits.
    StateFixture state(600s, 600s);
    TestHttpServer &server = state.server();
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    server.route(TestPaths::snapshot, stall);
    server.route(TestPaths::appcast, stall);
    AppViewModel &viewModel = *state.viewModel();

    auto load = viewModel.load();
    auto check = viewModel.checkForUpdates();
    QSignalSpy received(&server, &TestHttpServer::requestReceived);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 10'000);
    QVERIFY(viewModel.isLoading());

    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    // Both waits ended with the loop: the load fell back to the demo state and
    // ran its own update check, which was refused without reaching the host.
    QVERIFY(!viewModel.isLoading());
    QVERIFY(viewModel.isOffline());
    QVERIFY(viewModel.didCheckUpdates());
    QCOMPARE(viewModel.update(), std::nullopt);
    QCOMPARE(server.requestCount(TestPaths::appcast), 1);
    QVERIFY(load.isReady());
    QVERIFY(check.isReady());
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
