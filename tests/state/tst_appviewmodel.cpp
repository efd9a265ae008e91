#include "model/DemoData.h"
#include "state/AppViewModel.h"
#include "stores/AppSettings.h"
#include "json/SnapshotJson.h"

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
    // The 2 s time-outs leave room for the 1.5 s for which some tests hold an answer: such an
    // answer is late but does not time out.
    Fixture()
        : StateFixture(2s, 2s, UpdateHost::ownServer)
    {
        serveSnapshot(fetchedSnapshot());
        serveAppcast(R"({"version":"9.0.0","notes":"Faster"})");
    }

    // The base is complete before these references are bound, so updateServer() already finds the
    // second server rather than falling back to server().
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
    void newestLoadDecides_data();
    void newestLoadDecides();
    void newestUpdateCheckDecides();
    void unansweredUpdateCheckLeavesTheLoadDone();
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
                         << u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s;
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
    // The first two addresses have nothing left once blanks are stripped from the ends; the last
    // keeps its blank, which trimming can't reach.
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks and breaks") << u" \u00A0\u2028\r\n "_s;
    QTest::newRow("inner blank") << u"http://exa mple.com"_s;
}

void TestAppViewModel::invalidAddressSendsNothing()
{
    QFETCH(QString, address);

    Fixture f;
    // viewModel() writes the backend's address when it makes the state, so the setting must be
    // changed after that call.
    f.viewModel()->settings().setBaseURL(address);
    f.load();
    QCOMPARE(f.backend.requests().size(), 0);
    QVERIFY(f.viewModel()->isOffline());
    QCOMPARE(f.viewModel()->errorMessage(), std::optional(u"The Orvane ERP server address is invalid."_s));
    // The feed address comes from the services and not from this setting, so the check still
    // reaches its host.
    QCOMPARE(f.updates.requestCount(appcastPath), 1);
    QVERIFY(!f.viewModel()->isLoading());
}

void TestAppViewModel::trimsTheAddressButKeepsTheSetting()
{
    Fixture f;
    // An ideographic space in front and a next-line character behind test that more than ASCII
    // blanks are trimmed.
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
    // A 404 counts as a finished check that found no update, so didCheckUpdates is true while the
    // 9.0.0 of the earlier loads is gone.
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
        bool loading, running, offline, message, demo, loaded, address, checking, checked, update;
        std::optional<UpdateService::CheckResult> check;
    };
    QList<Seen> seen;
    AppViewModel *vm = f.viewModel();
    const auto record = [&] {
        seen.append({vm->isLoading(), vm->isAnyLoadRunning(), vm->isOffline(), vm->errorMessage().has_value(),
                     vm->snapshot() == DemoData::snapshot(), vm->hasLoaded(), vm->loadedAddress().has_value(),
                     vm->isCheckingForUpdates(), vm->didCheckUpdates(), vm->update().has_value(), vm->updateCheck()});
    };
    connect(vm, &AppViewModel::objectWillChange, this, record);
    f.load();
    record();

    // isLoading, loads running, errorMessage, snapshot, isOffline, errorMessage,
    // the load's outcome (hasLoaded, loadedAddress), loads running, checks
    // running, update, didCheckUpdates, updateCheck, checks running, isLoading.
    QCOMPARE(seen.size(), 15);
    QVERIFY(!seen[0].loading && !seen[0].running);
    QVERIFY(seen[1].loading && !seen[1].running);
    QVERIFY(seen[2].running && !seen[2].message);
    QVERIFY(!seen[3].demo && !seen[3].loaded);
    QVERIFY(seen[4].demo && !seen[4].offline);
    QVERIFY(seen[5].offline && !seen[5].message);
    QVERIFY(seen[6].message && !seen[6].loaded && !seen[6].address);
    QVERIFY(seen[7].loaded && seen[7].address && seen[7].running);
    // The load no longer runs once its snapshot is stored; its update check does.
    QVERIFY(!seen[8].running && !seen[8].checking);
    QVERIFY(seen[9].checking && !seen[9].update);
    QVERIFY(!seen[10].checked);
    QVERIFY(seen[11].checked && !seen[11].check);
    QVERIFY(seen[12].check && seen[12].checking);
    QVERIFY(!seen[13].checking && seen[13].loading); // still loading after the check has been stored
    QVERIFY(!seen[14].loading && !seen[14].running && seen[14].loaded);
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

