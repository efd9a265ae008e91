// What assistive technology sees: every screen of the window is walked
// through its accessibility interfaces, and every control the user can act
// on must have a name. Banners, figures and feed rows, which paint their
// texts themselves, must expose them. And what it is told: the events a
// screen reader speaks from (focus, announcements) as the keyboard moves
// through the window and its state changes.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "model/AppSection.h"
#include "model/DemoData.h"
#include "state/AppViewModel.h"
#include "ui/screens/Screen.h"
#include "ui/screens/SectionListView.h"
#include "ui/shell/RootView.h"
#include "ui/views/FeedRow.h"
#include "ui/views/LoadingView.h"
#include "ui/views/MetricCard.h"
#include "ui/views/OfflineBanner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

const QByteArray appcastWithUpdate =
    R"({"version": "2.0.0", "notes": "Faster start.", "download_url": "https://downloads.example.com/orvane-2.0.0.tar.gz"})";

bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Every visible interactive element without a name, described by its role and
// object name.
void collectUnnamed(QAccessibleInterface *interface, QStringList &unnamed, int depth = 0)
{
    if (!interface || !interface->isValid() || depth > 64)
        return;
    if (interface->state().invisible)
        return;
    if (isInteractive(interface->role()) && interface->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject *object = interface->object();
        unnamed << u"%1 %2"_s.arg(int(interface->role()))
                       .arg(object ? object->objectName() + u" ("_s
                                    + QString::fromLatin1(object->metaObject()->className()) + u')'
                                   : u"(item)"_s);
    }
    for (int i = 0; i < interface->childCount(); ++i)
        collectUnnamed(interface->child(i), unnamed, depth + 1);
}

QAccessibleInterface *interfaceOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The accessibility events of the process, as a screen reader would get
// them: the kind, the role and name of what they are about (the child's, for
// an event about an item of a view) and its object.
struct HeardEvent
{
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QObject *object;
};

class EventLog
{
public:
    EventLog()
    {
        current = this;
        m_previous = QAccessible::installUpdateHandler(&EventLog::record);
    }
    ~EventLog()
    {
        QAccessible::installUpdateHandler(m_previous);
        current = nullptr;
    }

    QList<HeardEvent> events;

    // What was announced: the names of the notifications shown.
    QStringList announcements() const
    {
        QStringList said;
        for (const HeardEvent &event : events) {
            if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification)
                said << event.name;
        }
        return said;
    }
    // The names of what got the focus, in order.
    QStringList focused() const
    {
        QStringList names;
        for (const HeardEvent &event : events) {
            if (event.type == QAccessible::Focus)
                names << event.name;
        }
        return names;
    }

private:
    static void record(QAccessibleEvent *event)
    {
        if (!current)
            return;
        // The child's interface, for an event about an item of a view.
        QAccessibleInterface *interface = event->accessibleInterface();
        current->events.append({event->type(), interface ? interface->role() : QAccessible::NoRole,
                                interface ? interface->text(QAccessible::Name) : QString(), event->object()});
    }

    static inline EventLog *current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Shows the window and gives it the keyboard: its shortcuts and focus work
// only in the active window.
bool showActive(QWidget &window)
{
    if (!showWindow(window))
        return false;
    // No window manager hands it the keyboard: the window asks for it.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}

// The events are only sent while a screen reader could listen: on the X
// server with the accessibility bus, as ctest runs this test (and there it
// is a failure when they are not).
#define REQUIRE_ACCESSIBILITY_EVENTS()                                                                                 \
    do {                                                                                                               \
        if (QAccessible::isActive())                                                                                   \
            break;                                                                                                     \
        if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))                                             \
            QFAIL("accessibility never became active, though the accessibility bus was asked for");                    \
        QSKIP("accessibility is not active on this platform: run on xcb with the accessibility bus");                  \
    } while (false)

