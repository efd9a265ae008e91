// How the refresh timer paces a client that shares its backend with a fleet:
// an offset of its own, a back-off after failures, and a busy backend's wish
// kept, on a clock the test moves.

#include "model/DemoData.h"
#include "state/AppViewModel.h"
#include "state/AutoRefresh.h"
#include "stores/AppSettings.h"
#include "json/SnapshotJson.h"

#include "StateFixture.h"

#include <QLocale>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using std::chrono::milliseconds;
const QByteArray snapshotPath = TestPaths::snapshot;

struct Fixture : StateFixture
{
    explicit Fixture(int minutes)
        : StateFixture(2s, 2s, UpdateHost::none)
    {
        answer(200);
        viewModel()->settings().setRefreshMinutes(minutes);
    }
    // The backend's next answers: the figures (with an ETag, answered 304
    // once known) or a failure with that status.
    void answer(int status, const QByteArray &retryAfter = {})
    {
        if (status == 200) {
            server().route(snapshotPath, TestHttpServer::Response::validated(body, "\"v1\""));
            return;
        }
        auto failure = TestHttpServer::Response::json("{}", status);
        if (!retryAfter.isEmpty())
            failure.headers.append(qMakePair(QByteArray("Retry-After"), retryAfter));
        server().route(snapshotPath, failure);
    }
    int requests() { return server().requestCount(snapshotPath); }

    const QByteArray body = SnapshotJson::write(DemoData::snapshot());
    milliseconds now = 1000s;
    AutoRefresh::Clock clock()
    {
        return [this] { return now; };
    }
};

// Whether `actual` is `expected` to within a couple of seconds of wall clock.
bool near(milliseconds actual, milliseconds expected)
{
    return actual >= expected - 2s && actual <= expected + 2s;
}

} // namespace

class TestAutoRefresh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachClientKeepsAnOffsetOfItsOwn();
    void failuresBackOff_data();
    void failuresBackOff();
    void aBusyBackendIsAskedNoSooner_data();
    void aBusyBackendIsAskedNoSooner();
};

void TestAutoRefresh::eachClientKeepsAnOffsetOfItsOwn()
{
    Fixture f(1);
    f.load();
    // Ten clients started in the same second: each a tenth of the minute
    // either way at most, together spread over more than five seconds.
    QList<milliseconds> offsets;
    for (quint32 seed = 1; seed <= 10; ++seed) {
        AutoRefresh refresh(f.viewModel(), f.clock(), seed);
        const milliseconds offset = refresh.offset().value();
        QVERIFY2(offset >= -6s && offset <= 6s, qPrintable(QString::number(offset.count())));
        QVERIFY(refresh.dueIn() == std::optional(60s + offset));
        offsets.append(offset);
    }
    const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
    QVERIFY2(*most - *least >= 5s, qPrintable(QString::number((*most - *least).count())));

    // Fixed for the session: the same after a timed load, and the same share of another interval.
    AutoRefresh refresh(f.viewModel(), f.clock(), 1);
    QCOMPARE(refresh.offset().value(), offsets.first());
    f.now += 60s + offsets.first();
    refresh.check();
    QTRY_COMPARE(f.viewModel()->lastLoad()->origin, LoadOrigin::timer);
    QVERIFY(refresh.dueIn() == std::optional(60s + offsets.first()));
    f.viewModel()->settings().setRefreshMinutes(15);
    QVERIFY(qAbs((refresh.offset().value() - offsets.first() * 15).count()) <= 15);
}

void TestAutoRefresh::failuresBackOff_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QList<int>>("statuses");    // the backend's answers, one a load
    QTest::addColumn<QList<int>>("waitMinutes"); // the wait after each, without the offset

    QTest::newRow("doubling from the second failure")
        << 1 << QList<int>{500, 500, 500, 500, 200} << QList<int>{1, 2, 4, 8, 1};
    QTest::newRow("an unchanged answer is a success") << 1 << QList<int>{200, 502, 502, 200} << QList<int>{1, 1, 2, 1};
    QTest::newRow("up to an hour") << 15 << QList<int>{500, 500, 500, 500, 500} << QList<int>{15, 30, 60, 60, 60};
    QTest::newRow("an hour or more stays") << 60 << QList<int>{500, 500, 500} << QList<int>{60, 60, 60};
}

