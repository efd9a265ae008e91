// The desktop's notifications of new entries: the real application against
// loopback backends whose snapshot changes between loads, with a stand-in
// notification server on a session bus of the test's own that records what
// the application asked and sends what a user chose.

#include "BusStandIn.h"
#include "ShowWindow.h"
#include "StateFixture.h"

#include "app/DesktopNotifications.h"
#include "app/NewEntryNotifier.h"
#include "app/OrvaneERPApp.h"
#include "state/NewEntries.h"
#include "stores/AppSettings.h"
#include "ui/screens/SettingsView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

using Arrival = NewEntries::Arrival;

// The stand-in server, running until the end of the test function; what it
// was asked, one object per call.
class StandInServer : public BusStandIn
{
public:
    StandInServer()
        : BusStandIn(QStringLiteral(NOTIFICATION_SERVER_SCRIPT))
    {
    }

    // Every call recorded so far, once the calls sent before this have
    // reached the server (the bus keeps one connection's messages in order).
    QList<QJsonObject> calls()
    {
        control(u"GetCapabilities"_s, {}, u"org.freedesktop.Notifications"_s);
        process().waitForReadyRead(200);
        while (process().canReadLine())
            m_calls << QJsonDocument::fromJson(process().readLine()).object();
        return m_calls;
    }
    QList<QJsonObject> notifies()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &call : calls()) {
            if (call[u"call"_s] == u"Notify"_s)
                found << call;
        }
        return found;
    }

    // What a user does with the notification `id`.
    static bool invoke(uint id, const QString &key) { return control(u"InvokeAction"_s, {id, key}); }

private:
    static bool control(const QString &method, const QVariantList &arguments,
                        const QString &interface = u"com.orvane.test.NotificationControl"_s)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s,
                                                           u"/org/freedesktop/Notifications"_s, interface, method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

    QList<QJsonObject> m_calls;
};

Arrival arrival(AppSection section, const QString &id)
{
    return Arrival{section, id, u"Title "_s + id, u"Subtitle of "_s + id};
}

AppSnapshot snapshotWith(QList<FeedItem> items)
{
    return AppSnapshot{u"Owner"_s, u"Headline"_s, {}, std::move(items)};
}

QList<FeedItem> entries(const QStringList &orders, const QStringList &finance = {})
{
    QList<FeedItem> items;
    for (const QString &id : orders)
        items << feedItem(id, u"Orders"_s);
    for (const QString &id : finance)
        items << feedItem(id, u"Finance"_s);
    return items;
}

// The application as it runs, with its backend and its settings of the test's own.
struct Running
{
    StateFixture &state;
    OrvaneERPApp app{state.services(), [](const QUrl &) {}};

    explicit Running(StateFixture &fixture)
        : state(fixture)
    {
        app.viewModel()->settings().setBaseURL(state.server().baseUrl().toString());
        app.show();
    }