// The events a screen reader follows the focus by.
bool isFocusOrCaret(QAccessible::Event type)
{
    return type == QAccessible::Focus || type == QAccessible::TextCaretMoved
        || type == QAccessible::TextSelectionChanged;
}

// A window offline on the demo data, as the tests below start it.
struct OfflineWindow
{
    OfflineWindow()
    {
        state.failSnapshot();
        state.load();
    }
    StateFixture state;
    RootView root{state.viewModel(), {}};
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QAccessible::setActive(true);
        // On the accessibility bus it becomes active once connected.
        if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
            std::ignore = QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000);
    }
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void bannersCardsAndRowsExposeTheirTexts();
    void walkReachesControlsInsideScreens();
    void sectionContextMenuIsNamed();
    void windowAndBannerSayWhatTheyAre();
    void loadsAreAnnouncedWithoutMovingTheFocus_data();
    void loadsAreAnnouncedWithoutMovingTheFocus();
    void shortcutsFocusThePlaceTheyOpen();
    void findTellsItsFieldThenTheCount();
    void enteringTheListReadsTheWholeEntry();
    void everyTabStopHasSomethingToSay_data();
    void everyTabStopHasSomethingToSay();
};

void TestAccessibility::everyControlIsNamed_data()
{
    QTest::addColumn<int>("row");
    const QStringList places = {u"Dashboard"_s, u"Orders"_s, u"Inventory"_s, u"Finance"_s, u"Vendors"_s, u"Settings"_s};
    for (int row = 0; row < places.size(); ++row)
        QTest::newRow(qPrintable(places.at(row))) << row;
}

void TestAccessibility::everyControlIsNamed()
{
    QFETCH(int, row);
    // Offline with an update on offer: every banner and button is shown.
    StateFixture state;
    state.failSnapshot();
    state.serveAppcast(appcastWithUpdate);
    state.load();
    QVERIFY(state.viewModel()->update().has_value());

    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));
    root.findChild<QListWidget *>(u"sidebar"_s)->setCurrentRow(row);
    // The layout shows the new screen on the next turn of the event loop.
    QTRY_VERIFY(root.currentScreen()->isVisible());
    // The find bar too, where the screen has one, with text typed.
    root.currentScreen()->find();
    if (auto *field = root.currentScreen()->findChild<QLineEdit *>(u"findLineEdit"_s))
        QTest::keyClicks(field, u"order"_s);

    QStringList unnamed;
    collectUnnamed(interfaceOf(&root), unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"unnamed: "_s + unnamed.join(u"; "_s)));
}

void TestAccessibility::bannersCardsAndRowsExposeTheirTexts()
{
    StateFixture state;
    state.failSnapshot();
    state.serveAppcast(appcastWithUpdate);
    state.load();

    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));

    for (const char *banner : {"offlineBanner", "updateBanner"}) {
        auto *widget = root.findChild<QWidget *>(QString::fromLatin1(banner));
        QVERIFY2(widget, banner);
        QAccessibleInterface *interface = interfaceOf(widget);
        QVERIFY2(!interface->text(QAccessible::Name).isEmpty(), banner);
        QVERIFY2(!interface->text(QAccessible::Description).isEmpty(), banner);
    }
    QVERIFY(interfaceOf(root.findChild<QWidget *>(u"updateBanner"_s))->text(QAccessible::Name).contains(u"2.0.0"_s));
    QCOMPARE(interfaceOf(root.findChild<QWidget *>(u"updateBanner"_s))->text(QAccessible::Description),
             u"Faster start."_s);

    // A card is one line with all it shows, its labels not offered again
    // one by one (flat review would read them on separate lines).
    const QList<MetricCard *> cards = root.findChildren<MetricCard *>();
    QCOMPARE(cards.size(), DemoData::snapshot().metrics.size());
    for (MetricCard *card : cards) {
        const QString name = interfaceOf(card)->text(QAccessible::Name);
        const Metric &metric = card->metric();
        QCOMPARE(name, metric.label + u": "_s + metric.value + u", "_s + metric.detail.value_or(QString()));
        QCOMPARE(interfaceOf(card)->childCount(), 0);
        QCOMPARE(card->focusPolicy(), Qt::TabFocus);
    }

    // A row's name says all of it, unread state included.
    const QList<FeedRow *> rows = root.findChildren<FeedRow *>();
    QVERIFY(!rows.isEmpty());
    for (FeedRow *feedRow : rows) {
        const FeedItem &item = feedRow->item();
        const QString name = interfaceOf(feedRow)->text(QAccessible::Name);
        QCOMPARE(name, FeedRow::spokenText(item));
        for (const QString &part :
             {item.title, item.subtitle, item.badge.value_or(QString()), item.meta.value_or(QString())})
            QVERIFY2(name.contains(part), qPrintable(name));
        QCOMPARE(name.endsWith(u", Unread"_s), item.isUnread());
    }
}

