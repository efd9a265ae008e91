#include "TestHttpServer.h"
#include "TestSettings.h"

#include "app/OrvaneERPApp.h"
#include "model/DemoData.h"
#include "model/SnapshotJson.h"
#include "net/AppSettings.h"
#include "ui/screens/DashboardView.h"
#include "ui/style/Accent.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *snapshotPath = "/api/v1/snapshot";
constexpr const char *feedPath = "/apps/erp/appcast.json";

AppViewModel::Services servicesFor(const TestHttpServer &server, QNetworkAccessManager *session)
{
    return {session, std::chrono::seconds(10),
            {server.baseUrl().resolved(QUrl(QString::fromLatin1(feedPath))), session, std::chrono::seconds(10)}};
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheWindowThenLoadsOnce();
    void withoutBackendShowsDemoOffline();
    void ctrlWClosesTheWindow();
};

void TestApp::opensTheWindowThenLoadsOnce()
{
    TestSettings settings;
    TestHttpServer server;
    QNetworkAccessManager session;
    AppSnapshot served = DemoData::snapshot();
    served.headline = u"Served by the backend"_s;
    server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(served)));

    OrvaneERPApp app(servicesFor(server, &session), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(server.baseUrl().toString());
    QVERIFY(!app.window());
    QCOMPARE(app.viewModel()->snapshot(), AppSnapshot::empty());

    app.show();
    RootView *window = app.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(1000, 680));
    QCOMPARE(window->windowTitle(), u"Orvane ERP"_s);
    QCOMPARE(window->palette().color(QPalette::Highlight), Theme::accent());
    // Right after opening, before the load has stored anything: the empty state.
    QCOMPARE(app.viewModel()->snapshot(), AppSnapshot::empty());

    QTRY_VERIFY(!app.viewModel()->isLoading() && app.viewModel()->didCheckUpdates());
    QCOMPARE(app.viewModel()->snapshot(), served);
    QCOMPARE(server.requestCount(snapshotPath), 1);
    QCOMPARE(server.requestCount(feedPath), 1);

    // Showing the window again does not start a second startup load.
    window->hide();
    app.show();
    QCoreApplication::processEvents();
    QVERIFY(!app.viewModel()->isLoading());
    QCOMPARE(server.requestCount(snapshotPath), 1);
}

void TestApp::withoutBackendShowsDemoOffline()
{
    TestSettings settings;
    TestHttpServer server;
    QNetworkAccessManager session;
    server.route(snapshotPath, TestHttpServer::Response::json("{}", 503));

    OrvaneERPApp app(servicesFor(server, &session), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(server.baseUrl().toString());
    app.show();

    QTRY_VERIFY(app.window()->findChild<QWidget *>(u"offlineBanner"_s));
    QCOMPARE(app.viewModel()->snapshot(), DemoData::snapshot());
    QVERIFY(qobject_cast<DashboardView *>(app.window()->currentScreen()));
}

void TestApp::ctrlWClosesTheWindow()
{
    TestSettings settings;
    TestHttpServer server;
    QNetworkAccessManager session;
    OrvaneERPApp app(servicesFor(server, &session), [](const QUrl &) {});
    app.viewModel()->settings().setBaseURL(server.baseUrl().toString());
    app.show();
    QApplication::setActiveWindow(app.window());
    QVERIFY(QTest::qWaitForWindowActive(app.window()));

    QPointer<RootView> window = app.window();
    QTest::keyClick(window.data(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