    NewEntries *entries() { return app.viewModel()->newEntries(); }
    // The first load, which the window starts once it is on screen.
    bool started()
    {
        return QTest::qWaitFor([this] { return app.viewModel()->lastLoad().has_value(); }, 10'000)
            && QTest::qWaitFor([this] { return entries()->isSettled(); }, 10'000);
    }
    bool load(LoadOrigin origin)
    {
        QCoro::waitFor(app.viewModel()->load(origin));
        return QTest::qWaitFor([this] { return entries()->isSettled(); }, 10'000);
    }
};

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void oneNotificationPerLoadThatTheUserDidNotStart();
    void actionsOpenAndMarkSeen();
    void neverTwiceAcrossRestarts();
    void withoutAServerNothingFails();
};

void TestNotifications::texts_data()
{
    QTest::addColumn<QList<Arrival>>("arrivals");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");

    QTest::newRow("one entry: its title and subtitle")
        << QList<Arrival>{arrival(AppSection::orders, u"o1"_s)} << u"Title o1"_s << u"Subtitle of o1"_s;
    QTest::newRow("one of two sections each")
        << QList<Arrival>{arrival(AppSection::finance, u"f1"_s), arrival(AppSection::orders, u"o1"_s)}
        << u"1 new order \u00B7 1 new Finance entry"_s << u"Title f1\nTitle o1"_s;
    QTest::newRow("several of each, up to three titles")
        << QList<Arrival>{arrival(AppSection::orders, u"o1"_s),   arrival(AppSection::orders, u"o2"_s),
                          arrival(AppSection::orders, u"o3"_s),   arrival(AppSection::finance, u"f1"_s),
                          arrival(AppSection::finance, u"f2"_s),  arrival(AppSection::vendors, u"v1"_s),
                          arrival(AppSection::inventory, u"i1"_s)}
        << u"3 new Orders \u00B7 1 new Inventory item \u00B7 2 new Finance entries \u00B7 1 new vendor"_s
        << u"Title o1\nTitle o2\nTitle o3\n\u2026"_s;
}

void TestNotifications::texts()
{
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QCOMPARE(NewEntryNotifier::summaryOf(arrivals), summary);
    QCOMPARE(NewEntryNotifier::bodyOf(arrivals), body);
}

// The start of a backend known already, a timed load and the network back
// notify of what they brought of the chosen sections, each in place of the
// notification before; F5, the first sight of a backend and sample data do not.
void TestNotifications::oneNotificationPerLoadThatTheUserDidNotStart()
{
    StandInServer server;
    QVERIFY(server.waitUntilReady());
    StateFixture state;
    state.viewModel()->settings().setNotifyNewEntries({AppSection::orders, AppSection::finance});
    state.serveSnapshot(snapshotWith(entries({u"o1"_s}, {u"f1"_s})));
    Running running(state);
    QVERIFY(running.started());
    QCOMPARE(server.notifies().size(), 0); // the first sight of the backend

    // Vendors are not chosen: told of nothing.
    QList<FeedItem> items = entries({u"o2"_s, u"o1"_s}, {u"f2"_s, u"f1"_s});
    items << feedItem(u"v1"_s, u"Vendors"_s);
    state.serveSnapshot(snapshotWith(items));
    QVERIFY(running.load(LoadOrigin::timer));
    QList<QJsonObject> notifies = server.notifies();
    QCOMPARE(notifies.size(), 1);
    const QJsonObject first = notifies.at(0);
    QCOMPARE(first[u"summary"_s].toString(), u"1 new order \u00B7 1 new Finance entry"_s);
    QCOMPARE(first[u"body"_s].toString(), u"Title o2\nTitle f2"_s);
    QCOMPARE(first[u"replaces"_s].toInt(), 0);
    QCOMPARE(first[u"app"_s].toString(), u"Orvane ERP"_s);
    QCOMPARE(first[u"icon"_s].toString(), u"com.orvane.ERP"_s);
    QCOMPARE(first[u"hints"_s].toObject()[u"desktop-entry"_s].toString(), u"com.orvane.ERP"_s);
    QCOMPARE(first[u"actions"_s].toArray().toVariantList(),
             (QVariantList{u"default"_s, u"Open"_s, u"open"_s, u"Open"_s, u"seen"_s, u"Mark as Seen"_s}));

    // F5 and Reconnect: the user is looking.
    items.prepend(feedItem(u"o3"_s, u"Orders"_s));
    state.serveSnapshot(snapshotWith(items));
    QVERIFY(running.load(LoadOrigin::user));
    QCOMPARE(server.notifies().size(), 1);

    // Sample data while the backend is away is never new.
    state.failSnapshot();
    QVERIFY(running.load(LoadOrigin::timer));
    QCOMPARE(server.notifies().size(), 1);

    // The network back: one entry, by its title and subtitle (as text, to a
    // server that reads markup), in place of the last.
    FeedItem marked = feedItem(u"o4"_s, u"Orders"_s);
    marked.subtitle = u"<b>Acme</b> & Sons"_s;
    items.prepend(marked);
    state.serveSnapshot(snapshotWith(items));
    QVERIFY(running.load(LoadOrigin::networkReturn));
    notifies = server.notifies();
    QCOMPARE(notifies.size(), 2);
    QCOMPARE(notifies.at(1)[u"summary"_s].toString(), u"Title o4"_s);
    QCOMPARE(notifies.at(1)[u"body"_s].toString(), u"&lt;b&gt;Acme&lt;/b&gt; &amp; Sons"_s);
    QCOMPARE(notifies.at(1)[u"replaces"_s].toInt(), first[u"id"_s].toInt());
    QCOMPARE(notifies.at(1)[u"id"_s].toInt(), first[u"id"_s].toInt());
}

// Open shows the first entry told of, current in its section; Mark as Seen
// marks them seen and withdraws it; seeing every section it names does too.
void TestNotifications::actionsOpenAndMarkSeen()
{
    StandInServer server;
    QVERIFY(server.waitUntilReady());
    StateFixture state;
    state.viewModel()->settings().setNotifyNewEntries({AppSection::orders, AppSection::finance});
    QStringList orders;
    for (int i = 0; i < 300; ++i)
        orders << u"o%1"_s.arg(i);
    state.serveSnapshot(snapshotWith(entries(orders, {u"f1"_s})));
    Running running(state);
    QVERIFY(running.started());

    orders.insert(200, u"new1"_s);
    state.serveSnapshot(snapshotWith(entries(orders, {u"f2"_s, u"f1"_s})));
    QVERIFY(running.load(LoadOrigin::timer));
    QCOMPARE(server.notifies().size(), 1);
    const uint id = uint(server.notifies().at(0)[u"id"_s].toInt());

    running.app.window()->showPlace(u"settings"_s);
    QVERIFY(StandInServer::invoke(id, u"default"_s));
    RootView *window = running.app.window();
    QTRY_COMPARE(window->place(), u"Orders"_s);
    auto *list = window->currentScreen()->findChild<QAbstractItemView *>(u"sectionList"_s);
    QTRY_COMPARE(list->currentIndex().data(Qt::UserRole).toString(), u"new1"_s);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));