void TestAccessibility::walkReachesControlsInsideScreens()
{
    // The walk must see the controls deep inside a screen, or it proves nothing:
    // an icon-only button stripped of its name is reported.
    StateFixture state;
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));
    root.findChild<QListWidget *>(u"sidebar"_s)->setCurrentRow(2);
    QTRY_VERIFY(root.currentScreen()->isVisible());
    auto *refresh = root.findChild<QAbstractButton *>(u"refreshButton"_s);
    QVERIFY(refresh && refresh->isVisible());
    refresh->setAccessibleName(QString());
    refresh->setToolTip(QString());

    QStringList unnamed;
    collectUnnamed(interfaceOf(&root), unnamed);
    QCOMPARE(unnamed.size(), 1);
    QVERIFY2(unnamed.first().contains(u"refreshButton"_s), qPrintable(unnamed.first()));
}

// The list's context menu, as the Menu key opens it: the menu and its items.
void TestAccessibility::sectionContextMenuIsNamed()
{
    StateFixture state;
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));
    root.findChild<QListWidget *>(u"sidebar"_s)->setCurrentRow(1);
    QTRY_VERIFY(root.currentScreen()->isVisible());
    auto *list = root.currentScreen()->findChild<SectionListView *>(u"sectionList"_s);
    QVERIFY(list && list->isVisible());
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), list->mapToGlobal(QPoint()));
    QApplication::sendEvent(list, &event);
    auto *menu = root.currentScreen()->findChild<QMenu *>(u"sectionContextMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());

    QAccessibleInterface *interface = interfaceOf(menu);
    QVERIFY(!interface->text(QAccessible::Name).isEmpty());
    QCOMPARE(interface->childCount(), 3); // Copy, Export, Mark All as Seen
    QStringList unnamed;
    collectUnnamed(interface, unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"unnamed: "_s + unnamed.join(u"; "_s)));
    menu->close();
}

// The window is a frame (screen readers read its title there); the offline
// banner a button whose press opens Settings at the address field, its
// message a sentence of its own.
void TestAccessibility::windowAndBannerSayWhatTheyAre()
{
    OfflineWindow window;
    RootView &root = window.root;
    REQUIRE_ACCESSIBILITY_EVENTS();
    QVERIFY(showActive(root));
    QCOMPARE(interfaceOf(&root)->role(), QAccessible::Window);
    QCOMPARE(interfaceOf(&root)->text(QAccessible::Name), root.windowTitle());

    auto *banner = root.findChild<OfflineBanner *>(u"offlineBanner"_s);
    QVERIFY(banner);
    QAccessibleInterface *interface = interfaceOf(banner);
    QCOMPARE(interface->role(), QAccessible::Button);
    QCOMPARE(interface->text(QAccessible::Name), OfflineBanner::text());
    const QString message = window.state.viewModel()->errorMessage().value_or(QString());
    QVERIFY(!message.isEmpty());
    QVERIFY2(
        interface->text(QAccessible::Description).startsWith(message + (message.endsWith(u'.') ? u" "_s : u". "_s)),
        qPrintable(interface->text(QAccessible::Description)));
    QAccessibleActionInterface *action = interface->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    EventLog log;
    action->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(root.windowTitle(), u"Settings"_s);
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                 u"baseUrlLineEdit"_s);
    // Its focus is told, and no caret of it moved before: a screen reader
    // would otherwise take the field as known and say nothing.
    const auto isField = [](const HeardEvent &event) {
        return event.object && event.object->objectName() == u"baseUrlLineEdit"_s && isFocusOrCaret(event.type);
    };
    const auto first = std::find_if(log.events.cbegin(), log.events.cend(), isField);
    QVERIFY(first != log.events.cend());
    QCOMPARE(first->type, QAccessible::Focus);
}

