// A start with something in the kept snapshot's place that must not be read
// (a FIFO that no one writes, a sparse file of 2 GiB behind a header that
// names the address): the real application still asks the backend at once,
// and does not take the file into memory.

#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"

#include "identity/AppIdentity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

enum class Kept { nothing, sparseWithValidHeader, fifo };

// The resident memory of a running process, in bytes.
qint64 residentBytes(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool writeOwnerOnly(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Kept)

class TestKeptAtStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksTheBackendAtOnce_data();
    void asksTheBackendAtOnce();
};

void TestKeptAtStart::asksTheBackendAtOnce_data()
{
    QTest::addColumn<Kept>("kept");
    QTest::newRow("nothing kept") << Kept::nothing;
    QTest::newRow("2 GiB, sparse, with a valid header") << Kept::sparseWithValidHeader;
    QTest::newRow("a FIFO") << Kept::fifo;
}

void TestKeptAtStart::asksTheBackendAtOnce()
{
    QFETCH(Kept, kept);
    TestHttpServer server;
    // Held unanswered: what is measured is the start, up to the first request.
    TestHttpServer::Response held;
    held.behaviour = TestHttpServer::Behaviour::stall;
    server.route(TestPaths::snapshot, held);
    const QString address = server.baseUrl().toString();

    QTemporaryDir configHome;
    QTemporaryDir cacheHome;
    QTemporaryDir runtime;
    QVERIFY(writeSettingsForChild(configHome.path(), server.baseUrl()));
    QFile settings(settingsFileUnder(configHome.path()));
    QVERIFY(settings.open(QIODevice::Append));
    settings.write("offlineShows=lastReceived\n");
    settings.close();
    // The key that names addresses, as the application keeps it beside its settings.
    const QByteArray key(32, '\x11');
    QVERIFY(
        writeOwnerOnly(QFileInfo(settings).absolutePath() + u'/' + AppIdentity::settingsApplication + u" address-key"_s,
                       key.toHex() + '\n'));

    const QString folder = cacheHome.path() + u'/' + AppIdentity::settingsOrganization + u'/'
        + AppIdentity::settingsApplication;
    QVERIFY(QDir().mkpath(folder));
    const QByteArray keptFile = QFile::encodeName(folder + u"/last-snapshot"_s);
    constexpr qint64 twoGiB = qint64(2) << 30;
    if (kept == Kept::sparseWithValidHeader) {
        const QByteArray name =
            QMessageAuthenticationCode::hash(address.toUtf8(), key, QCryptographicHash::Sha256).toHex();
        const auto header = [&](qint64 length) -> QByteArray {
            return "orvane-kept-snapshot 1\naddress " + name + "\nreceived 1700000000000\netag \"v0\"\n"
                + "last-modified \nlength " + QByteArray::number(length) + "\n\n";
        };
        // A length that agrees with the file's size, header and all.
        qint64 length = twoGiB - header(0).size();
        while (header(length).size() + length != twoGiB)
            length = twoGiB - header(length).size();
        const QByteArray head = header(length);
        QVERIFY(writeOwnerOnly(QFile::decodeName(keptFile), head));
        QCOMPARE(::truncate(keptFile.constData(), twoGiB), 0);
    } else if (kept == Kept::fifo) {
        QCOMPARE(::mkfifo(keptFile.constData(), 0600), 0);
    }

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
    environment.insert(u"XDG_CACHE_HOME"_s, cacheHome.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(APPLICATION_BINARY), {});
    QVERIFY2(app.waitForStarted(30'000), qPrintable(app.errorString()));
    // Before, a FIFO held the start for ever and a file this large was read whole.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(TestPaths::snapshot) >= 1, 30'000);
    const qint64 resident = residentBytes(app.processId());
    qInfo("first request after %lld ms, %lld MB resident", clock.elapsed(), resident >> 20);
    QVERIFY(resident > 0);
    QCOMPARE_LT(resident, qint64(1) << 30);

    app.terminate();
    QVERIFY(app.waitForFinished(30'000));
    // Ignored for what it is, with a line in the log.
    const QByteArray log = app.readAll();
    if (kept == Kept::sparseWithValidHeader)
        QVERIFY2(log.contains("is larger than this application reads back"), log.constData());
    if (kept == Kept::fifo)
        QVERIFY2(log.contains("is not an ordinary file"), log.constData());
}

QTEST_GUILESS_MAIN(TestKeptAtStart)
#include "tst_keptatstart.moc"
