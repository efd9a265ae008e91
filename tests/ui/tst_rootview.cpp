/*
 * Checks the root window as a whole: when it counts as on screen, what its sidebar, toolbar and
 * detail area show, and how loads, exports and keys act on them. Each test pairs a StateFixture,
 * whose local HTTP server plays the backend, with a RootView on its view model; the fixture is
 * created first so that it outlives the view. The window is then driven by clicks on sidebar rows,
 * key presses or direct calls, and its widgets are found by object name. Stalled or slow answers
 * keep a load running long enough to look at the window meanwhile.
 */
#include "ShowWindow.h"
#include "StateFixture.h"
#include "model/DemoData.h"
#include "json/SnapshotJson.h"

#include "ui/screens/DashboardView.h"
#include "ui/screens/SectionView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/Announcer.h"
#include "ui/shell/RootView.h"
#include "ui/style/Style.h"
#include "ui/views/OfflineBanner.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QListWidget *sidebarOf(RootView &root)
{
    return root.findChild<QListWidget *>(u"sidebar"_s);
}

// A missing icon is written into the title, so one comparison with `sixRows` checks both: Orders
// without its icon would read "Orders (no icon)".
QStringList rowTitles(RootView &root)
{
    QStringList titles;
    QListWidget *sidebar = sidebarOf(root);
    for (int i = 0; i < sidebar->count(); ++i) {
        titles << sidebar->item(i)->text();
        if (sidebar->item(i)->icon().isNull())
            titles.last() += u" (no icon)"_s;
    }
    return titles;
}

// Clicks as a user would, so selection and navigation both run. The event goes to the viewport
// because visualItemRect() is in the viewport's coordinates.
void choose(RootView &root, int row)
{
    QListWidget *sidebar = sidebarOf(root);
    const QRect rect = sidebar->visualItemRect(sidebar->item(row));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, rect.center());
}

// The backend never answers: each load runs until the state's short time-out.
void stallBackend(StateFixture &state)
{
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    state.server().route(TestPaths::snapshot, stall);
}

// The index here is the row number the tests pass to choose(): 1 is Orders, 5 is Settings.
const QStringList sixRows = {u"Dashboard"_s, u"Orders"_s, u"Inventory"_s, u"Finance"_s, u"Vendors"_s, u"Settings"_s};

} // namespace

class TestRootView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appearsOnceAfterItsFirstFrame();
    void appearsUnpaintedAfterAWhile();
    void launchShowsDashboardWithNothingChosen();
    void chosenRowIsAnAccentCard();
    // Qt Test calls the slot ending in _data first, then runs its namesake once for each row added
    // there.
    void choosingARowShowsItsScreen_data();
    void choosingARowShowsItsScreen();
    void dashboardAgainShowsTheCurrentState();
    void refreshLoadsOnceAtATime();
    void busyWhileAnyLoadRuns();
    void unansweredUpdateHostHoldsNothingUp();
    void loadingSaysHowMuchHasArrived_data();
    void loadingSaysHowMuchHasArrived();
    void busyWhileAnExportRuns();
    void offlineBannerLeadsToSettings_data();
    void offlineBannerLeadsToSettings();
    void findKeysOpenTheSectionsFindBar();
    void showEntryBringsItIntoView_data();
    void showEntryBringsItIntoView();
    void loadsOfTheirOwnAreSaidOnlyWithNews();
};

// Counts the paint events a widget itself receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so that counting doesn't keep the widget from painting.
        return false;
    }
};