void TestAccessibility::loadsAreAnnouncedWithoutMovingTheFocus_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("offline") << false;
    QTest::newRow("online") << true;
}

// A refresh says that it loads and how it ended, the focus left where it is,
// also on the refresh control itself.
void TestAccessibility::loadsAreAnnouncedWithoutMovingTheFocus()
{
    QFETCH(bool, online);
    StateFixture state;
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    REQUIRE_ACCESSIBILITY_EVENTS();
    QVERIFY(showActive(root));
    if (online)
        state.serveSnapshot(DemoData::snapshot());
    auto *refresh = root.findChild<QAbstractButton *>(u"refreshButton"_s);
    refresh->setFocus();
    QTRY_VERIFY(refresh->hasFocus());

    EventLog log;
    QSignalSpy finished(&root, &RootView::refreshFinished);
    QTest::keyClick(&root, Qt::Key_F5);
    QVERIFY(finished.wait());
    QTRY_COMPARE(log.announcements().size(), 2);
    QCOMPARE(log.announcements().first(), LoadingView::text());
    const QString ended = log.announcements().last();
    if (online) {
        QCOMPARE(ended, u"Up to date with the backend."_s);
    } else {
        QVERIFY2(ended.startsWith(OfflineBanner::text()), qPrintable(ended));
        QVERIFY2(ended.contains(state.viewModel()->errorMessage().value_or(u"?"_s)), qPrintable(ended));
    }
    QVERIFY(refresh->hasFocus());
    QVERIFY2(log.focused().isEmpty(), qPrintable(log.focused().join(u", "_s)));
}

// Ctrl+1 to Ctrl+6 and Ctrl+, tell the focus to the sidebar row of the place
// they open, also when it is the place already open.
void TestAccessibility::shortcutsFocusThePlaceTheyOpen()
{
    OfflineWindow window;
    RootView &root = window.root;
    REQUIRE_ACCESSIBILITY_EVENTS();
    QVERIFY(showActive(root));
    const QList<std::pair<int, QString>> keys = {
        {Qt::Key_2, u"Orders"_s},    {Qt::Key_3, u"Inventory"_s},    {Qt::Key_4, u"Finance"_s},
        {Qt::Key_5, u"Vendors"_s},   {Qt::Key_6, u"Settings"_s},     {Qt::Key_1, u"Dashboard"_s},
        {Qt::Key_1, u"Dashboard"_s}, {Qt::Key_Comma, u"Settings"_s},
    };
    for (const auto &[key, place] : keys) {
        EventLog log;
        QTest::keyClick(&root, Qt::Key(key), Qt::ControlModifier);
        QTRY_COMPARE(root.windowTitle(), place == u"Dashboard"_s ? u"Orvane ERP"_s : place);
        // The row's focus, or (the row already current) an announcement.
        const QStringList told = log.focused() + log.announcements();
        QVERIFY2(!told.isEmpty() && told.last() == place, qPrintable(place + u": "_s + told.join(u", "_s)));
    }
}

