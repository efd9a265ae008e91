#include "model/DemoData.h"
#include "net/NetworkReachability.h"
#include "state/AppViewModel.h"
#include "state/AutoRefresh.h"
#include "stores/AppSettings.h"
#include "stores/KeptSnapshot.h"
#include "json/SnapshotJson.h"

#include "NetworkStandIn.h"
#include "ReadOnlyFolder.h"
#include "StateFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>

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
    QByteArray keptBytes() const
    {
        QFile file(keptFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Loads that have reached their outcome (loads here run one after another).
    quint64 finishedLoads() { return viewModel()->lastLoad() ? viewModel()->lastLoad()->serial : 0; }
    // A second start of the application: a new state on the same settings and cache.
    std::unique_ptr<AppViewModel> restart()
    {
        auto state = std::make_unique<AppViewModel>(services());
        QCoro::waitFor(state->restoreKeptSnapshot());
        return state;
    }

    QTemporaryDir cache;
};

// What a case does to the fixture between two loads.
using Step = std::function<void(Fixture &)>;

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(std::function<QByteArray(QByteArray)>)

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
    void keptFileStays_data();
    void keptFileStays();
    void refreshChoiceLeavesTheKeptFileAlone();
    void validatorsThatGoOut_data();
    void validatorsThatGoOut();
    void validatorsSurviveAnOutage_data();
    void validatorsSurviveAnOutage();
    void keptAgainWhenMissing_data();
    void keptAgainWhenMissing();
    void aKeepThatFailsIsSaidAndTriedAgain_data();
    void aKeepThatFailsIsSaidAndTriedAgain();
    void damagedKeptFileIsIgnored_data();
    void damagedKeptFileIsIgnored();

    void refreshesWhenDueAndOnceAfterASuspend();
    void noTimedLoadWhileOneRunsOrWhenOff();

    void loadsOnceWhenTheNetworkComesBack();
    void networkReturnWaitsAMomentOfItsOwn();
    void whatMustNotBeStoredIsNeverKept_data();
    void whatMustNotBeStoredIsNeverKept();

    void validatorsStayWithTheirOrigin_data();
    void validatorsStayWithTheirOrigin();
};

void TestFreshness::unchangedSnapshotIsNotSentAgain()
{
    Fixture f;
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), figures(u"Live"_s));
    const Feed shownItems = f.viewModel()->snapshot().items;
    QVERIFY(!f.viewModel()->lastLoad()->changedNothing());

    f.load();
    QCOMPARE(f.lastIfNoneMatch(), etag);
    // Nothing downloaded, nothing read: the very entries shown stay.
    QCOMPARE(f.backend().bodyBytesSent(), liveBody.size());
    QVERIFY(f.viewModel()->snapshot().items.isSharedWith(shownItems));
    // And a successful load in every other respect.
    QVERIFY(f.viewModel()->lastLoad()->changedNothing());
    QVERIFY(!f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->errorMessage());
    QVERIFY(!f.viewModel()->isLoading());
    QVERIFY(f.viewModel()->didCheckUpdates());
    QCOMPARE(f.viewModel()->lastLoad()->serial, quint64(2));
}

void TestFreshness::validatorsAreForgotten_data()
{
    QTest::addColumn<Step>("between");
    QTest::newRow("address changed") << Step([](Fixture &f) {
        // The same backend under another spelling of its address.
        f.viewModel()->settings().setBaseURL(u"http://localhost:%1"_s.arg(f.backend().port()));
    });
    QTest::newRow("a snapshot without validators") << Step([](Fixture &f) {
        f.backend().route(snapshotPath, TestHttpServer::Response::json(liveBody));
        f.load();
    });
}

void TestFreshness::validatorsAreForgotten()
{
    QFETCH(Step, between);
    Fixture f;
    f.load();
    between(f);
    f.backend().route(snapshotPath, TestHttpServer::Response::validated(liveBody, etag));
    f.load();
    QCOMPARE(f.lastIfNoneMatch(), QByteArray());
    QCOMPARE(f.viewModel()->snapshot(), figures(u"Live"_s));
    QVERIFY(!f.viewModel()->lastLoad()->changedNothing());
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
    QCOMPARE(f.viewModel()->errorMessage(),
             u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s);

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
    QVERIFY(!restarted->lastLoad()->changedNothing());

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
    QTest::addColumn<Step>("change");
    QTest::newRow("option off") << Step(
        [](Fixture &f) { f.viewModel()->settings().setOfflineFigures(AppSettings::OfflineFigures::sample); });
    QTest::newRow("a load of another address") << Step([](Fixture &f) {
        f.viewModel()->settings().setBaseURL(u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()));
        QVERIFY(f.isKept());
        f.load();
        QCOMPARE(f.viewModel()->snapshot(), DemoData::snapshot());
    });
}

