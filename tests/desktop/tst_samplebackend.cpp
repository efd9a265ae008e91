// The sample backend as the README uses it: started as a process, it serves
// its bundled snapshot to the application's real load, on loopback only.

#include "StateFixture.h"

#include "state/AppViewModel.h"
#include "stores/AppSettings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSampleBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void servesTheSampleToTheApplication();
    void badArgumentsAreRefused_data();
    void badArgumentsAreRefused();
};

void TestSampleBackend::servesTheSampleToTheApplication()
{
    QProcess backend;
    backend.setProcessChannelMode(QProcess::SeparateChannels);
    backend.start(QStringLiteral(SAMPLE_BACKEND), {u"--port"_s, u"0"_s});
    QVERIFY(backend.waitForStarted(10'000));
    QDeadlineTimer deadline(15'000);
    while (!backend.canReadLine() && !deadline.hasExpired() && backend.state() == QProcess::Running)
        backend.waitForReadyRead(200);
    const QString banner = QString::fromUtf8(backend.readLine());
    const QRegularExpression served(u"at (http://127\\.0\\.0\\.1:\\d+)"_s
                                    + QRegularExpression::escape(QString::fromLatin1(TestPaths::snapshot)));
    const QRegularExpressionMatch match = served.match(banner);
    QVERIFY2(match.hasMatch(), qPrintable(banner + QString::fromUtf8(backend.readAllStandardError())));

    // The fixture's own server is the update host, with no appcast: the check finds nothing.
    StateFixture state;
    state.loadFrom(match.captured(1));
    const AppViewModel &viewModel = *state.viewModel();

    QVERIFY2(!viewModel.isOffline(), qPrintable(viewModel.errorMessage().value_or(QString())));
    QCOMPARE(viewModel.snapshot().ownerName, u"Harbour Lane Supplies"_s);
    QCOMPARE(viewModel.snapshot().items.size(), 9);

    backend.terminate();
    QVERIFY(backend.waitForFinished(10'000));
}

void TestSampleBackend::badArgumentsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("port not a number") << QStringList{u"--port"_s, u"http"_s} << u"the port must be a number"_s;
    QTest::newRow("port too large") << QStringList{u"--port"_s, u"70000"_s} << u"the port must be a number"_s;
    QTest::newRow("missing file") << QStringList{u"--port"_s, u"0"_s, u"/nonexistent/snapshot.json"_s}
                                  << u"cannot read /nonexistent/snapshot.json"_s;
    QTest::newRow("two files") << QStringList{u"a.json"_s, u"b.json"_s} << u"at most one file"_s;
}

void TestSampleBackend::badArgumentsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess backend;
    backend.start(QStringLiteral(SAMPLE_BACKEND), arguments);
    QVERIFY(backend.waitForFinished(10'000));
    QVERIFY(backend.exitCode() != 0);
    const QString error = QString::fromUtf8(backend.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSampleBackend)
#include "tst_samplebackend.moc"
