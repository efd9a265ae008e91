// A session that ends the application by a signal: the real binary quits as
// Ctrl+Q does, keeping the window's state and leaving no lock or socket
// behind, so that the next start is immediate.

#include "TestSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestQuitBySignal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitsAsCtrlQ_data();
    void quitsAsCtrlQ();
};

namespace {

// The lock and socket files the running application keeps.
QStringList instanceFiles(const QString &runtime)
{
    return QDir(runtime).entryList({u"*.lock"_s, u"*.socket"_s}, QDir::Files | QDir::System);
}

} // namespace

void TestQuitBySignal::quitsAsCtrlQ_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestQuitBySignal::quitsAsCtrlQ()
{
    QFETCH(int, signal);
    QTemporaryDir configHome;
    QTemporaryDir runtime;
    QVERIFY(configHome.isValid() && runtime.isValid());
    // A backend that refuses at once: the window settles offline.
    QVERIFY(writeSettingsForChild(configHome.path(), QUrl(u"http://127.0.0.1:9"_s)));

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(APPLICATION_BINARY), {});
    QVERIFY2(app.waitForStarted(30'000), qPrintable(app.errorString()));
    // Running as the one instance: its lock and socket are there.
    QTRY_COMPARE_WITH_TIMEOUT(instanceFiles(runtime.path()).size(), 2, 30'000);

    ::kill(pid_t(app.processId()), signal);
    QVERIFY(app.waitForFinished(30'000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(instanceFiles(runtime.path()), QStringList());
    QVERIFY(QSettings(settingsFileUnder(configHome.path()), QSettings::IniFormat)
                .value(u"window/geometry"_s)
                .toRect()
                .isValid());
}

QTEST_GUILESS_MAIN(TestQuitBySignal)
#include "tst_quitbysignal.moc"