void TestAppViewModel::newestLoadDecides_data()
{
    // The held answer belongs to the older load. In the last row it would succeed while the newer
    // one fails, so a success must not win merely because it arrives later.
    QTest::addColumn<bool>("olderFails"); // the held answer is a failure
    QTest::addColumn<bool>("newerFails");

    QTest::newRow("late answer over fresh figures") << false << false;
    QTest::newRow("late time-out over fresh figures") << true << false;
    QTest::newRow("late answer over a failure") << false << true;
}

void TestAppViewModel::newestLoadDecides()
{
    QFETCH(bool, olderFails);
    QFETCH(bool, newerFails);

    // The first address holds its answer; the second answers at once.
    Fixture f;
    AppSnapshot old = fetchedSnapshot();
    old.headline = u"Stale figures"_s;
    auto held = olderFails ? TestHttpServer::Response::json("{}", 503)
                           : TestHttpServer::Response::json(SnapshotJson::write(old));
    // Held for 1.5 s, under the 2 s time-out; the 2 s wait below starts after the request came in
    // and so ends at least half a second after the answer was due.
    held.holdFor = 1500ms;
    f.backend.route(snapshotPath, held);
    TestHttpServer fresh;
    if (newerFails)
        fresh.route(snapshotPath, TestHttpServer::Response::json("{}", 500));
    else
        fresh.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(fetchedSnapshot())));

    AppViewModel *vm = f.viewModel();
    auto first = vm->load();
    // The older request must have reached its server before the address changes, or the two loads
    // would not overlap as intended.
    QTRY_COMPARE_WITH_TIMEOUT(f.backend.requestCount(snapshotPath), 1, 10'000);
    vm->settings().setBaseURL(fresh.baseUrl().toString());
    auto second = vm->load();
    QCoro::waitFor(second);
    QVERIFY(first.isReady()); // cancelled, not left to finish
    QVERIFY(!vm->isLoading());
    QVERIFY(!vm->isAnyLoadRunning());

    // Well past the held answer's time, the newer outcome still stands.
    QTest::qWait(2000);
    QCOMPARE(vm->isOffline(), newerFails);
    QCOMPARE(vm->snapshot(), newerFails ? DemoData::snapshot() : fetchedSnapshot());
    QCOMPARE(vm->errorMessage().has_value(), newerFails);
    // Only the newest load checked for updates.
    QCOMPARE(f.updates.requestCount(appcastPath), 1);
}

void TestAppViewModel::newestUpdateCheckDecides()
{
    Fixture f;
    auto held = TestHttpServer::Response::json(R"({"version":"9.0.0","notes":"Old news"})");
    held.holdFor = 1500ms;
    f.updates.route(appcastPath, held);
    AppViewModel *vm = f.viewModel();
    auto first = vm->checkForUpdates();
    // The server picks a response when a request arrives and keeps a copy while holding it, so the
    // new route below affects the second check but not the first.
    QTRY_COMPARE_WITH_TIMEOUT(f.updates.requestCount(appcastPath), 1, 10'000);
    f.updates.route(appcastPath, TestHttpServer::Response::json("{}", 404));
    QCoro::waitFor(vm->checkForUpdates());
    QCOMPARE(vm->update(), std::nullopt);
    // The first check must have ended, in whatever way, before the second comparison can show that
    // its 9.0.0 was not stored.
    QCoro::waitFor(first);
    QCOMPARE(vm->update(), std::nullopt);
    QVERIFY(!vm->isCheckingForUpdates());
}

void TestAppViewModel::unansweredUpdateCheckLeavesTheLoadDone()
{
    // An update host that accepts and never answers: the snapshot's outcome
    // ends the load as far as the connection is concerned.
    StateFixture f(10s, 600s, StateFixture::UpdateHost::ownServer);
    f.serveSnapshot(fetchedSnapshot());
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    f.updateServer().route(appcastPath, stall);
    AppViewModel *vm = f.viewModel();

    // The task is kept and not waited for: its update check could last up to the 600 s time-out
    // set above.
    auto load = vm->load();
    QTRY_VERIFY_WITH_TIMEOUT(vm->hasLoaded(), 10'000);
    QCOMPARE(vm->snapshot(), fetchedSnapshot());
    QVERIFY(!vm->isAnyLoadRunning());
    QVERIFY(vm->isCheckingForUpdates());
    // The load task includes its update check, so it is unfinished although the snapshot is stored
    // and no load counts as running.
    QVERIFY(!load.isReady());

    // A second load fetches at once, whatever the first check still waits for.
    auto again = vm->load();
    QTRY_COMPARE_WITH_TIMEOUT(f.server().requestCount(snapshotPath), 2, 10'000);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->isAnyLoadRunning(), 10'000);
}

// QCoreApplication is enough here because no widget is made. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAppViewModel)
#include "tst_appviewmodel.moc"
