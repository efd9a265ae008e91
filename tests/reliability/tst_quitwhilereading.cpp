// Closing the window while a large snapshot is still being read: the read
// runs on the reader's own threads, and the process ends at once instead of
// waiting seconds for a result nobody will see.

#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"

#include "json/SnapshotJson.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestQuitWhileReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void processEndsWithoutWaitingForTheRead();
};

void TestQuitWhileReading::processEndsWithoutWaitingForTheRead()
{
    // Large enough that its read takes a while (tens of megabytes).
    QList<FeedItem> items;
    for (int i = 0; i < 150'000; ++i) {
        const QString n = QString::number(i);
        items << FeedItem{n,
                          u"Orders"_s,
                          u"Order "_s + n + u" for Zürich"_s,
                          u"Shipped from the northern warehouse, "_s + n + u" parcels"_s,
                          u"Today"_s,
                          u"New"_s,
                          true};
    }
    TestHttpServer backend;
    backend.route(
        TestPaths::snapshot,
        TestHttpServer::Response::json(SnapshotJson::write(AppSnapshot{u"Owner"_s, u"Busy"_s, {}, Feed(items)})));

    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(writeSettingsForChild(config.path(), backend.baseUrl()));

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config.path());
    // The probe ends without freeing what a running read holds, by design;
    // in a sanitizer build that is no leak worth a report.
    if (env.contains(u"ASAN_OPTIONS"_s))
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    probe.setProcessEnvironment(env);
    QSignalSpy finished(&probe, &QProcess::finished);
    probe.start(QStringLiteral(QUIT_PROBE), {});
    // The server answers while we wait, so the event loop must run.
    const bool ended = finished.wait(30'000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    const QByteArray out = probe.readAllStandardOutput();
    QVERIFY2(ended, "still running 30 s after its window was closed");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = probe.readAllStandardError();
    QVERIFY2(probe.exitCode() == 0, errors.constData());
    QCOMPARE(out, QByteArray("reading\nclosed\n"));
}

QTEST_GUILESS_MAIN(TestQuitWhileReading)
#include "tst_quitwhilereading.moc"
