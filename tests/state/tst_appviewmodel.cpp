#include "model/DemoData.h"
#include "model/SnapshotJson.h"
#include "net/AppSettings.h"
#include "state/AppViewModel.h"

#include "StateFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray snapshotPath = TestPaths::snapshot;
const QByteArray appcastPath = TestPaths::appcast;

AppSnapshot fetchedSnapshot()
{
    AppSnapshot snapshot;
    snapshot.ownerName = u"Mira"_s;
    snapshot.headline = u"Live from the backend"_s;
    snapshot.metrics = {Metric{u"m"_s, u"Orders"_s, u"3"_s, std::nullopt}};
    snapshot.items = {FeedItem{u"o"_s, u"Orders"_s, u"SO-1"_s, u"Acme"_s, std::nullopt, std::nullopt, true}};
    return snapshot;
}

// One backend and one update host on loopback, and a state wired to both.
struct Fixture : StateFixture
{
    Fixture()
        : StateFixture(2s, 2s, UpdateHost::ownServer)
    {
        serveSnapshot(fetchedSnapshot());
        serveAppcast(R"({"version":"9.0.0","notes":"Faster"})");
    }

    TestHttpServer &backend = server();
    TestHttpServer &updates = updateServer();
};

} // namespace

class TestAppViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyAndQuiet();
    void loadsOnline();
    void failuresGoOffline_data();
    void failuresGoOffline();
    void invalidAddressSendsNothing_data();
    void invalidAddressSendsNothing();
    void trimsTheAddressButKeepsTheSetting();
    void recoversAndRelapses();
    void assignsInOrder();
    void editingTheAddressLoadsNothing();
    void overlappingLoadsBothRun();
};

void TestAppViewModel::startsEmptyAndQuiet()
{
    Fixture f;
    QCOMPARE(f.viewModel()->snapshot(), AppSnapshot::empty());
    QVERIFY(!f.viewModel()->isLoading());
    QVERIFY(!f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->errorMessage());
    QVERIFY(!f.viewModel()->update());
    QVERIFY(!f.viewModel()->didCheckUpdates());
    QCOMPARE(f.backend.requests().size(), 0); // construction sends nothing
}

void TestAppViewModel::loadsOnline()
{
    Fixture f;
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), fetchedSnapshot());
    QVERIFY(!f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->errorMessage());
    QVERIFY(!f.viewModel()->isLoading());
    QVERIFY(f.viewModel()->didCheckUpdates());
    QCOMPARE(f.viewModel()->update()->version, u"9.0.0"_s);
}

void TestAppViewModel::failuresGoOffline_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    QTest::addColumn<QString>("message");

    QTest::newRow("503") << TestHttpServer::Response::json(SnapshotJson::write(fetchedSnapshot()), 503)
                         << u"The Orvane ERP server returned status 503."_s;
    QTest::newRow("not a snapshot") << TestHttpServer::Response::json(R"({"ownerName":"x"})")
                                    << u"The Orvane ERP server sent data that can't be read: "
                                       u"the required key \"headline\" is missing"_s;
}

void TestAppViewModel::failuresGoOffline()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(QString, message);

    Fixture f;
    f.backend.route(snapshotPath, response);
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), DemoData::snapshot());
    QVERIFY(f.viewModel()->isOffline());
    QCOMPARE(f.viewModel()->errorMessage(), std::optional(message));
    QVERIFY(f.viewModel()->didCheckUpdates()); // the update check runs all the same
    QVERIFY(!f.viewModel()->isLoading());
}

void TestAppViewModel::invalidAddressSendsNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks and breaks") << u" \u00A0\u2028\r\n "_s;
    QTest::newRow("inner blank") << u"http://exa mple.com"_s;
}

void TestAppViewModel::invalidAddressSendsNothing()
{
    QFETCH(QString, address);

    Fixture f;
    f.viewModel()->settings().setBaseURL(address);
    f.load();
    QCOMPARE(f.backend.requests().size(), 0);
    QVERIFY(f.viewModel()->isOffline());
    QCOMPARE(f.viewModel()->errorMessage(), std::optional(u"The Orvane ERP server address is invalid."_s));
    QCOMPARE(f.updates.requestCount(appcastPath), 1);
    QVERIFY(!f.viewModel()->isLoading());
}

void TestAppViewModel::trimsTheAddressButKeepsTheSetting()
{
    Fixture f;
    const QString typed = u" \u3000"_s + f.backend.baseUrl().toString() + u"\n\u0085"_s;
    f.viewModel()->settings().setBaseURL(typed);
    f.load();
    QVERIFY2(!f.viewModel()->isOffline(), qPrintable(f.viewModel()->errorMessage().value_or(QString())));
    QCOMPARE(f.backend.requests().first().path, snapshotPath);
    QCOMPARE(AppSettings().baseURL(), typed);
}

