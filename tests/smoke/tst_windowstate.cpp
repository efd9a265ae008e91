// The main window comes back as it was left: size, position, maximised
// state and the place it showed, across a restart of the application, under
// a real X server with a window manager (under-window-manager.sh).

#include "StateFixture.h"

#include "app/OrvaneERPApp.h"
#include "app/WindowState.h"
#include "net/AppSettings.h"

#include <QFile>
#include <QGuiApplication>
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
    void fitted_data();
    void fitted();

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
    QCOMPARE(app->window()->place(), u"dashboard"_s);

    const QRect chosen(screen.left() + 150, screen.top() + 120, 1200, 800);
    app->window()->setGeometry(chosen);
    QTRY_COMPARE(app->window()->geometry(), chosen);
    QVERIFY(app->window()->showPlace(u"Orders"_s));
    // Quitting ends the application with its window still open.
    app.reset();

    app = start(state);
    QVERIFY(app);
    QTRY_COMPARE(app->window()->geometry(), chosen);
    QCOMPARE(app->window()->place(), u"Orders"_s);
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
    QCOMPARE(app->window()->place(), u"settings"_s);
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
    QCOMPARE(file.value(AppSettings::storeKey()).toString(), u"http://erp.example:8086"_s);
    QCOMPARE(file.childGroups(), QStringList{WindowState::group()});
    QVERIFY(file.value(WindowState::group() + u"/geometry"_s).toRect().isValid());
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
            .value(WindowState::group() + u"/"_s + QLatin1StringView(key));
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
        file.setValue(WindowState::group() + u"/geometry"_s, QRect(5000, 4000, 2400, 1900));
        file.setValue(WindowState::group() + u"/place"_s, u"nowhere"_s);
    }
    auto app = start(state);
    QVERIFY(app);
    QTRY_VERIFY(screen.contains(app->window()->geometry()));
    QCOMPARE(app->window()->place(), u"dashboard"_s);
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

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
