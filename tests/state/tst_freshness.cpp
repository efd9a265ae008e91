#include "model/DemoData.h"
#include "net/NetworkReachability.h"
#include "state/AppViewModel.h"
#include "state/AutoRefresh.h"
#include "stores/AppSettings.h"
#include "stores/KeptSnapshot.h"
#include "json/SnapshotJson.h"

#include "NetworkStandIn.h"
#include "StateFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray snapshotPath = TestPaths::snapshot;
const QByteArray etag = "\"v1\"";

AppSnapshot figures(const QString &headline)
{
    AppSnapshot snapshot;
    snapshot.ownerName = u"Mira"_s;
    snapshot.headline = headline;
    snapshot.metrics = {Metric{u"m"_s, u"Orders"_s, u"3"_s, std::nullopt}};
    snapshot.items = {FeedItem{u"o"_s, u"Orders"_s, u"SO-1"_s, u"Acme"_s, std::nullopt, std::nullopt, true}};
    return snapshot;
}

const QByteArray liveBody = SnapshotJson::write(figures(u"Live"_s));

// A backend that sends and honours an ETag, with the kept file in a cache
// folder of the test's own.
struct Fixture : StateFixture
{
    Fixture()
        : StateFixture(2s, 2s, UpdateHost::none)
    {
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        server().route(snapshotPath, TestHttpServer::Response::validated(liveBody, etag));
    }
    ~Fixture() { KeptSnapshot::pool()->waitForDone(); }

    QByteArray lastIfNoneMatch() const { return backend().requests().last().headers.value("if-none-match"); }
    TestHttpServer &backend() const { return const_cast<Fixture *>(this)->server(); }
    void keepLastFigures() { viewModel()->settings().setOfflineFigures(AppSettings::OfflineFigures::lastReceived); }
    // The kept file, once the writes asked for are done.
    QString keptFile() const
    {
        KeptSnapshot::pool()->waitForDone();
        return KeptSnapshot::filePath();
    }
    bool isKept() const { return QFile::exists(keptFile()); }
    // A second start of the application: a new state on the same settings and cache.
    std::unique_ptr<AppViewModel> restart()
    {
        auto state = std::make_unique<AppViewModel>(services());
        QCoro::waitFor(state->restoreKeptSnapshot());
        return state;
    }

    QTemporaryDir cache;
};

} // namespace

class TestFreshness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unchangedSnapshotIsNotSentAgain();
    void validatorsAreForgotten_data();
    void validatorsAreForgotten();

    void lastFiguresAreKeptAndShownOffline();
    void keptFiguresRevalidateAtStart();
    void keptFileGoes_data();
    void keptFileGoes();
    void damagedKeptFileIsIgnored_data();
    void damagedKeptFileIsIgnored();

    void refreshesWhenDueAndOnceAfterASuspend();
    void noTimedLoadWhileOneRunsOrWhenOff();

    void loadsOnceWhenTheNetworkComesBack();
};

void TestFreshness::unchangedSnapshotIsNotSentAgain()
{
    Fixture f;
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), figures(u"Live"_s));
    const Feed shownItems = f.viewModel()->snapshot().items;
    QVERIFY(!f.viewModel()->lastLoadChangedNothing());

    f.load();
    QCOMPARE(f.lastIfNoneMatch(), etag);
    // Nothing downloaded, nothing read: the very entries shown stay.
    QCOMPARE(f.backend().bodyBytesSent(), liveBody.size());
    QVERIFY(f.viewModel()->snapshot().items.isSharedWith(shownItems));
    // And a successful load in every other respect.
    QVERIFY(f.viewModel()->lastLoadChangedNothing());
    QVERIFY(!f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->errorMessage());
    QVERIFY(!f.viewModel()->isLoading());
    QVERIFY(f.viewModel()->didCheckUpdates());
    QCOMPARE(f.viewModel()->finishedLoads(), quint64(2));
}

void TestFreshness::validatorsAreForgotten_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("sample data shown after a failure") << u"fail"_s;
    QTest::newRow("address changed") << u"address"_s;
    QTest::newRow("a snapshot without validators") << u"plain"_s;
}

void TestFreshness::validatorsAreForgotten()
{
    QFETCH(QString, between);
    Fixture f;
    f.load();
    if (between == u"fail"_s) {
        f.failSnapshot();
        f.load();
        QCOMPARE(f.viewModel()->snapshot(), DemoData::snapshot());
    } else if (between == u"address"_s) {
        // The same backend under another spelling of its address.
        f.viewModel()->settings().setBaseURL(u"http://localhost:%1"_s.arg(f.backend().port()));
    } else {
        f.backend().route(snapshotPath, TestHttpServer::Response::json(liveBody));
        f.load();
    }
    f.backend().route(snapshotPath, TestHttpServer::Response::validated(liveBody, etag));
    f.load();
    QCOMPARE(f.lastIfNoneMatch(), QByteArray());
    QCOMPARE(f.viewModel()->snapshot(), figures(u"Live"_s));
    QVERIFY(!f.viewModel()->lastLoadChangedNothing());
}

