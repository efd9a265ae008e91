#include "net/NetworkReachability.h"

#include "NetworkStandIn.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Reachability = NetworkReachability::Reachability;

class TestNetworkReachability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsNothingWithoutABackend();
    void followsTheSystemsReports();
    void aFlappingNetworkComesBackOnce();
};

void TestNetworkReachability::reportsNothingWithoutABackend()
{
    if (NetworkStandIn::isRunning())
        QSKIP("a network-state backend is running: the case without one is the other registration's");
    const NetworkReachability reachability;
    QVERIFY(!reachability.isReported());
    QCOMPARE(reachability.reachability(), Reachability::Unknown);
}

void TestNetworkReachability::followsTheSystemsReports()
{
    if (!NetworkStandIn::isRunning())
        QSKIP(NetworkStandIn::skipReason);
    const NetworkReachability reachability;
    QVERIFY(reachability.isReported());
    QCOMPARE(reachability.reachability(), Reachability::Disconnected);

    QSignalSpy changes(&reachability, &NetworkReachability::reachabilityChanged);
    QSignalSpy cameBack(&reachability, &NetworkReachability::cameBack);
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QTRY_COMPARE(cameBack.size(), 1);
    QCOMPARE(reachability.reachability(), Reachability::Online);
    QCOMPARE(changes.last().at(0).value<Reachability>(), Reachability::Online);

    // Going away is a change, not a return; the next return is one.
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::disconnected));
    // Exactly two changes: online, then disconnected.
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(cameBack.size(), 1);
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QTRY_COMPARE(cameBack.size(), 2);
}

void TestNetworkReachability::aFlappingNetworkComesBackOnce()
{
    if (!NetworkStandIn::isRunning())
        QSKIP(NetworkStandIn::skipReason);
    NetworkReachability reachability;
    // The case before leaves the network connected, while a run of this case alone may start
    // disconnected. The spies are attached after this step so that they don't count the change it
    // causes.
    if (reachability.reachability() != Reachability::Disconnected) {
        QVERIFY(NetworkStandIn::setState(NetworkStandIn::disconnected));
        QTRY_COMPARE(reachability.reachability(), Reachability::Disconnected);
    }
    QSignalSpy changes(&reachability, &NetworkReachability::reachabilityChanged);
    QSignalSpy cameBack(&reachability, &NetworkReachability::cameBack);
    constexpr int flaps = 30;
    for (int flap = 0; flap < flaps; ++flap) {
        QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
        QVERIFY(NetworkStandIn::setState(NetworkStandIn::disconnected));
    }
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    // Each flap gives two changes and the last connection one more: 2 * 30 + 1 = 61. No change is
    // merged or dropped; only the return is held back.
    QTRY_COMPARE(changes.size(), 2 * flaps + 1);
    // One return, once the reports were calm; none more after it.
    QTRY_COMPARE(cameBack.size(), 1);
    // Twice the calm period leaves room for a second, late return to show itself; wait() gives
    // false when none came.
    QVERIFY(!cameBack.wait(int(2 * NetworkReachability::calm.count())));
    QCOMPARE(reachability.reachability(), Reachability::Online);
}

QTEST_GUILESS_MAIN(TestNetworkReachability)
#include "tst_networkreachability.moc"