void TestFreshness::keptFileGoes()
{
    QFETCH(Step, change);
    Fixture f;
    f.keepLastFigures();
    f.load();
    QVERIFY(f.isKept());
    change(f);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!f.isKept());
}

void TestFreshness::keptFileStays_data()
{
    QTest::addColumn<Step>("change");
    QTest::newRow("blanks around the address") << Step([](Fixture &f) {
        AppSettings &settings = f.viewModel()->settings();
        settings.setBaseURL(u" "_s + settings.baseURL() + u"\n"_s);
    });
    QTest::newRow("a keystroke taken back") << Step([](Fixture &f) {
        AppSettings &settings = f.viewModel()->settings();
        const QString address = settings.baseURL();
        settings.setBaseURL(address + u"x"_s);
        settings.setBaseURL(address);
    });
    QTest::newRow("Refresh automatically changed")
        << Step([](Fixture &f) { f.viewModel()->settings().setRefreshMinutes(5); });
}

// Only a load of another address, or the option turned off, forgets the
// kept figures; editing the address in the settings does not.
void TestFreshness::keptFileStays()
{
    QFETCH(Step, change);
    Fixture f;
    f.keepLastFigures();
    f.load();
    const QByteArray kept = f.keptBytes();
    QVERIFY(!kept.isEmpty());
    change(f);
    QCOMPARE(f.keptBytes(), kept);

    // The next start, with the backend gone, still shows them.
    f.failSnapshot();
    const auto restarted = f.restart();
    QCoro::waitFor(restarted->load());
    QCOMPARE(restarted->snapshot(), figures(u"Live"_s));
    QVERIFY(restarted->offlineFiguresReceived());
}

// The refresh choice is no business of the kept file: even a file that the
// option (now off) would have removed is left where it is.
void TestFreshness::refreshChoiceLeavesTheKeptFileAlone()
{
    Fixture f;
    f.load();
    const KeptSnapshot::Record planted{u"http://elsewhere"_s, QDateTime::currentDateTimeUtc(), {}, liveBody};
    QVERIFY(KeptSnapshot::write(planted));
    f.viewModel()->settings().setRefreshMinutes(5);
    f.viewModel()->settings().setRefreshMinutes(0);
    QVERIFY(f.isKept());
}

void TestFreshness::validatorsThatGoOut_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("knownAddress");
    QTest::addColumn<QByteArray>("knownEtag");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("sent");

    const QString here = u"https://erp.example/a"_s;
    QTest::newRow("first load") << false << QString() << QByteArray() << here << QByteArray();
    QTest::newRow("the address known") << true << here << QByteArray("\"v1\"") << here << QByteArray("\"v1\"");
    QTest::newRow("another address") << true << here << QByteArray("\"v1\"") << u"https://erp.example/b"_s
                                     << QByteArray();
    QTest::newRow("another spelling of it")
        << true << here << QByteArray("\"v1\"") << u"https://ERP.example/a"_s << QByteArray();
    QTest::newRow("none were sent") << true << here << QByteArray() << here << QByteArray();
}

void TestFreshness::validatorsThatGoOut()
{
    QFETCH(bool, known);
    QFETCH(QString, knownAddress);
    QFETCH(QByteArray, knownEtag);
    QFETCH(QString, address);
    QFETCH(QByteArray, sent);
    std::optional<SnapshotSource> source;
    if (known)
        source = SnapshotSource{knownAddress, HttpValidators{knownEtag, {}}, QDateTime::currentDateTimeUtc()};
    QCOMPARE(validatorsToSend(source, address).etag, sent);
}

void TestFreshness::validatorsSurviveAnOutage_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("sample data shown meanwhile") << false;
    QTest::newRow("kept figures shown meanwhile") << true;
}