// Ctrl+F tells the find field's focus before anything else of it; the count
// is announced as typing narrows the list.
void TestAccessibility::findTellsItsFieldThenTheCount()
{
    OfflineWindow window;
    RootView &root = window.root;
    REQUIRE_ACCESSIBILITY_EVENTS();
    QVERIFY(showActive(root));
    QTest::keyClick(&root, Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(root.windowTitle(), u"Orders"_s);

    EventLog log;
    QTest::keyClick(&root, Qt::Key_F, Qt::ControlModifier);
    auto *field = root.findChild<QLineEdit *>(u"findLineEdit"_s);
    QTRY_VERIFY(field && field->hasFocus());
    const auto first = std::find_if(log.events.cbegin(), log.events.cend(), [field](const HeardEvent &event) {
        return event.object == field && isFocusOrCaret(event.type);
    });
    QVERIFY(first != log.events.cend());
    QCOMPARE(first->type, QAccessible::Focus);

    const qsizetype orders = AppSection(AppSection::orders).items(window.state.viewModel()->snapshot()).size();
    QTest::keyClicks(field, u"so-1188"_s);
    QTRY_VERIFY(!log.announcements().isEmpty() && log.announcements().last() == u"%1 of %1"_s.arg(orders));
    QTest::keyClicks(field, u"zz"_s);
    QTRY_COMPARE(log.announcements().last(), u"No matches"_s);
}

// Entering a section's list tells its first entry, whole: title, subtitle,
// badge, meta, unread; the hidden headers say nothing.
void TestAccessibility::enteringTheListReadsTheWholeEntry()
{
    OfflineWindow window;
    RootView &root = window.root;
    REQUIRE_ACCESSIBILITY_EVENTS();
    QVERIFY(showActive(root));
    QTest::keyClick(&root, Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(root.windowTitle(), u"Orders"_s);
    auto *list = root.currentScreen()->findChild<SectionListView *>(u"sectionList"_s);
    QTRY_VERIFY(list && list->isVisible());

    EventLog log;
    list->setFocus(Qt::TabFocusReason);
    const FeedItem first = AppSection(AppSection::orders).items(window.state.viewModel()->snapshot()).first();
    QVERIFY(first.isUnread() && first.badge && first.meta);
    const QString whole = FeedRow::spokenText(first);
    QCOMPARE(whole, u"%1, %2, %3, %4, Unread"_s.arg(first.title, first.subtitle, *first.badge, *first.meta));
    QTRY_VERIFY2(!log.focused().isEmpty() && log.focused().last() == whole, qPrintable(log.focused().join(u" | "_s)));
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(list->model()->headerData(0, Qt::Vertical), QVariant());
}

void TestAccessibility::everyTabStopHasSomethingToSay_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("Dashboard") << 0;
    QTest::newRow("Orders") << 1;
    QTest::newRow("Settings") << 5;
}

// Tab through a whole screen: every stop has a name a screen reader says.
void TestAccessibility::everyTabStopHasSomethingToSay()
{
    QFETCH(int, row);
    OfflineWindow window;
    RootView &root = window.root;
    REQUIRE_ACCESSIBILITY_EVENTS();
    QVERIFY(showActive(root));
    auto *sidebar = root.findChild<QListWidget *>(u"sidebar"_s);
    sidebar->setCurrentRow(row);
    QTRY_VERIFY(root.currentScreen()->isVisible());
    sidebar->setFocus();
    QTRY_VERIFY(sidebar->hasFocus());

    QStringList silent;
    QSet<QWidget *> seen;
    for (int stop = 0; stop < 64; ++stop) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (seen.contains(focus))
            break;
        seen.insert(focus);
        if (interfaceOf(focus)->text(QAccessible::Name).trimmed().isEmpty())
            silent << focus->objectName() + u" ("_s + QString::fromLatin1(focus->metaObject()->className()) + u')';
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QVERIFY2(silent.isEmpty(), qPrintable(u"silent: "_s + silent.join(u"; "_s)));
    QVERIFY(seen.size() >= 3);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