void TestFreshness::lastFiguresAreKeptAndShownOffline()
{
    Fixture f;
    f.keepLastFigures();
    f.load();
    QVERIFY(f.isKept());
    // The owner's alone; QFile names the owner's rights twice, as owner and as user.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeOwner;
    const QFileDevice::Permissions mode = QFile::permissions(f.keptFile());
    QVERIFY(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner));
    QVERIFY(!(mode & others));

    // The backend gone: the figures stay, under the offline flag and their time.
    f.backend().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), figures(u"Live"_s));
    QVERIFY(f.viewModel()->isOffline());
    QVERIFY(f.viewModel()->offlineFiguresReceived());
    QCOMPARE(f.viewModel()->errorMessage(), u"The Orvane ERP server returned status 503."_s);

    // At the next start, before any answer, from the kept file.
    const auto restarted = f.restart();
    QCOMPARE(restarted->snapshot(), figures(u"Live"_s));
    QVERIFY(restarted->isOffline());
    QCOMPARE(restarted->offlineFiguresReceived(), f.viewModel()->offlineFiguresReceived());
    QCoro::waitFor(restarted->load());
    QCOMPARE(restarted->snapshot(), figures(u"Live"_s));
    QVERIFY(restarted->isOffline());

    // Sample data as before when the option is off.
    restarted->settings().setOfflineFigures(AppSettings::OfflineFigures::sample);
    QCoro::waitFor(restarted->load());
    QCOMPARE(restarted->snapshot(), DemoData::snapshot());
    QVERIFY(!restarted->offlineFiguresReceived());
}

void TestFreshness::keptFiguresRevalidateAtStart()
{
    Fixture f;
    f.keepLastFigures();
    f.load();
    QVERIFY(f.isKept());

    const auto restarted = f.restart();
    QCoro::waitFor(restarted->load());
    QCOMPARE(f.lastIfNoneMatch(), etag);
    QCOMPARE(f.backend().bodyBytesSent(), liveBody.size());
    QCOMPARE(restarted->snapshot(), figures(u"Live"_s));
    QVERIFY(!restarted->isOffline());
    QVERIFY(!restarted->offlineFiguresReceived());
    // Offline to live is news, not "nothing changed".
    QVERIFY(!restarted->lastLoadChangedNothing());

    // New figures replace the kept ones.
    f.backend().route(snapshotPath,
                      TestHttpServer::Response::validated(SnapshotJson::write(figures(u"New"_s)), "\"v2\""));
    QCoro::waitFor(restarted->load());
    QCOMPARE(restarted->snapshot(), figures(u"New"_s));
    f.backend().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
    const auto third = f.restart();
    QCOMPARE(third->snapshot(), figures(u"New"_s));
}

void TestFreshness::keptFileGoes_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("option off") << u"off"_s;
    QTest::newRow("address changed") << u"address"_s;
}

void TestFreshness::keptFileGoes()
{
    QFETCH(QString, change);
    Fixture f;
    f.keepLastFigures();
    f.load();
    QVERIFY(f.isKept());
    // Blanks around the address change nothing.
    f.viewModel()->settings().setBaseURL(u" "_s + f.viewModel()->settings().baseURL());
    QVERIFY(f.isKept());
    if (change == u"off"_s)
        f.viewModel()->settings().setOfflineFigures(AppSettings::OfflineFigures::sample);
    else
        f.viewModel()->settings().setBaseURL(u"http://127.0.0.1:1"_s);
    QVERIFY(!f.isKept());
}

void TestFreshness::damagedKeptFileIsIgnored_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("logged");
    QTest::newRow("truncated") << u"truncate"_s << u"truncated"_s;
    QTest::newRow("another program's file") << u"foreign"_s << u"not a kept snapshot"_s;
    QTest::newRow("another version") << u"version"_s << u"not a kept snapshot"_s;
    QTest::newRow("a body that doesn't read") << u"body"_s << u"does not read"_s;
    QTest::newRow("another address") << u"address"_s << u"another address"_s;
}

