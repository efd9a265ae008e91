// Starts the real application binary under a virtual X server, with a
// configuration directory of its own that points it at a loopback backend,
// and checks that its main window appears at the default size and title.

#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"

#include "model/DemoData.h"
#include "json/SnapshotJson.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindowAppears();
};

void TestWindow::mainWindowAppears()
{
    if (QStandardPaths::findExecutable(u"xvfb-run"_s).isEmpty()
        || QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty())
        QSKIP("xvfb-run and xwininfo are needed (tools/install-deps.sh installs them)");

    TestHttpServer backend;
    backend.route(TestPaths::snapshot, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));

    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(writeSettingsForChild(config.path(), backend.baseUrl()));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The window stays up until the startup load has reached the backend.
    const QString loaded = config.filePath(u"snapshot-requested"_s);
    connect(&backend, &TestHttpServer::requestReceived, this, [&] {
        if (backend.requestCount(TestPaths::snapshot) >= 1)
            QFile(loaded).open(QIODevice::WriteOnly);
    });
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(u"xvfb-run"_s,
                  {u"-a"_s, u"-s"_s, u"-screen 0 1280x1024x24"_s, QStringLiteral(WINDOW_CHECK_SCRIPT),
                   QStringLiteral(APPLICATION_BINARY), loaded});
    // The server answers while we wait, so the event loop must run.
    QVERIFY(finished.wait(60'000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(out + QString::fromUtf8(process.readAllStandardError())));

    QVERIFY2(out.contains(u"\"Orvane ERP\""_s), qPrintable(out));
    QVERIFY2(out.contains(u" 1000x680+"_s), qPrintable(out));
    QVERIFY2(out.contains(u"running: yes"_s), qPrintable(out));
    // The startup load reached the configured backend.
    QTRY_VERIFY(backend.requestCount(TestPaths::snapshot) >= 1);
}

QTEST_GUILESS_MAIN(TestWindow)
#include "tst_window.moc"