void TestRootView::appearsOnceAfterItsFirstFrame()
{
    StateFixture state;
    RootView root(state.viewModel(), [](const QUrl &) {});
    PaintCounter counter;
    // Installed before the window shows, or the first paint would go uncounted.
    root.installEventFilter(&counter);
    // Starts at -1 to tell "not announced" from "announced after no paint", which would be 0.
    int paintsWhenAppeared = -1;
    QSignalSpy appeared(&root, &RootView::appeared);
    connect(&root, &RootView::appeared, this, [&] { paintsWhenAppeared = counter.paints; });

    QVERIFY(showWindow(root));
    QTRY_COMPARE(appeared.count(), 1);
    QVERIFY2(paintsWhenAppeared > 0, "announced before the window was painted");

    // Later frames and showing the window again announce nothing more.
    root.hide();
    QVERIFY(showWindow(root));
    root.repaint();
    // Time for a wrong second signal to arrive; checking at once could miss it.
    QTest::qWait(50);
    QCOMPARE(appeared.count(), 1);
}

void TestRootView::appearsUnpaintedAfterAWhile()
{
    StateFixture state;
    RootView root(state.viewModel(), [](const QUrl &) {});
    PaintCounter counter;
    root.installEventFilter(&counter);
    QSignalSpy appeared(&root, &RootView::appeared);

    // A window that is shown but never painted still counts as on screen.
    root.setUpdatesEnabled(false);
    QVERIFY(showWindow(root));
    QTRY_COMPARE_WITH_TIMEOUT(appeared.count(), 1, 5000);
    // No paint at all, so the signal must have come by the other way, the one that doesn't wait
    // for a frame.
    QCOMPARE(counter.paints, 0);
    // The first real paint comes after the window was announced and must not announce it again.
    root.setUpdatesEnabled(true);
    root.repaint();
    QTest::qWait(50);
    QCOMPARE(appeared.count(), 1);
}

void TestRootView::launchShowsDashboardWithNothingChosen()
{
    StateFixture state;
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));

    QCOMPARE(rowTitles(root), sixRows);
    // The dashboard is shown without its row being selected; a selection appears only once a row
    // is chosen.
    QVERIFY(sidebarOf(root)->selectedItems().isEmpty());
    QVERIFY(qobject_cast<DashboardView *>(root.currentScreen()));
    QCOMPARE(root.windowTitle(), u"Orvane ERP"_s);
    QCOMPARE(root.findChild<QLabel *>(u"sidebarTitle"_s)->text(), u"Orvane ERP"_s);
    QVERIFY(root.findChild<QToolButton *>(u"refreshButton"_s)->isVisible());

    // The rows stay the same whatever the state: here offline on demo data.
    state.failSnapshot();
    state.load();
    QVERIFY(state.viewModel()->isOffline());
    QCOMPARE(rowTitles(root), sixRows);
    QVERIFY(sidebarOf(root)->selectedItems().isEmpty());
}

void TestRootView::chosenRowIsAnAccentCard()
{
    StateFixture state;
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    QListWidget *sidebar = sidebarOf(root);
    sidebar->setFocus();
    choose(root, 2);

    // The whole column is grabbed and not just the list, because the margin around the list is
    // compared as well. Row rectangles are therefore moved by the list's origin within the column.
    QWidget *column = root.findChild<QWidget *>(u"sidebarColumn"_s);
    const QImage image = column->grab().toImage();
    const QPoint origin = sidebar->viewport()->mapTo(column, QPoint(0, 0));
    const QRect chosen = sidebar->visualItemRect(sidebar->item(2)).translated(origin);
    const QRect other = sidebar->visualItemRect(sidebar->item(3)).translated(origin);
    const auto at = [&](int x, int y) { return image.pixelColor(x, y).rgb(); };
    // Past the text the chosen row is the accent, 1 px apart from its
    // neighbours, which show the column's shade as its margin does.
    const int right = chosen.right() - 12;
    QCOMPARE(at(right, chosen.center().y()), Style::accent().rgb());
    // The topmost pixel line of the chosen row belongs to the gap, so it must not have the accent.
    QVERIFY(at(right, chosen.top()) != Style::accent().rgb());
    // The reference pixel lies 1 px in from the left and just above the bottom edge, in the
    // column's margin.
    QCOMPARE(at(right, other.center().y()), at(1, image.height() - 2));
    // Its text and icon are white.
    bool white = false;
    // Walks the middle line of the row's left half until it meets a pure white pixel; blended
    // glyph edges don't count.
    for (int x = chosen.left(); x < chosen.center().x() && !white; ++x)
        white = at(x, chosen.center().y()) == QColor(Qt::white).rgb();
    QVERIFY(white);
}

