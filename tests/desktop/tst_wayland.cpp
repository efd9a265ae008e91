// The real application binary as a native Wayland client of a headless Weston
// with a private runtime directory. The client's own protocol trace
// (WAYLAND_DEBUG) shows what it asked the compositor for: title, app id,
// minimum size, the window geometry with its client-side decorations.
// Screenshots through the compositor show what it drew.

#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"

#include "identity/AppIdentity.h"
#include "model/DemoData.h"
#include "json/SnapshotJson.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The compositor's desktop colour, so that the window can be cut out of a screenshot.
constexpr QRgb desktopColour = 0xff2a3340;
// In logical pixels: an output of scale 2 has twice as many in each direction.
constexpr int outputWidth = 1920;
constexpr int outputHeight = 1200;
constexpr int outputScales[] = {1, 2};

struct Session
{
    QByteArray trace;
    QImage window; // the decorated window as the compositor shows it
};

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void toplevel_data();
    void toplevel();
    void loadOutcomeIsDrawn();

private:
    // Runs the application against `backend` until its drawing has settled
    // after the startup load, then closes it.
    Session run(TestHttpServer &backend, int outputScale, const QString &qtScale);
    QImage screenshot(int outputScale);
    static QString socketName(int outputScale) { return u"orvane-test-wayland-%1"_s.arg(outputScale); }

    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    // One compositor per output scale.
    std::map<int, std::unique_ptr<QProcess>> m_westons;
};

