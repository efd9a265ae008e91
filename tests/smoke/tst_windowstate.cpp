// The main window comes back as it was left: size, position and maximised
// state, across a restart of the application, under a real X server with a
// window manager (under-window-manager.sh). Every start opens on the
// dashboard with no sidebar row chosen, whatever was shown at the end.

#include "StateFixture.h"

#include "app/OrvaneERPApp.h"
#include "app/WindowState.h"
#include "stores/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void restoredAfterQuit();
    void maximisedAfterClose();
    void keptApartFromTheAddress();
    void writtenSoonAfterAChange();
    void storedStateWithinVisibleScreens();
    void earlierFileRestored();
    void fitted_data();
    void fitted();
    void firstWindowFitsTheScreen();

private:
    // One run of the application: opened, then handed to the test.
    std::unique_ptr<OrvaneERPApp> start(StateFixture &state);
};

void TestWindowState::initTestCase()
{
    if (qEnvironmentVariableIsSet("ORVANE_NO_WINDOW_MANAGER"))
        QSKIP(qPrintable(qEnvironmentVariable("ORVANE_NO_WINDOW_MANAGER")));
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

namespace {

// The dashboard, and no sidebar row chosen, as at every start.
bool opensOnTheDashboard(const RootView &window)
{
    const auto *sidebar = window.findChild<QListWidget *>(u"sidebar"_s);
    return window.place() == u"dashboard"_s && sidebar && sidebar->selectedItems().isEmpty();
}

} // namespace

std::unique_ptr<OrvaneERPApp> TestWindowState::start(StateFixture &state)
{
    auto app = std::make_unique<OrvaneERPApp>(state.services(), [](const QUrl &) {});
    app->show();
    if (!QTest::qWaitForWindowExposed(app->window()))
        return {};
    return app;
}

void TestWindowState::restoredAfterQuit()
{
    StateFixture state;
    state.failSnapshot();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    auto app = start(state);
    QVERIFY(app);
    // A first start: the default size and the dashboard.
    QCOMPARE(app->window()->size(), OrvaneERPApp::defaultWindowSize);
    QVERIFY(opensOnTheDashboard(*app->window()));

    const QRect chosen(screen.left() + 150, screen.top() + 120, 1200, 800);
    app->window()->setGeometry(chosen);
    QTRY_COMPARE(app->window()->geometry(), chosen);
    QVERIFY(app->window()->showPlace(u"Orders"_s));
    // Quitting ends the application with its window still open.
    app.reset();

    app = start(state);
    QVERIFY(app);
    QTRY_COMPARE(app->window()->geometry(), chosen);
    QVERIFY(opensOnTheDashboard(*app->window()));
    QVERIFY(!app->window()->isMaximized());
}

void TestWindowState::maximisedAfterClose()
{
    StateFixture state;
    state.failSnapshot();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    auto app = start(state);
    QVERIFY(app);
    const QRect normal(screen.left() + 60, screen.top() + 70, 900, 600);
    app->window()->setGeometry(normal);
    QTRY_COMPARE(app->window()->geometry(), normal);
    app->window()->showMaximized();
    QTRY_VERIFY(app->window()->isMaximized());
    QTRY_VERIFY(app->window()->width() > normal.width());
    QVERIFY(app->window()->showPlace(u"settings"_s));
    // Closed (Ctrl+W, the window's close button) before the application ends.
    app->window()->close();
    QTRY_VERIFY(!app->window());
    app.reset();

    app = start(state);
    QVERIFY(app);
    QTRY_VERIFY(app->window()->isMaximized());
    QVERIFY(opensOnTheDashboard(*app->window()));
    // Leaving the maximised state gives back the size it had before.
    app->window()->showNormal();
    QTRY_COMPARE(app->window()->geometry(), normal);
}

void TestWindowState::keptApartFromTheAddress()
{
    StateFixture state;
    state.failSnapshot();
    auto app = start(state);
    QVERIFY(app);
    app->viewModel()->settings().setBaseURL(u"http://erp.example:8086"_s);
    app.reset();

    QSettings file(state.settings().filePath(), QSettings::IniFormat);
    QCOMPARE(file.value(u"erpBaseURL"_s).toString(), u"http://erp.example:8086"_s);
    QCOMPARE(file.childGroups(), QStringList{u"window"_s});
    QVERIFY(file.value(u"window/geometry"_s).toRect().isValid());
    // The place shown is stored nowhere.
    file.beginGroup(u"window"_s);
    QCOMPARE(file.childKeys(), (QStringList{u"geometry"_s, u"maximized"_s}));
}

void TestWindowState::writtenSoonAfterAChange()
{
    StateFixture state;
    state.failSnapshot();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto app = start(state);
    QVERIFY(app);
    const auto stored = [&state](const char *key) {
        return QSettings(state.settings().filePath(), QSettings::IniFormat)
            .value(u"window/"_s + QLatin1StringView(key));
    };

    // Written while the application runs: a session that ends without a
    // quit (a power cut, the display server gone) keeps it.
    const QRect chosen(screen.left() + 90, screen.top() + 80, 1100, 720);
    app->window()->setGeometry(chosen);
    QTRY_COMPARE_WITH_TIMEOUT(stored("geometry").toRect(), chosen, 5000);
    QCOMPARE(stored("maximized").toBool(), false);
    app->window()->showMaximized();
    QTRY_COMPARE_WITH_TIMEOUT(stored("maximized").toBool(), true, 5000);
    QCOMPARE(stored("geometry").toRect(), chosen);
}

void TestWindowState::storedStateWithinVisibleScreens()
{
    StateFixture state;
    state.failSnapshot();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // Left on a screen that is gone, bigger than this one, showing a
        // place that does not exist.
        QSettings file(state.settings().filePath(), QSettings::IniFormat);
        file.setValue(u"window/geometry"_s, QRect(5000, 4000, 2400, 1900));
        file.setValue(u"window/place"_s, u"nowhere"_s);
    }
    auto app = start(state);
    QVERIFY(app);
    QTRY_VERIFY(screen.contains(app->window()->geometry()));
    QVERIFY(opensOnTheDashboard(*app->window()));
}