    // What arrives in the section the active window shows is seen, not told.
    QApplication::setActiveWindow(window);
    QTRY_VERIFY(window->isActiveWindow());
    orders.insert(250, u"inFront"_s);
    state.serveSnapshot(snapshotWith(entries(orders, {u"f2"_s, u"f1"_s})));
    QVERIFY(running.load(LoadOrigin::timer));
    QCOMPARE(server.notifies().size(), 1);
    window->showPlace(u"settings"_s);

    // Seeing one of the two sections leaves it; Mark as Seen sees the other.
    running.entries()->markSeen(AppSection::orders);
    QCOMPARE(server.calls().size(), 1);
    QVERIFY(StandInServer::invoke(id, u"seen"_s));
    QTRY_COMPARE(running.entries()->count(AppSection::finance), 0);
    QTRY_COMPARE(server.calls().constLast()[u"call"_s].toString(), u"CloseNotification"_s);
    QCOMPARE(server.calls().constLast()[u"id"_s].toInt(), int(id));

    // One section only, seen: withdrawn.
    orders.prepend(u"new2"_s);
    state.serveSnapshot(snapshotWith(entries(orders, {u"f2"_s, u"f1"_s})));
    QVERIFY(running.load(LoadOrigin::timer));
    QCOMPARE(server.notifies().size(), 2);
    running.entries()->markSeen(AppSection::orders);
    QTRY_COMPARE(server.calls().constLast()[u"call"_s].toString(), u"CloseNotification"_s);
}

// Entries that came while the application was closed are told at its start,
// once: a start after that tells nothing again.
void TestNotifications::neverTwiceAcrossRestarts()
{
    StandInServer server;
    QVERIFY(server.waitUntilReady());
    StateFixture state;
    state.viewModel()->settings().setNotifyNewEntries({AppSection::orders});
    state.serveSnapshot(snapshotWith(entries({u"o1"_s})));
    {
        Running running(state);
        QVERIFY(running.started());
    }
    state.serveSnapshot(snapshotWith(entries({u"o2"_s, u"o1"_s})));
    {
        Running running(state);
        QVERIFY(running.started());
        QTRY_COMPARE(server.notifies().size(), 1);
        QCOMPARE(server.notifies().at(0)[u"summary"_s].toString(), u"Title o2"_s);
    }
    {
        Running running(state);
        QVERIFY(running.started());
        QVERIFY(running.entries()->isNew(AppSection::orders, u"o2"_s));
        QCOMPARE(server.notifies().size(), 1);
    }
}

// Without a server on the bus the desktop is said to have none, and new
// entries are told to nobody; a server that comes is used.
void TestNotifications::withoutAServerNothingFails()
{
    StateFixture state;
    state.viewModel()->settings().setNotifyNewEntries({AppSection::orders});
    state.serveSnapshot(snapshotWith(entries({u"o1"_s})));
    Running running(state);
    QVERIFY(running.started());
    RootView *window = running.app.window();
    QVERIFY(window->showPlace(u"settings"_s));
    const QPointer<QLabel> unavailable = window->currentScreen()->findChild<QLabel *>(
        u"notificationsUnavailableLabel"_s);
    QTRY_VERIFY(unavailable->isVisible());

    state.serveSnapshot(snapshotWith(entries({u"o2"_s, u"o1"_s})));
    QVERIFY(running.load(LoadOrigin::timer));
    QCOMPARE(running.entries()->count(AppSection::orders), 1);

    StandInServer server;
    QVERIFY(server.waitUntilReady());
    QVERIFY(unavailable);
    QTRY_VERIFY(!unavailable->isVisible());
    state.serveSnapshot(snapshotWith(entries({u"o3"_s, u"o2"_s, u"o1"_s})));
    QVERIFY(running.load(LoadOrigin::timer));
    QCOMPARE(server.notifies().size(), 1);
    QCOMPARE(server.notifies().at(0)[u"summary"_s].toString(), u"Title o3"_s);
}

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