// The backend down for a while, nothing changed: the figures come back with
// a 304, without a byte of body.
void TestFreshness::validatorsSurviveAnOutage()
{
    QFETCH(bool, keep);
    Fixture f;
    if (keep)
        f.keepLastFigures();
    f.load();
    f.failSnapshot();
    f.load();
    f.load();
    QVERIFY(f.viewModel()->isOffline());
    QCOMPARE(f.viewModel()->snapshot(), keep ? figures(u"Live"_s) : DemoData::snapshot());
    QCOMPARE(f.lastIfNoneMatch(), etag);

    f.backend().route(snapshotPath, TestHttpServer::Response::validated(liveBody, etag));
    const qint64 sent = f.backend().bodyBytesSent();
    f.load();
    QCOMPARE(f.lastIfNoneMatch(), etag);
    QCOMPARE(f.backend().bodyBytesSent(), sent);
    QCOMPARE(f.viewModel()->snapshot(), figures(u"Live"_s));
    QVERIFY(!f.viewModel()->isOffline());
    QVERIFY(!f.viewModel()->offlineFiguresReceived());
    // Back from offline is news, not "nothing changed".
    QVERIFY(!f.viewModel()->lastLoad()->changedNothing());
}

void TestFreshness::keptAgainWhenMissing_data()
{
    // Whether the figures are kept from the first load on, and what then
    // happens to the kept file.
    QTest::addColumn<bool>("keptFromTheStart");
    QTest::addColumn<Step>("damage");
    QTest::newRow("deleted") << true << Step([](Fixture &f) { QVERIFY(QFile::remove(f.keptFile())); });
    QTest::newRow("truncated") << true << Step([](Fixture &f) {
        QFile file(f.keptFile());
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() - 10));
    });
    QTest::newRow("of another address") << true << Step([](Fixture &) {
        QVERIFY(KeptSnapshot::write({u"http://elsewhere"_s, QDateTime::currentDateTimeUtc(), {}, liveBody}));
    });
    QTest::newRow("never written: the option turned on later") << false << Step([](Fixture &f) {
        QVERIFY(!f.isKept());
        f.keepLastFigures();
    });
}

// A 304 writes the kept file again where it is missing, from the figures
// shown: nothing more is downloaded for it.
void TestFreshness::keptAgainWhenMissing()
{
    QFETCH(bool, keptFromTheStart);
    QFETCH(Step, damage);
    Fixture f;
    if (keptFromTheStart)
        f.keepLastFigures();
    f.load();
    damage(f);
    if (QTest::currentTestFailed())
        return;
    f.load();
    QCOMPARE(f.backend().bodyBytesSent(), liveBody.size());
    QVERIFY(f.viewModel()->lastLoad()->result == LoadOutcome::Result::notModified);
    QVERIFY(f.isKept());
    QVERIFY(!f.viewModel()->keepProblem());

    // What was written reads back as the figures, under their validators.
    f.failSnapshot();
    const auto restarted = f.restart();
    QCOMPARE(restarted->snapshot(), figures(u"Live"_s));
    f.backend().route(snapshotPath, TestHttpServer::Response::validated(liveBody, etag));
    const qint64 sent = f.backend().bodyBytesSent();
    QCoro::waitFor(restarted->load());
    QCOMPARE(f.lastIfNoneMatch(), etag);
    QCOMPARE(f.backend().bodyBytesSent(), sent);
    QVERIFY(!restarted->isOffline());
}

void TestFreshness::aKeepThatFailsIsSaidAndTriedAgain_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("said");
    QTest::newRow("read-only cache folder")
        << false << u"Couldn't keep the figures for offline use: the cache folder (is read-only|can't be written to)"_s;
    QTest::newRow("full disk") << true << u"Couldn't keep the figures for offline use: no space left on the device"_s;
}

