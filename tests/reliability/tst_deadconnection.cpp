// A kept connection whose link drops, as when a VPN goes down after a good
// load: a request the client gave up on never reaches the backend once the
// link is back, and after the system reported a network change the next load
// starts on a fresh connection and names the outage at once.

#include "StateFixture.h"

#include "model/DemoData.h"
#include "net/NetworkReachability.h"
#include "json/SnapshotJson.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestDeadConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givenUpRequestNeverArrives();
    void networkChangeStartsFresh();
};

namespace {

// A good load whose connection the backend keeps open for the next one.
void loadOnKeptConnection(StateFixture &state)
{
    auto response = TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot()));
    response.keepAlive = true;
    state.server().route(TestPaths::snapshot, response);
    state.load();
}

} // namespace

void TestDeadConnection::givenUpRequestNeverArrives()
{
    StateFixture state(1s, 5s, StateFixture::UpdateHost::none);
    loadOnKeptConnection(state);
    AppViewModel &viewModel = *state.viewModel();
    QVERIFY(!viewModel.isOffline());

    state.server().setLinkDown(true);
    state.load();
    QCOMPARE(viewModel.errorMessage(), u"The Orvane ERP server did not respond in time."_s);

    // The connection it waited on is closed, not kept: once the link is
    // back, what the client gave up on is not answered to nobody.
    QTRY_COMPARE(state.server().openConnections(), 0);
    state.server().setLinkDown(false);
    state.load();
    QVERIFY(!viewModel.isOffline());
    QCOMPARE(state.server().requestCount(TestPaths::snapshot), 2);
}

void TestDeadConnection::networkChangeStartsFresh()
{
    // A time-out far beyond what the test waits for: only a fresh connection
    // can name the outage in time.
    StateFixture state(60s, 5s, StateFixture::UpdateHost::none);
    loadOnKeptConnection(state);
    AppViewModel &viewModel = *state.viewModel();
    QVERIFY(!viewModel.isOffline());

    NetworkReachability reachability;
    viewModel.watchNetwork(&reachability);
    state.server().setLinkDown(true, true);
    Q_EMIT reachability.reachabilityChanged(QNetworkInformation::Reachability::Disconnected);
    state.load();
    QVERIFY(viewModel.isOffline());
    QCOMPARE(viewModel.errorMessage(),
             u"The Orvane ERP server refused the connection. Check the address and that the server is running."_s);

    // Nothing was written into the dead connection either.
    state.server().setLinkDown(false);
    QCOMPARE(state.server().requestCount(TestPaths::snapshot), 1);
}

QTEST_GUILESS_MAIN(TestDeadConnection)
#include "tst_deadconnection.moc"