void TestFreshness::damagedKeptFileIsIgnored()
{
    QFETCH(QString, damage);
    QFETCH(QString, logged);
    Fixture f;
    f.keepLastFigures();
    f.load();
    QFile file(f.keptFile());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == u"truncate"_s) {
        bytes.chop(10);
    } else if (damage == u"foreign"_s) {
        bytes = "<html>not this</html>";
    } else if (damage == u"version"_s) {
        bytes.replace("orvane-kept-snapshot 1", "orvane-kept-snapshot 9");
    } else if (damage == u"body"_s) {
        bytes.replace(liveBody, QByteArray(liveBody.size(), '#'));
    } else {
        KeptSnapshot::Record other{u"http://elsewhere"_s, QDateTime::currentDateTimeUtc(), {}, liveBody};
        QVERIFY(KeptSnapshot::write(other));
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        bytes = file.readAll();
    }
    QVERIFY(file.resize(0));
    QVERIFY(file.write(bytes) == bytes.size());
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept snapshot.*ignored.*"_s + logged));
    const auto restarted = f.restart();
    QVERIFY(!restarted->hasLoaded());
    QCOMPARE(restarted->snapshot(), AppSnapshot::empty());

    // A failing load then shows sample data, as without a kept file.
    f.backend().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept snapshot.*ignored.*"_s + logged));
    QCoro::waitFor(restarted->load());
    QCOMPARE(restarted->snapshot(), DemoData::snapshot());
    QVERIFY(!restarted->offlineFiguresReceived());
}

void TestFreshness::refreshesWhenDueAndOnceAfterASuspend()
{
    Fixture f;
    f.viewModel()->settings().setRefreshMinutes(1);
    std::chrono::milliseconds now = 1000s;
    AutoRefresh refresh(f.viewModel(), [&now] { return now; });
    f.load();
    QVERIFY(refresh.dueIn() == std::optional(std::chrono::milliseconds(60s)));

    now += 59s;
    refresh.check();
    QCOMPARE(f.backend().requestCount(snapshotPath), 1);

    // The figures change at the backend; a minute after the last load they are shown.
    f.backend().route(snapshotPath,
                      TestHttpServer::Response::validated(SnapshotJson::write(figures(u"New"_s)), "\"v2\""));
    now += 1s;
    refresh.check();
    QVERIFY(f.viewModel()->isBackgroundLoadRunning());
    QTRY_COMPARE(f.viewModel()->finishedLoads(), quint64(2));
    QCOMPARE(f.viewModel()->snapshot(), figures(u"New"_s));
    QCOMPARE(f.viewModel()->lastLoadOrigin(), AppViewModel::LoadOrigin::timer);

    // Ten intervals asleep: one load when the clock is looked at, not ten.
    now += 10min;
    refresh.check();
    refresh.check();
    QTRY_COMPARE(f.viewModel()->finishedLoads(), quint64(3));
    refresh.check();
    QCOMPARE(f.backend().requestCount(snapshotPath), 3);
    QVERIFY(f.viewModel()->lastLoadChangedNothing());
}

void TestFreshness::noTimedLoadWhileOneRunsOrWhenOff()
{
    Fixture f;
    std::chrono::milliseconds now = 0s;
    AutoRefresh refresh(f.viewModel(), [&now] { return now; });
    f.load();
    QVERIFY(!refresh.dueIn());
    now += 2h;
    refresh.check();
    QCOMPARE(f.backend().requestCount(snapshotPath), 1);

    f.viewModel()->settings().setRefreshMinutes(5);
    now += 5min;
    // A load the user started is still waiting when the timer is due.
    auto held = TestHttpServer::Response::validated(liveBody, etag);
    held.holdFor = 300ms;
    f.backend().route(snapshotPath, held);
    auto running = f.viewModel()->load();
    refresh.check();
    QCoro::waitFor(std::move(running));
    QCOMPARE(f.backend().requestCount(snapshotPath), 2);
    // Its end is the new start of the interval.
    QVERIFY(refresh.dueIn() == std::optional(std::chrono::milliseconds(5min)));
}

void TestFreshness::loadsOnceWhenTheNetworkComesBack()
{
    if (!NetworkStandIn::isRunning())
        QSKIP(NetworkStandIn::skipReason);
    Fixture f;
    NetworkReachability reachability;
    QVERIFY(reachability.isReported());
    f.viewModel()->watchNetwork(&reachability);
    QVERIFY(f.viewModel()->isNetworkReported() == std::optional(true));

    QSignalSpy cameBack(&reachability, &NetworkReachability::cameBack);
    // A backend that answered with a failure is not asked again when the network returns.
    f.backend().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
    f.load();
    QVERIFY(!f.viewModel()->lastLoadFailedForTheNetwork());
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QVERIFY(cameBack.wait(5000));
    QVERIFY(!f.viewModel()->isAnyLoadRunning());
    QCOMPARE(f.backend().requestCount(snapshotPath), 1);

    // One that could not be reached is, once.
    f.viewModel()->settings().setBaseURL(u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()));
    f.load();
    QVERIFY(f.viewModel()->lastLoadFailedForTheNetwork());
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::disconnected));
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QVERIFY(cameBack.wait(5000));
    QTRY_COMPARE(f.viewModel()->finishedLoads(), quint64(3));
    QCOMPARE(f.viewModel()->lastLoadOrigin(), AppViewModel::LoadOrigin::networkReturn);
}

QTEST_GUILESS_MAIN(TestFreshness)
#include "tst_freshness.moc"