void TestRootView::choosingARowShowsItsScreen_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("screenClass");
    QTest::addColumn<QString>("title");

    QTest::newRow("Orders") << 1 << u"SectionView"_s << u"Orders"_s;
    QTest::newRow("Vendors") << 4 << u"SectionView"_s << u"Vendors"_s;
    QTest::newRow("Settings") << 5 << u"SettingsView"_s << u"Settings"_s;
    // The window's title here is the application's name and not the row's text. Unlike at launch,
    // the click leaves the Dashboard row selected.
    QTest::newRow("Dashboard") << 0 << u"DashboardView"_s << u"Orvane ERP"_s;
}

void TestRootView::choosingARowShowsItsScreen()
{
    QFETCH(int, row);
    QFETCH(QString, screenClass);
    QFETCH(QString, title);

    StateFixture state;
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));

    choose(root, row);
    QCOMPARE(sidebarOf(root)->selectedItems().size(), 1);
    QCOMPARE(sidebarOf(root)->selectedItems().first()->text(), sixRows[row]);
    // Compares the exact class name, where a cast would also accept a subclass.
    QCOMPARE(QString::fromLatin1(root.currentScreen()->metaObject()->className()), screenClass);
    QCOMPARE(root.windowTitle(), title);
    // One screen at a time in the detail area.
    QCOMPARE(root.findChildren<Screen *>().size(), 1);
    // The toolbar names the screen where it has a title and offers refresh where it can.
    // An empty title takes no room.
    auto *titleLabel = root.findChild<QLabel *>(u"detailTitle"_s);
    QCOMPARE(titleLabel->text(), root.currentScreen()->navigationTitle());
    QCOMPARE(titleLabel->isVisible(), !titleLabel->text().isEmpty());
    // Compared with what the screen itself says, so the same check holds for screens with and
    // without refresh.
    QCOMPARE(root.findChild<QToolButton *>(u"refreshButton"_s)->isVisible(), root.currentScreen()->canRefresh());
}

void TestRootView::dashboardAgainShowsTheCurrentState()
{
    StateFixture state;
    state.failSnapshot();
    state.serveAppcast(
        R"({"version": "9.0.0", "notes": "", "download_url": "https://downloads.example.com/o.tar.gz"})");
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));

    choose(root, 5);
    // The load ends while Settings is shown, so no dashboard is there to follow it: the one chosen
    // next has to take both banners from the present state.
    state.load();
    choose(root, 0);
    auto *dashboard = qobject_cast<DashboardView *>(root.currentScreen());
    QVERIFY(dashboard);
    QVERIFY(dashboard->findChild<QWidget *>(u"updateBanner"_s));
    QVERIFY(dashboard->findChild<QWidget *>(u"offlineBanner"_s));
    QCOMPARE(root.windowTitle(), u"Orvane ERP"_s);
}