// A cache folder that takes no file: said in the state's words for
// Settings, tried again at the next load (a 304 included), and no longer
// said once a keep succeeds. The full disk comes from with-test-mounts.sh.
void TestFreshness::aKeepThatFailsIsSaidAndTriedAgain()
{
    QFETCH(bool, full);
    QFETCH(QString, said);
    Fixture f;
    f.keepLastFigures();
    std::optional<ReadOnlyFolder> readOnly;
    std::optional<QTemporaryDir> onFullDisk;
    if (full) {
        if (qEnvironmentVariableIsEmpty("ORVANE_TEST_FULL_DIR"))
            QSKIP("needs a full disk: run under tests/support/with-test-mounts.sh");
        onFullDisk.emplace(qEnvironmentVariable("ORVANE_TEST_FULL_DIR") + u"/cache-XXXXXX"_s);
        QVERIFY(onFullDisk->isValid());
        qputenv("XDG_CACHE_HOME", onFullDisk->path().toUtf8());
        // More than the 64 KiB the disk holds.
        AppSnapshot large = figures(QString(100'000, u'L'));
        f.backend().route(snapshotPath, TestHttpServer::Response::validated(SnapshotJson::write(large), etag));
    } else {
        readOnly.emplace(f.cache.path());
        if (!readOnly->isReadOnly())
            QSKIP(qPrintable(readOnly->whyNot()));
    }
    const QRegularExpression saidWhole(QRegularExpression::anchoredPattern(said));
    const auto problem = [&f] { return f.viewModel()->keepProblem().value_or(u"(none)"_s); };

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));
    f.load();
    QTRY_VERIFY(f.viewModel()->keepProblem());
    QVERIFY2(saidWhole.match(problem()).hasMatch(), qPrintable(problem()));
    QVERIFY(!f.isKept());

    // Tried again on a 304, from the figures shown.
    if (!full)
        readOnly->release();
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));
    f.load();
    QCOMPARE(f.viewModel()->lastLoad()->result, LoadOutcome::Result::notModified);
    if (full) {
        f.keptFile();
        QVERIFY2(saidWhole.match(problem()).hasMatch(), qPrintable(problem()));
        // Figures that fit are kept, and the problem is no longer said.
        f.backend().route(snapshotPath, TestHttpServer::Response::validated(liveBody, "\"v2\""));
        f.load();
    }
    QTRY_VERIFY(!f.viewModel()->keepProblem());
    QVERIFY(f.isKept());
    // No half-written file is left behind.
    QCOMPARE(QDir(QFileInfo(f.keptFile()).path()).entryList(QDir::Files), QStringList{u"last-snapshot"_s});
}

void TestFreshness::damagedKeptFileIsIgnored_data()
{
    // The kept file's bytes made into others.
    using Damage = std::function<QByteArray(QByteArray)>;
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("logged");
    QTest::newRow("truncated") << Damage([](QByteArray bytes) { return bytes.chopped(10); }) << u"truncated"_s;
    QTest::newRow("another program's file")
        << Damage([](const QByteArray &) { return "<html>not this</html>"_ba; }) << u"not a kept snapshot"_s;
    QTest::newRow("another version") << Damage([](QByteArray bytes) {
        return bytes.replace("orvane-kept-snapshot 1", "orvane-kept-snapshot 9");
    }) << u"not a kept snapshot"_s;
    QTest::newRow("a body that doesn't read")
        << Damage([](QByteArray bytes) { return bytes.replace(liveBody, QByteArray(liveBody.size(), '#')); })
        << u"does not read"_s;
    QTest::newRow("another address") << Damage([](const QByteArray &) {
        QByteArray other;
        if (KeptSnapshot::write({u"http://elsewhere"_s, QDateTime::currentDateTimeUtc(), {}, liveBody})) {
            QFile file(KeptSnapshot::filePath());
            if (file.open(QIODevice::ReadOnly))
                other = file.readAll();
        }
        return other;
    }) << u"another address"_s;
}

