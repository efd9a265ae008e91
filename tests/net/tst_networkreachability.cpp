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
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(cameBack.size(), 1);
    QVERIFY(NetworkStandIn::setState(NetworkStandIn::connectedGlobal));
    QTRY_COMPARE(cameBack.size(), 2);
}

QTEST_GUILESS_MAIN(TestNetworkReachability)
#include "tst_networkreachability.moc"
