/*
 * Drives a real RootView over a served backend to check how entries that arrive after the first
 * load are counted, marked, announced and cleared. Window holds the shared setup: its constructor
 * loads `known`, and a later load of `withNew` brings the entries that count as new, so the two
 * loads must keep this order. The tests then read the result from the sidebar, the section's list,
 * the announcer or NewEntries itself. Marks that are only painted are looked for by colour in a
 * grabbed image.
 */
#include "ShowWindow.h"
#include "StateFixture.h"
#include "json/SnapshotJson.h"

#include "state/NewEntries.h"
#include "ui/screens/SectionItemDelegate.h"
#include "ui/screens/SectionListView.h"
#include "ui/screens/SectionView.h"
#include "ui/shell/Announcer.h"
#include "ui/shell/RootView.h"
#include "ui/shell/SeenTracker.h"
#include "ui/style/Style.h"
#include "ui/views/FeedRowPainter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Only the items differ from the empty snapshot, so two snapshots built here can differ in nothing
// but their entries.
AppSnapshot snapshotOf(const QList<FeedItem> &items)
{
    AppSnapshot snapshot = AppSnapshot::empty();
    snapshot.items = items;
    return snapshot;
}

// Both ids come again in `withNew`, which is why its five entries give three new ones and not
// five.
const QList<FeedItem> known = {feedItem(u"o1"_s, u"Orders"_s), feedItem(u"f1"_s, u"Finance"_s)};
// The order matters: the Orders list shows o3, o2, o1 as rows 0 to 2, and the tests take row 0 as
// a new entry and row 2 as a known one.
const QList<FeedItem> withNew = {feedItem(u"o3"_s, u"Orders"_s), feedItem(u"o2"_s, u"Orders"_s),
                                 feedItem(u"o1"_s, u"Orders"_s), feedItem(u"f2"_s, u"Finance"_s),
                                 feedItem(u"f1"_s, u"Finance"_s)};

// A window whose backend served `known` first and then `withNew`, loaded
// by the refresh timer: o3, o2 and f2 are new.
struct Window
{
    Window()
    {
        state.serveSnapshot(snapshotOf(known));
        state.load();
        root.seenTracker()->setDwell(24h); // nothing is seen unless a test says so
    }
    // False if the window doesn't show or the count doesn't get to three (two in Orders, one in
    // Finance) before qWaitFor gives up. The count is polled because the load's end alone doesn't
    // tell that NewEntries has settled.
    bool showWithNewEntries()
    {
        if (!showWindow(root))
            return false;
        state.serveSnapshot(snapshotOf(withNew));
        QCoro::waitFor(state.viewModel()->load(LoadOrigin::timer));
        return QTest::qWaitFor([this] { return entries()->isSettled() && entries()->total() == 3; });
    }
    NewEntries *entries() { return state.viewModel()->newEntries(); }
    QListWidget *sidebar() { return root.findChild<QListWidget *>(u"sidebar"_s); }
    Announcer *announcer() { return root.findChild<Announcer *>(); }
    // Looked up in the current screen on each call, since another place brings another screen.
    // Null where the screen has no such list, so callers test it before use.
    SectionListView *list() { return root.currentScreen()->findChild<SectionListView *>(u"sectionList"_s); }

    // Must stay above `root`: root is built from this state's view model, and members are
    // destroyed in reverse order, so the view goes before the model it reads.
    StateFixture state;
    RootView root{state.viewModel(), [](const QUrl &) {}};
};

// Whether `image` has the accent colour anywhere inside `rect`.
bool accentIn(const QImage &image, const QRect &rect)
{
    const QColor accent = Style::accent();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 11, so a slightly blended accent still counts: an
            // accent red of 100 accepts 89 to 111.
            if (qAbs(c.red() - accent.red()) < 12 && qAbs(c.green() - accent.green()) < 12
                && qAbs(c.blue() - accent.blue()) < 12)
                return true;
        }
    }
    return false;
}

} // namespace

class TestNewEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each section's row shows and says its number of new entries; the
    // others stay as they were.
    void sidebarCountsThem()
    {
        Window w;
        QVERIFY(w.showWithNewEntries());
        QListWidget *sidebar = w.sidebar();
        QCOMPARE(sidebar->item(1)->text(), u"Orders"_s);
        QCOMPARE(sidebar->item(1)->data(Qt::AccessibleTextRole).toString(), u"Orders, 2 new"_s);
        QCOMPARE(sidebar->item(3)->data(Qt::AccessibleTextRole).toString(), u"Finance, 1 new"_s);
        // A section with nothing new has no accessible text of its own at all, rather than one
        // that says "0 new".
        QVERIFY(!sidebar->item(2)->data(Qt::AccessibleTextRole).isValid());

        QCoreApplication::processEvents();
        const QImage image = sidebar->viewport()->grab().toImage();
        // The 40 px at the row's end, where the count is painted: a row from x 0 to 199 gives 159
        // to 198, clear of the name at the left.
        const auto trailing = [&](int row) {
            const QRect rect = sidebar->visualItemRect(sidebar->item(row));
            return QRect(rect.right() - 40, rect.top(), 40, rect.height());
        };
        QVERIFY(accentIn(image, trailing(1)));
        QVERIFY(!accentIn(image, trailing(2)));

        // No event loop turn follows, so the row has to drop its count within this call.
        w.entries()->markSeen(AppSection::orders);
        QVERIFY(!sidebar->item(1)->data(Qt::AccessibleTextRole).isValid());
    }

    // A new row carries a mark of its own and is read with "New".
    void listMarksAndSaysThem()
    {
        Window w;
        QVERIFY(w.showWithNewEntries());
        QVERIFY(w.root.showPlace(u"Orders"_s));
        QTRY_VERIFY(w.list() && w.list()->isVisible());
        SectionListView *list = w.list();
        QAbstractItemModel *model = list->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), u"Title o3, Subtitle of o3, New"_s);
        QCOMPARE(model->index(2, 0).data(Qt::AccessibleTextRole).toString(), u"Title o1, Subtitle of o1"_s);

        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        // A box 6 px wide and 8 px high around the row's middle, starting 3 px past the dot so
        // that the dot's own colour can't be taken for the mark.
        const auto bar = [&](int row) {
            const QRect rect = list->visualRect(model->index(row, 0));
            const int x = rect.left() + SectionItemDelegate::horizontalInset + FeedRowPainter::dotSize + 3;
            return QRect(x, rect.center().y() - 4, 6, 8);
        };
        QVERIFY(accentIn(image, bar(0)));
        // A known entry's row shows that the accent comes from the mark and not from something
        // painted in each row.
        QVERIFY(!accentIn(image, bar(2)));
    }

    // The section's screen in front of the user, in the active window, for a
    // while marks its new entries seen; the dashboard, or the window in the
    // background, does not.
    void seenWhenInFront()
    {
        Window w;
        QVERIFY(w.showWithNewEntries());
        // Lowered only once the three entries are counted. With no dwell left to wait for, the
        // dashboard check below shows that the screen, not the time, keeps them new.
        w.root.seenTracker()->setDwell(0ms);
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        QCoreApplication::processEvents();
        QCOMPARE(w.entries()->total(), 3); // on the dashboard

        QSignalSpy seen(w.entries(), &NewEntries::sectionSeen);
        QVERIFY(w.root.showPlace(u"Orders"_s));
        QTRY_COMPARE(w.entries()->count(AppSection::orders), 0);
        // Two entries were seen, but the signal comes once for the section.
        QCOMPARE(seen.count(), 1);
        QCOMPARE(w.entries()->count(AppSection::finance), 1);

        // A second top-level window takes the activation away while the root window stays visible.
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(w.root.showPlace(u"Finance"_s));
        // Gives a dwell of zero the turns in which it would fire, so that the unchanged count
        // below means something.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(w.entries()->count(AppSection::finance), 1);
        // The Finance screen is already shown: activation alone has to be enough to get its entry
        // seen.
        w.root.activateWindow();
        QTRY_COMPARE(w.entries()->count(AppSection::finance), 0);
    }

    void markAllSeen_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("the list's menu") << false;
        QTest::newRow("Ctrl+Shift+M") << true;
    }

    // "Mark All as Seen" in the list's menu, or its key, marks every
    // section's new entries seen, and says so.
    void markAllSeen()
    {
        QFETCH(bool, byKey);
        Window w;
        QVERIFY(w.showWithNewEntries());
        QVERIFY(w.root.showPlace(u"Orders"_s));
        QTRY_VERIFY(w.list() && w.list()->isVisible());
        QVERIFY(w.list()->accessibleDescription().contains(u"Ctrl+Shift+M"_s));
        if (byKey) {
            // Shortcuts are matched against the active window, so the key would be lost before
            // activation.
            QVERIFY(QTest::qWaitForWindowActive(&w.root));
            QTest::keyClick(w.list(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            w.list()->setFocus();
            w.list()->setCurrentIndex(w.list()->model()->index(0, 0));
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), w.list()->mapToGlobal(QPoint()));
            QApplication::sendEvent(w.list(), &event);
            // The menu is looked up straight after the event, so this relies on the handler
            // opening it without blocking until it closes.
            auto *menu = w.root.currentScreen()->findChild<QMenu *>(u"sectionContextMenu"_s);
            QVERIFY(menu);
            auto *action = menu->findChild<QAction *>(u"markAllSeenAction"_s);
            QVERIFY(action && action->isEnabled());
            QCOMPARE(action->shortcut(), SectionView::markAllSeenKey());
            action->trigger();
            // Triggering an action from code leaves its menu open.
            menu->close();
        }
        QCOMPARE(w.entries()->total(), 0);
        QCOMPARE(w.announcer()->accessibleName(), u"All new entries marked as seen."_s);
        QCOMPARE(w.list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), u"Title o3, Subtitle of o3"_s);
        // The description names the key only while there is something to mark. It is polled
        // because it may follow later than the count.
        QTRY_VERIFY(w.list()->accessibleDescription().isEmpty());
    }

    // After a load the client started by itself, what arrived is said once
    // with its end; after the user's own, the end alone.
    void timedLoadSaysWhatArrived_data()
    {
        QTest::addColumn<LoadOrigin>("origin");
        QTest::addColumn<QString>("said");
        QTest::newRow("refresh timer") << LoadOrigin::timer
                                       << u"Up to date with the backend. 2 new in Orders, 1 new in Finance."_s;
        QTest::newRow("network back") << LoadOrigin::networkReturn
                                      << u"Up to date with the backend. 2 new in Orders, 1 new in Finance."_s;
        QTest::newRow("F5") << LoadOrigin::user << u"Up to date with the backend."_s;
    }

    void timedLoadSaysWhatArrived()
    {
        QFETCH(LoadOrigin, origin);
        QFETCH(QString, said);
        // showWithNewEntries() isn't used here because it loads as the timer does; this test needs
        // the origin from its row.
        Window w;
        QVERIFY(showWindow(w.root));
        // Replaces whatever was said at the start, so the text compared below has to come from the
        // load under test.
        w.announcer()->announce(u"(before)"_s);
        w.state.serveSnapshot(snapshotOf(withNew));
        QCoro::waitFor(w.state.viewModel()->load(origin));
        QTRY_VERIFY(w.entries()->isSettled());
        QTRY_COMPARE(w.announcer()->accessibleName(), said);
    }
};

QTEST_MAIN(TestNewEntries)
#include "tst_newentries.moc"
