/*
 * Runs the whole application object against the fixture's test server and checks what the window
 * and its view model show. Each test builds a StateFixture, sets up the snapshot answer where it
 * matters, creates the app from the fixture's services and stores the server's address in the
 * settings. That address must be in place before show(), which creates the window and leads to the
 * startup load. The load runs from the event loop, so results are awaited with QTRY_VERIFY rather
 * than read straight after show().
 */
#include "StateFixture.h"

#include "app/OrvaneERPApp.h"
#include "model/DemoData.h"
#include "stores/AppSettings.h"
#include "ui/screens/DashboardView.h"
#include "ui/style/Accent.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheWindowThenLoadsOnce();
    void loadsOnlyAfterTheFirstFrame();
    void windowTakesTheApplicationIconSetLater();
    void withoutBackendShowsDemoOffline();
    void ctrlWClosesTheWindow();
};

void TestApp::opensTheWindowThenLoadsOnce()
{
    // Declared before the app so that it is destroyed after it: the app is built on the fixture's
    // services.
    StateFixture state;
    TestHttpServer &server = state.server();
    AppSnapshot served = DemoData::snapshot();
    served.headline = u"Served by the backend"_s;
    state.serveSnapshot(served);

    OrvaneERPApp app(state.services(), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(server.baseUrl().toString());
    // The window does not exist until show(), and building the app loads nothing.
    QVERIFY(!app.window());
    QCOMPARE(app.viewModel()->snapshot(), AppSnapshot::empty());

    app.show();
    RootView *window = app.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The default size where the screen has room for it (offscreen is 800 × 600).
    const QRect screen = window->screen()->availableGeometry();
    // The default 1000 × 680 is expected only with 100 pixels to spare each way. On an 800 × 600
    // screen the other branch merely asks that the window lies within the available area.
    if (screen.width() >= 1100 && screen.height() >= 780)
        QCOMPARE(window->size(), QSize(1000, 680));
    else
        QVERIFY(screen.contains(window->geometry()));
    QCOMPARE(window->windowTitle(), u"Orvane ERP"_s);
    QCOMPARE(window->palette().color(QPalette::Highlight), Theme::accent());
    // Right after opening, before the load has stored anything: the empty state.
    QCOMPARE(app.viewModel()->snapshot(), AppSnapshot::empty());

    // isLoading() is also false before the load has begun, so didCheckUpdates() is needed to tell
    // a finished startup from one not yet started.
    QTRY_VERIFY(!app.viewModel()->isLoading() && app.viewModel()->didCheckUpdates());
    QCOMPARE(app.viewModel()->snapshot(), served);
    QCOMPARE(server.requestCount(TestPaths::snapshot), 1);
    QCOMPARE(server.requestCount(TestPaths::appcast), 1);

    // Showing the window again does not start a second startup load.
    window->hide();
    app.show();
    // Gives a wrongly queued second load the chance to start before the counts are read.
    QCoreApplication::processEvents();
    QVERIFY(!app.viewModel()->isLoading());
    QCOMPARE(server.requestCount(TestPaths::snapshot), 1);
}

void TestApp::loadsOnlyAfterTheFirstFrame()
{
    StateFixture state;
    state.failSnapshot();
    OrvaneERPApp app(state.services(), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(state.server().baseUrl().toString());

    // The load's first assignment tells whether the window had been painted.
    bool painted = false;
    // -1 until the view model first announces a change, then 0 if no paint had come before it or 1
    // if one had. Later changes leave it alone.
    int paintsAtLoad = -1;
    struct PaintProbe : QObject
    {
        bool *painted;
        explicit PaintProbe(bool *flag)
            : painted(flag)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                *painted = true;
            // False passes the event on, so the window still paints.
            return false;
        }
    } probe(&painted);
    connect(app.viewModel(), &AppViewModel::objectWillChange, this, [&] {
        if (paintsAtLoad < 0)
            paintsAtLoad = painted ? 1 : 0;
    });

    app.show();
    // The window exists only after show(), so the probe goes on here, before the wait below runs
    // the event loop.
    app.window()->installEventFilter(&probe);
    // Until its first frame is on screen the window shows the empty state.
    QVERIFY(!app.viewModel()->isAnyLoadRunning());
    QTRY_VERIFY(app.window()->findChild<QWidget *>(u"offlineBanner"_s));
    QCOMPARE(paintsAtLoad, 1);
}

void TestApp::windowTakesTheApplicationIconSetLater()
{
    // The program sets its icon once the first frame is on screen.
    StateFixture state;
    OrvaneERPApp app(state.services(), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(state.server().baseUrl().toString());
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));

    QPixmap drawing(16, 16);
    drawing.fill(Qt::red);
    const QIcon icon(drawing);
    QApplication::setWindowIcon(icon);
    // Equal cache keys mean the very same icon, not just one that looks alike. The native window
    // handle is checked as well as the widget.
    QCOMPARE(app.window()->windowIcon().cacheKey(), icon.cacheKey());
    QCOMPARE(app.window()->windowHandle()->icon().cacheKey(), icon.cacheKey());
    // The icon belongs to the whole process, so it is cleared for the tests that follow.
    QApplication::setWindowIcon(QIcon());
}

void TestApp::withoutBackendShowsDemoOffline()
{
    StateFixture state;
    state.failSnapshot();

    OrvaneERPApp app(state.services(), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(state.server().baseUrl().toString());
    app.show();

    QTRY_VERIFY(app.window()->findChild<QWidget *>(u"offlineBanner"_s));
    QCOMPARE(app.viewModel()->snapshot(), DemoData::snapshot());
    QVERIFY(qobject_cast<DashboardView *>(app.window()->currentScreen()));
}

void TestApp::ctrlWClosesTheWindow()
{
    StateFixture state;
    OrvaneERPApp app(state.services(), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(state.server().baseUrl().toString());
    app.show();
    QApplication::setActiveWindow(app.window());
    // Qt matches a window's shortcuts only while that window is active.
    QVERIFY(QTest::qWaitForWindowActive(app.window()));

    // A QPointer turns null when its object is deleted, so the wait below passes only if closing
    // destroys the window, not if it merely hides it.
    QPointer<RootView> window = app.window();
    QTest::keyClick(window.data(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