void TestAppViewModel::recoversAndRelapses()
{
    Fixture f;
    f.backend.route(snapshotPath, TestHttpServer::Response::json("{}", 500));
    f.load();
    QVERIFY(f.viewModel()->isOffline());

    f.backend.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(fetchedSnapshot())));
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), fetchedSnapshot());
    QVERIFY(!f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->errorMessage());

    // A failure does not keep the fetched snapshot; the update found before is cleared too.
    f.backend.route(snapshotPath, TestHttpServer::Response::json("{}", 500));
    f.updates.route(appcastPath, TestHttpServer::Response::json("{}", 404));
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), DemoData::snapshot());
    QVERIFY(f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->update());
    QVERIFY(f.viewModel()->didCheckUpdates());
}

void TestAppViewModel::assignsInOrder()
{
    // Every assignment announces before it stores, so what the observer reads
    // at announcement N is the state after assignment N-1.
    Fixture f;
    f.backend.route(snapshotPath, TestHttpServer::Response::json("{}", 503));
    struct Seen
    {
        bool loading, running, offline, message, demo, loaded, checking, checked, update;
        std::optional<UpdateService::CheckResult> check;
    };
    QList<Seen> seen;
    AppViewModel *vm = f.viewModel();
    const auto record = [&] {
        seen.append({vm->isLoading(), vm->isAnyLoadRunning(), vm->isOffline(), vm->errorMessage().has_value(),
                     vm->snapshot() == DemoData::snapshot(), vm->hasLoaded(), vm->isCheckingForUpdates(),
                     vm->didCheckUpdates(), vm->update().has_value(), vm->updateCheck()});
    };
    connect(vm, &AppViewModel::objectWillChange, this, record);
    f.load();
    record();

    // isLoading, loads running, errorMessage, snapshot, isOffline, errorMessage,
    // hasLoaded, checks running, update, didCheckUpdates, updateCheck, checks
    // running, isLoading, loads running.
    QCOMPARE(seen.size(), 15);
    QVERIFY(!seen[0].loading && !seen[0].running);
    QVERIFY(seen[1].loading && !seen[1].running);
    QVERIFY(seen[2].running && !seen[2].message);
    QVERIFY(!seen[3].demo && !seen[3].loaded);
    QVERIFY(seen[4].demo && !seen[4].offline);
    QVERIFY(seen[5].offline && !seen[5].message);
    QVERIFY(seen[6].message && !seen[6].loaded);
    QVERIFY(seen[7].loaded && !seen[7].checking);
    QVERIFY(seen[8].checking && !seen[8].update);
    QVERIFY(!seen[9].checked);
    QVERIFY(seen[10].checked && !seen[10].check);
    QVERIFY(seen[11].check && seen[11].checking);
    QVERIFY(!seen[12].checking && seen[12].loading); // still loading after the check has been stored
    QVERIFY(!seen[13].loading && seen[13].running);
    QVERIFY(!seen[14].running && seen[14].loaded);
}

void TestAppViewModel::editingTheAddressLoadsNothing()
{
    Fixture f;
    f.load();
    QSignalSpy announcements(f.viewModel(), &AppViewModel::objectWillChange);
    f.viewModel()->settings().setBaseURL(u"http://127.0.0.1:1"_s);
    QCOMPARE(announcements.size(), 0);
    QCOMPARE(f.viewModel()->snapshot(), fetchedSnapshot());
    QVERIFY(!f.viewModel()->isOffline());
    QCOMPARE(f.backend.requests().size(), 1);
}

void TestAppViewModel::overlappingLoadsBothRun()
{
    Fixture f;
    auto slow = TestHttpServer::Response::json(SnapshotJson::write(fetchedSnapshot()));
    slow.behaviour = TestHttpServer::Behaviour::drip;
    slow.dripBytes = 64;
    slow.dripPause = 20ms;
    f.backend.route(snapshotPath, slow);

    auto first = f.viewModel()->load();
    auto second = f.viewModel()->load();
    QVERIFY(f.viewModel()->isLoading());
    QCoro::waitFor(first);
    QCoro::waitFor(second);

    QCOMPARE(f.backend.requestCount(snapshotPath), 2);
    QCOMPARE(f.updates.requestCount(appcastPath), 2);
    QVERIFY(!f.viewModel()->isLoading());
    QCOMPARE(f.viewModel()->snapshot(), fetchedSnapshot());
}

QTEST_GUILESS_MAIN(TestAppViewModel)
#include "tst_appviewmodel.moc"