// The window's group as earlier versions write it, beside the address.
void TestWindowState::earlierFileRestored()
{
    StateFixture state;
    state.failSnapshot();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(screen.left() + 60, screen.top() + 70, 900, 600);
    {
        QVERIFY(QDir().mkpath(QFileInfo(state.settings().filePath()).path()));
        QFile file(state.settings().filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"[General]\nerpBaseURL=http://erp.example:8086\n\n[window]\ngeometry=@Rect(%1 %2 %3 %4)\n"
                   "maximized=false\nplace=Orders\n"_s.arg(left.x())
                       .arg(left.y())
                       .arg(left.width())
                       .arg(left.height())
                       .toUtf8());
    }
    auto app = start(state);
    QVERIFY(app);
    QCOMPARE(app->viewModel()->settings().baseURL(), u"http://erp.example:8086"_s);
    QTRY_COMPARE(app->window()->geometry(), left);
    QVERIFY(!app->window()->isMaximized());
    QVERIFY(opensOnTheDashboard(*app->window()));
}

void TestWindowState::fitted_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    const QRect available(0, 0, 1600, 1200);
    QTest::newRow("inside") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    QTest::newRow("off to the right and below") << QRect(1500, 1100, 800, 600) << QRect(800, 600, 800, 600);
    QTest::newRow("off to the left and above") << QRect(-900, -50, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("bigger than the screen") << QRect(10, 10, 3000, 2000) << available;
    QTest::newRow("empty") << QRect() << QRect();
}

void TestWindowState::fitted()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    QCOMPARE(WindowState::fitted(stored, QRect(0, 0, 1600, 1200)).value_or(QRect()), expected);
}

// A first start opens at the default size where the screen has room for it,
// and smaller where it has not: smoke_windowstate_scaled runs this on a
// screen 1000 pixels high at 1.5 times, where 680 points are 1020 pixels.
void TestWindowState::firstWindowFitsTheScreen()
{
    StateFixture state;
    state.failSnapshot();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto app = start(state);
    QVERIFY(app);
    const QSize defaultSize = OrvaneERPApp::defaultWindowSize;
    const bool room = screen.width() >= defaultSize.width() + 100 && screen.height() >= defaultSize.height() + 100;
    if (room)
        QCOMPARE(app->window()->size(), defaultSize);
    QTRY_VERIFY2(
        screen.contains(app->window()->frameGeometry()),
        qPrintable(u"the window's frame %1,%2 %3×%4 on a screen of %5×%6"_s.arg(app->window()->frameGeometry().x())
                       .arg(app->window()->frameGeometry().y())
                       .arg(app->window()->frameGeometry().width())
                       .arg(app->window()->frameGeometry().height())
                       .arg(screen.width())
                       .arg(screen.height())));
}

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
