// One running application per settings file, checked with real processes:
// a second start hands over to the first and ends, and a lock left behind by
// a crash does not keep the application from starting.

#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void secondStartActivatesTheFirstAndEnds();
    void lockOfACrashedProcessIsTakenOver();
    void strangerMessagesAreIgnored();
    void keyIsPerSettingsFile();

private:
    // Starts the probe and returns it once it has printed its role.
    std::unique_ptr<QProcess> startProbe(const QString &mode, QString *role);

    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_key = u"com.orvane.ERP-test"_s;
};

void TestSingleInstance::init()
{
    // A runtime directory of the test's own (created private, as it must be).
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
}

std::unique_ptr<QProcess> TestSingleInstance::startProbe(const QString &mode, QString *role)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime->path());
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(PROBE_BINARY), {m_key, mode});
    if (!process->waitForStarted(10'000))
        return process;
    QDeadlineTimer deadline(15'000);
    while (!process->canReadLine() && !deadline.hasExpired() && process->state() != QProcess::NotRunning)
        process->waitForReadyRead(200);
    if (process->canReadLine())
        *role = QString::fromUtf8(process->readLine()).trimmed();
    return process;
}

void TestSingleInstance::secondStartActivatesTheFirstAndEnds()
{
    QString firstRole;
    auto first = startProbe(u"run"_s, &firstRole);
    QCOMPARE(firstRole, u"primary"_s);

    QString secondRole;
    auto second = startProbe(u"run"_s, &secondRole);
    QCOMPARE(secondRole, u"secondary"_s);
    QVERIFY(second->waitForFinished(10'000));
    QCOMPARE(second->exitCode(), 0);

    // The first process was asked for its window and is the one still running.
    QVERIFY(first->waitForFinished(10'000));
    QCOMPARE(QString::fromUtf8(first->readAll()).trimmed(), u"activated"_s);
    QCOMPARE(first->exitCode(), 0);
}

void TestSingleInstance::lockOfACrashedProcessIsTakenOver()
{
    QString role;
    auto crashed = startProbe(u"crash"_s, &role);
    QCOMPARE(role, u"primary"_s);
    QVERIFY(crashed->waitForFinished(10'000));
    QCOMPARE(crashed->exitCode(), 9);
    // It left its lock and its socket behind.
    QVERIFY(QFile::exists(QDir(m_runtime->path()).filePath(m_key + u".lock"_s)));
    QVERIFY(QFile::exists(QDir(m_runtime->path()).filePath(m_key + u".socket"_s)));

    auto next = startProbe(u"run"_s, &role);
    QCOMPARE(role, u"primary"_s);

    // And it answers like any running application.
    auto third = startProbe(u"run"_s, &role);
    QCOMPARE(role, u"secondary"_s);
    QVERIFY(third->waitForFinished(10'000));
    QVERIFY(next->waitForFinished(10'000));
    QCOMPARE(QString::fromUtf8(next->readAll()).trimmed(), u"activated"_s);
}

void TestSingleInstance::strangerMessagesAreIgnored()
{
    QString role;
    auto first = startProbe(u"run"_s, &role);
    QCOMPARE(role, u"primary"_s);

    // Anything but the one message is dropped; the application keeps running.
    for (const QByteArray &message : {QByteArray("quit\n"), QByteArray("activate-and-more-than-that\n")}) {
        QLocalSocket socket;
        socket.connectToServer(QDir(m_runtime->path()).filePath(m_key + u".socket"_s));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(message);
        QVERIFY(socket.waitForBytesWritten(5000));
        socket.disconnectFromServer();
    }
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(!first->canReadLine());

    auto second = startProbe(u"run"_s, &role);
    QCOMPARE(role, u"secondary"_s);
    QVERIFY(second->waitForFinished(10'000));
    QVERIFY(first->waitForFinished(10'000));
    QCOMPARE(QString::fromUtf8(first->readAll()).trimmed(), u"activated"_s);
}

void TestSingleInstance::keyIsPerSettingsFile()
{
    const QString a = SingleInstance::keyForSettingsFile(u"/home/a/.config/Orvane/Orvane ERP.conf"_s);
    QCOMPARE(SingleInstance::keyForSettingsFile(u"/home/a/.config/Orvane/../Orvane/Orvane ERP.conf"_s), a);
    QVERIFY(SingleInstance::keyForSettingsFile(u"/tmp/other/Orvane/Orvane ERP.conf"_s) != a);
    QVERIFY(a.startsWith(u"com.orvane.ERP-"_s));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