void TestWayland::initTestCase()
{
    for (const auto &tool : {u"weston"_s, u"weston-screenshooter"_s}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("weston is needed (tools/install-deps.sh installs it)");
    }
    QVERIFY(m_runtime.isValid());
    QVERIFY(m_work.isValid());
    QVERIFY((QFile::permissions(m_runtime.path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) == 0);

    // No panel (its clock would change the pictures) and a plain desktop.
    QFile ini(m_work.filePath(u"weston.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[shell]\npanel-position=none\nbackground-color=0x" + QByteArray::number(desktopColour, 16) + "\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"DISPLAY"_s);
    for (const int scale : outputScales) {
        auto &weston = m_westons[scale];
        weston = std::make_unique<QProcess>();
        weston->setProcessEnvironment(env);
        weston->setProcessChannelMode(QProcess::MergedChannels);
        // --debug offers the screenshooter interface.
        weston->start(u"weston"_s,
                      {u"--backend=headless-backend.so"_s, u"--use-pixman"_s, u"--socket="_s + socketName(scale),
                       u"--scale=%1"_s.arg(scale), u"--width=%1"_s.arg(outputWidth), u"--height=%1"_s.arg(outputHeight),
                       u"--config="_s + ini.fileName(), u"--idle-time=0"_s, u"--debug"_s});
        QVERIFY2(weston->waitForStarted(10'000), qPrintable(weston->errorString()));
    }
    for (const auto &[scale, weston] : m_westons) {
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(m_runtime.filePath(socketName(scale)))
                                      || weston->state() != QProcess::Running,
                                  "weston did not open its socket", 15'000);
        QVERIFY2(weston->state() == QProcess::Running, weston->readAll().constData());
    }
}

void TestWayland::cleanupTestCase()
{
    for (const auto &[scale, weston] : m_westons) {
        if (weston->state() == QProcess::Running) {
            weston->terminate();
            if (!weston->waitForFinished(10'000))
                weston->kill();
        }
    }
}

QImage TestWayland::screenshot(int outputScale)
{
    QTemporaryDir shotDir(m_work.filePath(u"shot-XXXXXX"_s));
    QProcess shooter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    env.insert(u"WAYLAND_DISPLAY"_s, socketName(outputScale));
    shooter.setProcessEnvironment(env);
    shooter.setWorkingDirectory(shotDir.path());
    shooter.start(u"weston-screenshooter"_s, {});
    if (!shooter.waitForFinished(10'000) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(shotDir.path()).entryList({u"*.png"_s}, QDir::Files);
    if (shots.size() != 1)
        return {};
    const QImage full(shotDir.filePath(shots.first()));

    // The window is where the desktop colour is not.
    QRect box;
    for (int y = 0; y < full.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(full.constScanLine(y));
        int left = -1;
        int right = -1;
        for (int x = 0; x < full.width(); ++x) {
            if ((line[x] | 0xff000000) != desktopColour) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0)
            box |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return box.isEmpty() ? QImage() : full.copy(box);
}

Session TestWayland::run(TestHttpServer &backend, int outputScale, const QString &qtScale)
{
    Session session;
    QTemporaryDir config;
    if (!writeSettingsForChild(config.path(), backend.baseUrl()))
        return session;
    // Its own runtime directory for the single-instance lock, apart from the compositor's socket.
    QTemporaryDir appRuntime;

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    env.insert(u"WAYLAND_DISPLAY"_s, m_runtime.filePath(socketName(outputScale)));
    env.insert(u"WAYLAND_DEBUG"_s, u"client"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, appRuntime.path());
    env.insert(u"XDG_CONFIG_HOME"_s, config.path());
    if (qtScale != u"1"_s)
        env.insert(u"QT_SCALE_FACTOR"_s, qtScale);
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(APPLICATION_BINARY), {});
    if (!app.waitForStarted(10'000))
        return session;

    auto readTrace = [&] {
        session.trace += app.readAllStandardError();
        return session.trace;
    };
    // The startup load has been asked for and the window has been shown.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20'000 && app.state() == QProcess::Running
           && (backend.requestCount(TestPaths::snapshot) == 0 || !readTrace().contains("xdg_surface@")))
        QTest::qWait(50);

    // Drawing has settled once two screenshots, taken well after the answer, agree.
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    QImage previous;
    while (sinceRequest.elapsed() < 20'000 && app.state() == QProcess::Running) {
        readTrace();
        const QImage shot = screenshot(outputScale);
        if (sinceRequest.elapsed() > 500 && !shot.isNull() && shot == previous) {
            session.window = shot;
            break;
        }
        previous = shot;
        QTest::qWait(100);
    }

    app.terminate();
    if (!app.waitForFinished(10'000))
        app.kill();
    readTrace();
    return session;
}

void TestWayland::toplevel_data()
{
    QTest::addColumn<int>("outputScale");
    QTest::addColumn<QString>("qtScale");
    QTest::addColumn<QString>("picture");
    // A fractional 1.5 as Qt 6.4 renders it: its own scale factor on an output of scale 1.
    QTest::newRow("scale 1") << 1 << u"1"_s << u"wayland-scale-1.png"_s;
    QTest::newRow("scale 1.5") << 1 << u"1.5"_s << u"wayland-scale-1.5.png"_s;
    // An output of scale 2: logical sizes as at 1, buffers of twice the pixels.
    QTest::newRow("output scale 2") << 2 << u"1"_s << u"wayland-output-scale-2.png"_s;
}

void TestWayland::toplevel()
{
    QFETCH(int, outputScale);
    QFETCH(QString, qtScale);
    QFETCH(QString, picture);
    const double factor = qtScale.toDouble();

    TestHttpServer backend;
    backend.route(TestPaths::snapshot, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    const Session session = run(backend, outputScale, qtScale);
    const QString trace = QString::fromUtf8(session.trace);
    const QByteArray tailBytes = session.trace.right(3000);
    const char *tail = tailBytes.constData();

    // A native client: it speaks xdg-shell itself rather than going through XWayland.
    QVERIFY2(trace.contains(u"xdg_toplevel@"_s), tail);
    QVERIFY2(trace.contains(u".set_title(\""_s + AppIdentity::displayName + u"\")"_s), tail);
    QVERIFY2(trace.contains(u".set_app_id(\""_s + AppIdentity::appId + u"\")"_s), tail);
    QVERIFY2(trace.contains(u".set_buffer_scale(%1)"_s.arg(outputScale)), tail);

    // The startup load reached the configured backend, as the app asks for it.
    QCOMPARE(backend.requestCount(TestPaths::snapshot), 1);
    QCOMPARE(backend.requests().first().headers.value("accept"), QByteArray("application/json"));

    // The compositor offers no server-side decorations, so the client draws its
    // own: the window geometry is the 1000 × 680 content, scaled, plus a title
    // bar and a frame.
    auto geometry = QRegularExpression(uR"(set_window_geometry\(0, 0, (\d+), (\d+)\))"_s).globalMatch(trace);
    QRegularExpressionMatch last;
    while (geometry.hasNext())
        last = geometry.next();
    QVERIFY2(last.hasMatch(), tail);
    const QSize windowSize(last.captured(1).toInt(), last.captured(2).toInt());
    QVERIFY2(windowSize.width() > qRound(1000 * factor) && windowSize.width() <= qRound(1000 * factor) + 40, tail);
    QVERIFY2(windowSize.height() >= qRound(680 * factor) + 20 && windowSize.height() <= qRound(680 * factor) + 80,
             tail);

    // The minimum size is asked for and lies below the size it opens with.
    const auto minimum = QRegularExpression(uR"(set_min_size\((\d+), (\d+)\))"_s).match(trace);
    QVERIFY2(minimum.hasMatch(), tail);
    const QSize minimumSize(minimum.captured(1).toInt(), minimum.captured(2).toInt());
    QVERIFY2(minimumSize.width() > 0 && minimumSize.height() > 0, tail);
    QVERIFY(minimumSize.width() <= windowSize.width() && minimumSize.height() <= windowSize.height());

    // What the compositor shows is exactly that window in the output's pixels:
    // decorations included, nothing cut.
    QVERIFY2(!session.window.isNull(), "no settled screenshot of the window");
    QCOMPARE(session.window.size(), windowSize * outputScale);
    QDir().mkpath(QStringLiteral(PICTURE_DIR));
    const QString path = QStringLiteral(PICTURE_DIR) + u'/' + picture;
    QVERIFY(session.window.save(path));
    qInfo("picture: %s", qPrintable(path));
}

void TestWayland::loadOutcomeIsDrawn()
{
    // The served snapshot and a refused load end in different windows: the
    // loaded snapshot is drawn, not just requested.
    TestHttpServer serving;
    serving.route(TestPaths::snapshot, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    const Session online = run(serving, 1, u"1"_s);
    TestHttpServer refusing;
    refusing.route(TestPaths::snapshot, TestHttpServer::Response::json("{}", 503));
    const Session offline = run(refusing, 1, u"1"_s);

    QCOMPARE(serving.requestCount(TestPaths::snapshot), 1);
    QCOMPARE(refusing.requestCount(TestPaths::snapshot), 1);
    QVERIFY(!online.window.isNull());
    QVERIFY(!offline.window.isNull());
    QCOMPARE(online.window.size(), offline.window.size());
    QVERIFY(online.window != offline.window);
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