void TestRootView::refreshLoadsOnceAtATime()
{
    // The server doesn't answer, so this time-out is what ends the load. It has to be long enough
    // for the key presses and the click below to fall within it.
    StateFixture state(std::chrono::milliseconds(1500));
    stallBackend(state);

    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    QApplication::setActiveWindow(&root);
    QVERIFY(QTest::qWaitForWindowActive(&root));
    auto *button = root.findChild<QToolButton *>(u"refreshButton"_s);
    QSignalSpy finished(&root, &RootView::refreshFinished);

    QTest::keyClick(&root, Qt::Key_F5);
    QVERIFY(root.isRefreshing());
    QVERIFY(!button->isEnabled());
    QVERIFY(root.findChild<QWidget *>(u"refreshBusy"_s)->isVisible());
    // The request reaches the server a little after the key press; waiting for it here makes the
    // later count of 1 a check on the further triggers.
    QTRY_COMPARE(state.server().requestCount(TestPaths::snapshot), 1);

    // Further triggers while it runs are ignored.
    QTest::keyClick(&root, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&root, Qt::Key_F5);
    button->click();
    QVERIFY(finished.wait(10'000));
    // One end and one request for four triggers: the extra ones were dropped, not queued for
    // later.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(state.server().requestCount(TestPaths::snapshot), 1);
    QVERIFY(!root.isRefreshing());
    QVERIFY(button->isEnabled());
    // A load that times out counts as a failure and puts the application offline.
    QVERIFY(state.viewModel()->isOffline());

    // Once finished, Ctrl+R starts the next one.
    QTest::keyClick(&root, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(root.isRefreshing());
    QVERIFY(finished.wait(10'000));
    QCOMPARE(state.server().requestCount(TestPaths::snapshot), 2);
}

// The startup load and "Reconnect" start loads the toolbar didn't: it shows
// them all the same.
void TestRootView::busyWhileAnyLoadRuns()
{
    StateFixture state(std::chrono::milliseconds(1500));
    stallBackend(state);
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    auto *busy = root.findChild<QWidget *>(u"refreshBusy"_s);
    QVERIFY(!busy->isVisible());

    // Started on the view model, past the toolbar's own refresh. The task is kept so that the
    // indicator can be checked before waiting for the end.
    auto startup = state.viewModel()->load();
    QTRY_VERIFY(busy->isVisible());
    QCoro::waitFor(startup);
    QTRY_VERIFY(!busy->isVisible());

    choose(root, 5);
    QTest::mouseClick(root.findChild<QPushButton *>(u"reconnectButton"_s), Qt::LeftButton);
    QTRY_VERIFY(busy->isVisible());
    // The button gives no task to wait for, so the end is polled, with more time than the load's
    // own time-out of 1.5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!state.viewModel()->isAnyLoadRunning(), 10'000);
    QTRY_VERIFY(!busy->isVisible());
}

// An update host that accepts and never answers (a firewall that drops the
// connection does the same): the refresh and Settings' connection row follow
// the snapshot, and the check finishes in its own time.
void TestRootView::unansweredUpdateHostHoldsNothingUp()
{
    // The update check gets a server of its own, so that it can stall while snapshots are answered
    // normally.
    StateFixture state(std::chrono::seconds(10), std::chrono::seconds(600), StateFixture::UpdateHost::ownServer);
    state.serveSnapshot(DemoData::snapshot());
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    state.updateServer().route(TestPaths::appcast, stall);
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    QApplication::setActiveWindow(&root);
    QVERIFY(QTest::qWaitForWindowActive(&root));
    QSignalSpy finished(&root, &RootView::refreshFinished);

    // The second and third press matter most: they show that a check still pending from the first
    // doesn't block a refresh. Each press must add exactly one request, so the count equals the
    // press number.
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(&root, Qt::Key_F5);
        QVERIFY(finished.wait(10'000));
        QCOMPARE(state.server().requestCount(TestPaths::snapshot), press);
    }
    // Proves the point of the loop: three refreshes have finished while the check is still
    // waiting.
    QVERIFY(state.viewModel()->isCheckingForUpdates());
    QVERIFY(root.findChild<QToolButton *>(u"refreshButton"_s)->isEnabled());

    choose(root, 5);
    QTRY_COMPARE(root.findChild<QLabel *>(u"connectionValueLabel"_s)->text(), u"Connected"_s);
}

void TestRootView::loadingSaysHowMuchHasArrived_data()
{
    QTest::addColumn<bool>("announced"); // the answer states its length
    QTest::addColumn<QString>("pattern");
    QTest::newRow("known size") << true << u"Loading… [0-9.]+ of [0-9.]+ kB"_s;
    // "Loading… 2048 bytes" and "Loading… 4.1 kB" both match, but "Loading… 4.1 of 60 kB" does
    // not, so a total shown without a known length fails.
    QTest::newRow("unknown size") << false << u"Loading… [0-9.]+ (bytes|kB)"_s;
}

// A slow snapshot: the loading screen and the toolbar's indicator say how
// much has arrived, not only that something is going on.
void TestRootView::loadingSaysHowMuchHasArrived()
{
    QFETCH(bool, announced);
    QFETCH(QString, pattern);

    StateFixture state(std::chrono::seconds(20));
    QList<FeedItem> items;
    for (int i = 0; i < 400; ++i)
        items << feedItem(QString::number(i), u"Orders"_s);
    auto slow = TestHttpServer::Response::json(
        SnapshotJson::write(AppSnapshot{u"Owner"_s, u"Headline"_s, {}, Feed(items)}));
    slow.contentLength = announced;
    slow.behaviour = TestHttpServer::Behaviour::drip;
    // The pace has to leave time to look at a half-loaded state, yet finish within the fixture's
    // 20 s. A body of 40,960 bytes, for example, goes out in 20 pieces, 150 ms apart, in about 3
    // s.
    slow.dripBytes = 2048;
    slow.dripPause = std::chrono::milliseconds(150);
    state.server().route(TestPaths::snapshot, slow);

    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    auto startup = state.viewModel()->load();
    // Anchored, so the whole label has to match and not just a part of it.
    const QRegularExpression expected(QRegularExpression::anchoredPattern(pattern));
    // The screen is rebuilt as the state changes: the label is looked up afresh.
    const auto shown = [&root] {
        auto *label = root.findChild<QLabel *>(u"loadingLabel"_s);
        return label ? label->text() : QString();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(expected.match(shown()).hasMatch(), qPrintable(shown()), 10'000);
    auto *busy = root.findChild<QProgressBar *>(u"refreshBusy"_s);
    QVERIFY(busy->isVisible());
    QVERIFY(expected.match(busy->accessibleDescription()).hasMatch());
    // A QProgressBar whose range is 0 to 0 shows a busy indicator without a share, so the maximum
    // tells the two cases apart.
    QCOMPARE(busy->maximum() > 0, announced); // a share where the size is known, else busy
    QCoro::waitFor(startup);
    // The progress belongs to a running load and must be gone after it, or a later screen could
    // show old figures.
    QVERIFY(!state.viewModel()->loadProgress());
}

// Offline, every screen with entries shows the banner with the failure's
// reason; activating it opens Settings, where the address is.
void TestRootView::offlineBannerLeadsToSettings_data()
{
    // Settings has no row because it is where the banner leads.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Dashboard, click") << 0 << false;
    QTest::newRow("Orders, Enter") << 1 << true;
    QTest::newRow("Inventory, click") << 2 << false;
    QTest::newRow("Finance, click") << 3 << false;
    QTest::newRow("Vendors, Enter") << 4 << true;
}

void TestRootView::offlineBannerLeadsToSettings()
{
    QFETCH(int, row);
    QFETCH(bool, byKey);

    StateFixture state;
    state.failSnapshot();
    // The failure comes before the window is built, so the banners have to come from the state as
    // it stands, not from a change.
    state.load();
    RootView root(state.viewModel(), [](const QUrl &) {});
    root.resize(1000, 680);
    root.show();
    QApplication::setActiveWindow(&root);
    QVERIFY(QTest::qWaitForWindowActive(&root));
    choose(root, row);

    auto *banner = root.currentScreen()->findChild<QWidget *>(u"offlineBanner"_s);
    QVERIFY(banner);
    QTRY_VERIFY(banner->isVisible());
    const QString reason = u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s;
    auto *message = banner->findChild<QLabel *>(u"offlineBannerMessage"_s);
    QVERIFY(message->isVisible());
    // The same reason has to reach those who read the banner, hover over it or hear it from a
    // screen reader.
    QCOMPARE(message->text(), reason);
    QCOMPARE(banner->toolTip(), reason);
    QVERIFY(banner->accessibleDescription().contains(reason));

    if (byKey) {
        // Return goes to the banner itself, which must take focus and act on the key as it does on
        // a click.
        banner->setFocus(Qt::TabFocusReason);
        QTest::keyClick(banner, Qt::Key_Return);
    } else {
        QTest::mouseClick(banner, Qt::LeftButton);
    }
    QTRY_VERIFY(qobject_cast<SettingsView *>(root.currentScreen()));
    // The sidebar has to follow a change of screen that didn't start from one of its rows.
    QCOMPARE(sidebarOf(root)->selectedItems().first()->text(), u"Settings"_s);
}

// An export of the shown screen runs the same indicator as a load.
void TestRootView::busyWhileAnExportRuns()
{
    StateFixture state;
    // The failed load leaves the application offline on demo data, which gives the Orders screen
    // entries to export.
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    choose(root, 1);
    auto *section = qobject_cast<SectionView *>(root.currentScreen());
    QVERIFY(section);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Stands in for the file dialog, which would wait for a user. The file goes into the temporary
    // directory and is removed with it.
    section->setSavePathAsker([&](QWidget *, const QString &, const QString &, const QStringList &) {
        return std::optional(SaveChoice{dir.filePath(u"e.csv"_s)});
    });
    auto *busy = root.findChild<QWidget *>(u"refreshBusy"_s);
    QVERIFY(!busy->isVisible());

    // Connected before the export starts, so its end can't be missed.
    QSignalSpy finished(section, &SectionView::exportFinished);
    section->exportShownEntries();
    // The file is written on the pool; its end is reported on a later turn
    // of the event loop, so the indicator is up until then.
    QVERIFY(busy->isVisible());
    QVERIFY(finished.wait());
    // The indicator must already be down once the signal has been delivered; there is no polling
    // here.
    QVERIFY(!busy->isVisible());
}

// Ctrl+F opens a section screen's find bar with the field ready for typing;
// another place closes it, and screens without entries ignore the keys.
void TestRootView::findKeysOpenTheSectionsFindBar()
{
    StateFixture state;
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    QApplication::setActiveWindow(&root);
    QVERIFY(QTest::qWaitForWindowActive(&root));

    QTest::keyClick(&root, Qt::Key_F, Qt::ControlModifier);
    // The dashboard has no find bar, so the key must leave the screen as it was.
    QVERIFY(qobject_cast<DashboardView *>(root.currentScreen()));

    choose(root, 1);
    QTRY_VERIFY(root.currentScreen()->isVisible());
    auto *field = root.currentScreen()->findChild<QLineEdit *>(u"findLineEdit"_s);
    // The field exists from the start and is only hidden, so it can be looked up before the key is
    // pressed.
    QVERIFY(!field->isVisible());
    QTest::keyClick(&root, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->isVisible());
    QTRY_VERIFY(field->hasFocus());

    // Leaves the section and comes back. The field is then looked up again instead of through
    // `field`, which belongs to the earlier screen.
    choose(root, 2);
    choose(root, 1);
    QTRY_VERIFY(root.currentScreen()->isVisible());
    QVERIFY(!root.currentScreen()->findChild<QLineEdit *>(u"findLineEdit"_s)->isVisible());
}

void TestRootView::showEntryBringsItIntoView_data()
{
    QTest::addColumn<int>("orders");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("current");

    QTest::newRow("a short list") << 200 << QString() << u"o150"_s << u"o150"_s;
    QTest::newRow("a long list, read on the pool") << 30'000 << QString() << u"o25000"_s << u"o25000"_s;
    QTest::newRow("hidden by the find text") << 200 << u"o1"_s << u"o150"_s << u"o150"_s;
    // An id that isn't in the section opens the section with no current row; an invalid index
    // gives an empty string, which is what the row expects.
    QTest::newRow("not there: the section alone") << 200 << QString() << u"gone"_s << QString();
}

void TestRootView::showEntryBringsItIntoView()
{
    QFETCH(int, orders);
    QFETCH(QString, findText);
    QFETCH(QString, id);
    QFETCH(QString, current);

    StateFixture state;
    QList<FeedItem> items;
    for (int i = 0; i < orders; ++i)
        items << feedItem(u"o%1"_s.arg(i), u"Orders"_s);
    items << feedItem(u"f1"_s, u"Finance"_s);
    state.serveSnapshot(AppSnapshot{u"Owner"_s, u"Headline"_s, {}, items});
    state.load();
    RootView root(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showWindow(root));
    if (!findText.isEmpty()) {
        root.showPlace(u"Orders"_s);
        root.currentScreen()->find();
        QTest::keyClicks(root.currentScreen()->findChild<QLineEdit *>(u"findLineEdit"_s), findText);
    }
    // Starts from another section, so showEntry() has to change the place by itself.
    root.showPlace(u"Finance"_s);

    root.showEntry(AppSection::orders, id);
    QCOMPARE(root.place(), u"Orders"_s);
    auto *list = root.currentScreen()->findChild<QAbstractItemView *>(u"sectionList"_s);
    // Polled because a long list may be filled only after showEntry() has returned.
    QTRY_COMPARE(list->currentIndex().data(Qt::UserRole).toString(), current);
    // All the orders are listed again, so a find text typed before no longer filters them.
    QCOMPARE(list->model()->rowCount(), orders);
    if (!current.isEmpty()) {
        // The whole row has to lie within the viewport, not just a part of it.
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
        QTRY_VERIFY(list->hasFocus());
    }
}

// A load the client starts by itself is quiet when nothing changed (a 304),
// and said as any load when it brings new figures or fails.
void TestRootView::loadsOfTheirOwnAreSaidOnlyWithNews()
{
    StateFixture state;
    const QByteArray body = SnapshotJson::write(DemoData::snapshot());
    state.server().route(TestPaths::snapshot, TestHttpServer::Response::validated(body, "\"v1\""));
    // This load fetches the body tagged "v1", so the next one can be answered with a 304. It also
    // has to be over before timedLoad(), which reads the last load's serial.
    state.load();
    RootView root(state.viewModel(), [](const QUrl &) {});
    root.resize(1000, 680);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    auto *announcer = root.findChild<Announcer *>();
    QVERIFY(announcer);
    QString said;
    // Runs one timer load and leaves in `said` what the announcer holds afterwards. If nothing was
    // announced, that is still "(before)".
    const auto timedLoad = [&] {
        announcer->announce(u"(before)"_s);
        const quint64 before = state.viewModel()->lastLoad()->serial;
        state.viewModel()->load(AppViewModel::LoadOrigin::timer);
        // Both conditions are needed: the serial shows that a new load has ended, not that the
        // previous one had, and the other that none is still running.
        QTRY_VERIFY(state.viewModel()->lastLoad()->serial > before && !state.viewModel()->isLoading());
        // The coalesced redraw that announces.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        said = announcer->accessibleName();
    };

    timedLoad();
    QCOMPARE(said, u"(before)"_s);
    state.server().route(TestPaths::snapshot, TestHttpServer::Response::json("{}", 503));
    timedLoad();
    QCOMPARE(said,
             OfflineBanner::text() + u" The Orvane ERP server is unavailable or under maintenance (status 503)."_s);
    // The same body under a new tag: the server sends it in full instead of a 304. As it also ends
    // the failure before it, the load is announced.
    state.server().route(TestPaths::snapshot, TestHttpServer::Response::validated(body, "\"v2\""));
    timedLoad();
    QCOMPARE(said, u"Up to date with the backend."_s);
}

QTEST_MAIN(TestRootView)
#include "tst_rootview.moc"