void TestFreshness::damagedKeptFileIsIgnored()
{
    QFETCH(std::function<QByteArray(QByteArray)>, damage);
    QFETCH(QString, logged);
    Fixture f;
    f.keepLastFigures();
    f.load();
    QFile file(f.keptFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = damage(file.readAll());
    QVERIFY(!bytes.isEmpty());
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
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
    // This client's own offset lies within a tenth of the minute.
    const std::chrono::milliseconds offset = refresh.offset().value();
    QVERIFY(offset >= -6s && offset <= 6s);
    QVERIFY(refresh.dueIn() == std::optional(60s + offset));

    now += 59s + offset;
    refresh.check();
    QCOMPARE(f.backend().requestCount(snapshotPath), 1);

    // The figures change at the backend; a minute after the last load they are shown.
    f.backend().route(snapshotPath,
                      TestHttpServer::Response::validated(SnapshotJson::write(figures(u"New"_s)), "\"v2\""));
    now += 1s;
    refresh.check();
    QVERIFY(f.viewModel()->runningLoad() == std::optional(AppViewModel::LoadOrigin::timer));
    QTRY_COMPARE(f.finishedLoads(), quint64(2));
    QCOMPARE(f.viewModel()->snapshot(), figures(u"New"_s));
    QCOMPARE(f.viewModel()->lastLoad()->origin, AppViewModel::LoadOrigin::timer);

    // Ten intervals asleep: one load when the clock is looked at, not ten.
    now += 10min;
    refresh.check();
    refresh.check();
    QTRY_COMPARE(f.finishedLoads(), quint64(3));
    refresh.check();
    QCOMPARE(f.backend().requestCount(snapshotPath), 3);
    QVERIFY(f.viewModel()->lastLoad()->changedNothing());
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
    QVERIFY(refresh.dueIn() == std::optional(5min + refresh.offset().value()));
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
    QVERIFY(!f.viewModel()->lastLoad()->failedForTheNetwork());
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QVERIFY(cameBack.wait(5000));
    QVERIFY(!f.viewModel()->isAnyLoadRunning());
    QCOMPARE(f.backend().requestCount(snapshotPath), 1);

    // One that could not be reached is, once.
    f.viewModel()->settings().setBaseURL(u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()));
    f.load();
    QVERIFY(f.viewModel()->lastLoad()->failedForTheNetwork());
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::disconnected));
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QVERIFY(cameBack.wait(5000));
    QTRY_COMPARE(f.finishedLoads(), quint64(3));
    QCOMPARE(f.viewModel()->lastLoad()->origin, AppViewModel::LoadOrigin::networkReturn);
}

void TestFreshness::validatorsStayWithTheirOrigin_data()
{
    QTest::addColumn<bool>("otherPort");
    QTest::newRow("a redirect to another port") << true;
    QTest::newRow("a redirect to another path") << false;
}

// A version named by one server is asked about only there: a redirect to
// another origin takes no validators along, and a 304 from there is no
// answer about the figures shown.
void TestFreshness::validatorsStayWithTheirOrigin()
{
    QFETCH(bool, otherPort);
    Fixture f;
    const QByteArray lastModified = "Mon, 04 Jan 2027 13:40:00 GMT";
    f.backend().route(snapshotPath, TestHttpServer::Response::validated(liveBody, etag, lastModified));
    f.load();
    QVERIFY(!f.viewModel()->isOffline());

    // Elsewhere everything is "unchanged", whatever is asked.
    TestHttpServer elsewhere;
    TestHttpServer::Response unchanged;
    unchanged.status = 304;
    elsewhere.route("/moved", unchanged);
    f.backend().route("/moved", TestHttpServer::Response::validated(liveBody, etag, lastModified));
    const QByteArray target = otherPort ? elsewhere.baseUrl().toEncoded() + "/moved" : QByteArray("/moved");
    f.backend().route(snapshotPath, TestHttpServer::Response::redirect(target));
    f.load();

    if (otherPort) {
        QCOMPARE(elsewhere.requests().size(), 1);
        const auto &headers = elsewhere.requests().first().headers;
        QVERIFY2(!headers.contains("if-none-match") && !headers.contains("if-modified-since"),
                 headers.value("if-none-match").constData());
        QVERIFY(f.viewModel()->isOffline());
        QCOMPARE(f.viewModel()->errorMessage(), u"The Orvane ERP server returned status 304."_s);
    } else {
        const TestHttpServer::Request &asked = f.backend().requests().last();
        QCOMPARE(asked.path, QByteArray("/moved"));
        QCOMPARE(asked.headers.value("if-none-match"), etag);
        QVERIFY(!f.viewModel()->isOffline());
        QVERIFY(f.viewModel()->lastLoad()->changedNothing());
    }
}