void TestAutoRefresh::failuresBackOff()
{
    QFETCH(int, minutes);
    QFETCH(QList<int>, statuses);
    QFETCH(QList<int>, waitMinutes);

    Fixture f(minutes);
    AutoRefresh refresh(f.viewModel(), f.clock(), 3);
    const milliseconds offset = refresh.offset().value();
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        f.answer(statuses[i]);
        if (i == 0) {
            f.load();
        } else {
            // Just before the time nothing is asked; at the time, a timed load.
            f.now += *refresh.dueIn() - 1s;
            refresh.check();
            QCOMPARE(f.requests(), int(i));
            f.now += 1s;
            refresh.check();
            QTRY_COMPARE(f.requests(), int(i) + 1);
            QTRY_VERIFY(!f.viewModel()->isAnyLoadRunning());
        }
        const milliseconds expected = std::chrono::minutes(waitMinutes[i]) + offset;
        QVERIFY2(
            refresh.wait() == std::optional(expected),
            qPrintable(u"load %1 waits %2 ms, not %3"_s.arg(i).arg(refresh.wait()->count()).arg(expected.count())));
    }
}

void TestAutoRefresh::aBusyBackendIsAskedNoSooner_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("waitSeconds"); // -1: the interval and the offset

    const QByteArray inFiveMinutes = QLocale::c()
                                         .toString(QDateTime::currentDateTimeUtc().addSecs(300),
                                                   u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s)
                                         .toLatin1();
    QTest::newRow("503, in 150 seconds") << 503 << QByteArray("150") << 150;
    QTest::newRow("429, in 150 seconds") << 429 << QByteArray("150") << 150;
    QTest::newRow("503, at a time in five minutes") << 503 << inFiveMinutes << 300;
    QTest::newRow("503, sooner than the interval") << 503 << QByteArray("10") << -1;
    QTest::newRow("503 without a wish") << 503 << QByteArray() << -1;
    QTest::newRow("500's wish is not one") << 500 << QByteArray("150") << -1;
}

void TestAutoRefresh::aBusyBackendIsAskedNoSooner()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, waitSeconds);

    Fixture f(1);
    AutoRefresh refresh(f.viewModel(), f.clock(), 5);
    const milliseconds interval = 60s + refresh.offset().value();
    f.load();
    f.answer(status, retryAfter);
    f.now += interval;
    refresh.check();
    QTRY_COMPARE(f.requests(), 2);
    QTRY_VERIFY(!f.viewModel()->isAnyLoadRunning());
    const milliseconds expected = waitSeconds < 0 ? interval : milliseconds(std::chrono::seconds(waitSeconds));
    QVERIFY2(near(*refresh.wait(), expected), qPrintable(QString::number(refresh.wait()->count())));

    // The user's F5 asks at once all the same; a second failure doubles the
    // wait, unless the backend asked for longer.
    f.load();
    QCOMPARE(f.requests(), 3);
    const milliseconds doubled = 60s + interval;
    const milliseconds again = waitSeconds < 0 ? doubled : std::max(expected, doubled);
    QVERIFY2(near(*refresh.wait(), again), qPrintable(QString::number(refresh.wait()->count())));

    // A timed load no sooner than asked, and the interval again after a success.
    f.answer(200);
    f.now += *refresh.dueIn() - 2s;
    refresh.check();
    QCOMPARE(f.requests(), 3);
    f.now += 2s;
    refresh.check();
    QTRY_COMPARE(f.requests(), 4);
    QTRY_VERIFY(!f.viewModel()->isAnyLoadRunning());
    QVERIFY(refresh.wait() == std::optional(interval));
}

QTEST_GUILESS_MAIN(TestAutoRefresh)
#include "tst_autorefresh.moc"