// A fleet told of the network at once does not ask in the same second: each
// load waits the moment its state draws; one the user started meanwhile
// decides instead.
void TestFreshness::networkReturnWaitsAMomentOfItsOwn()
{
    if (!NetworkStandIn::isRunning())
        QSKIP(NetworkStandIn::skipReason);
    Fixture f;
    f.viewModel(); // stores the backend's address for the state made here
    AppViewModel::Services services = f.services();
    int drawn = 0;
    services.networkReturnDelay = [&drawn] {
        ++drawn;
        return std::chrono::milliseconds(600ms);
    };
    AppViewModel state(services);
    NetworkReachability reachability;
    QVERIFY(reachability.isReported());
    state.watchNetwork(&reachability);
    QSignalSpy cameBack(&reachability, &NetworkReachability::cameBack);
    QSignalSpy finished(&state, &AppViewModel::loadFinished);
    const QString address = state.settings().baseURL();
    const auto outage = [&] {
        state.settings().setBaseURL(u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()));
        QCoro::waitFor(state.load());
        QVERIFY(state.lastLoad()->failedForTheNetwork());
        state.settings().setBaseURL(address);
        QVERIFY(NetworkStandIn::setState(NetworkStandIn::disconnected));
        QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
        QVERIFY(cameBack.wait(5000));
    };

    outage();
    QElapsedTimer since;
    since.start();
    finished.clear();
    QVERIFY(finished.wait(5000));
    QVERIFY2(since.elapsed() >= 500, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(state.lastLoad()->origin, LoadOrigin::networkReturn);
    QCOMPARE(drawn, 1);

    // The user's F5 within that moment is not held back, and is the only load.
    outage();
    const int asked = f.backend().requestCount(snapshotPath);
    QCoro::waitFor(state.load());
    QCOMPARE(state.lastLoad()->origin, LoadOrigin::user);
    QTest::qWait(900); // past the moment drawn, which may not start a load of its own
    QCOMPARE(f.backend().requestCount(snapshotPath), asked + 1);
    QCOMPARE(state.lastLoad()->origin, LoadOrigin::user);
}

void TestFreshness::whatMustNotBeStoredIsNeverKept_data()
{
    QTest::addColumn<QByteArray>("cacheControl");
    QTest::addColumn<bool>("kept");

    QTest::newRow("no-store") << QByteArray("no-store") << false;
    QTest::newRow("among others, in capitals") << QByteArray("private, No-Store, max-age=0") << false;
    QTest::newRow("private") << QByteArray("private") << true;
    QTest::newRow("no-cache") << QByteArray("no-cache") << true;
    QTest::newRow("a look-alike") << QByteArray("no-storage") << true;
}

// A backend that says its answer must not be stored: with kept figures
// chosen, no copy is on disk (an earlier one goes), Settings says why, the
// figures still show while it answers, and a later answer that allows it is
// kept again.
void TestFreshness::whatMustNotBeStoredIsNeverKept()
{
    QFETCH(QByteArray, cacheControl);
    QFETCH(bool, kept);
    Fixture f;
    f.keepLastFigures();
    f.load();
    QVERIFY(f.isKept());

    const QString why = u"The backend asks that its figures not be kept, so none are kept for offline use."_s;
    const auto answering = [&](const QByteArray &body, const QByteArray &tag, const QByteArray &directives) {
        auto response = TestHttpServer::Response::validated(body, tag);
        if (!directives.isEmpty())
            response.headers.append(qMakePair(QByteArray("Cache-Control"), directives));
        f.backend().route(snapshotPath, response);
    };
    const QByteArray newBody = SnapshotJson::write(figures(u"New"_s));
    answering(newBody, "\"v2\"", cacheControl);
    f.load();
    QCOMPARE(f.viewModel()->snapshot(), figures(u"New"_s));
    QCOMPARE(f.isKept(), kept);
    QCOMPARE(f.viewModel()->keepProblem(), kept ? std::nullopt : std::optional(why));
    if (kept)
        QVERIFY(f.keptBytes().contains(newBody));

    // Its 304 says the same.
    f.load();
    QVERIFY(f.viewModel()->lastLoad()->result == LoadOutcome::Result::notModified);
    QCOMPARE(f.isKept(), kept);

    // Allowed again: the figures known are written, and the words go.
    answering(newBody, "\"v2\"", {});
    f.load();
    QVERIFY(f.viewModel()->lastLoad()->result == LoadOutcome::Result::notModified);
    QVERIFY(f.isKept());
    QTRY_VERIFY(!f.viewModel()->keepProblem());
}

QTEST_GUILESS_MAIN(TestFreshness)
#include "tst_freshness.moc"
