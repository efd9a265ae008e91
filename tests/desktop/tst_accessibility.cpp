// What assistive technology sees: every screen of the window is walked
// through its accessibility interfaces, and every control the user can act
// on must have a name. Banners, figures and feed rows, which paint their
// texts themselves, must expose them.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "model/DemoData.h"
#include "ui/screens/Screen.h"
#include "ui/shell/RootView.h"
#include "ui/views/FeedRow.h"
#include "ui/views/MetricCard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTest>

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

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void bannersCardsAndRowsExposeTheirTexts();
    void walkReachesControlsInsideScreens();
    void sectionContextMenuIsNamed();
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

    const QList<MetricCard *> cards = root.findChildren<MetricCard *>();
    QCOMPARE(cards.size(), DemoData::snapshot().metrics.size());
    for (MetricCard *card : cards) {
        const QString name = interfaceOf(card)->text(QAccessible::Name);
        QVERIFY2(name.contains(card->metric().label) && name.contains(card->metric().value), qPrintable(name));
        QCOMPARE(interfaceOf(card)->text(QAccessible::Description), card->metric().detail.value_or(QString()));
    }

    const QList<FeedRow *> rows = root.findChildren<FeedRow *>();
    QVERIFY(!rows.isEmpty());
    for (FeedRow *feedRow : rows) {
        QCOMPARE(interfaceOf(feedRow)->text(QAccessible::Name), feedRow->item().title);
        const QString description = interfaceOf(feedRow)->text(QAccessible::Description);
        QVERIFY2(description.contains(feedRow->item().subtitle), qPrintable(description));
        if (feedRow->item().badge && !feedRow->item().badge->isEmpty())
            QVERIFY2(description.contains(*feedRow->item().badge), qPrintable(description));
        QCOMPARE(description.startsWith(u"Unread"_s), feedRow->item().isUnread());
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
    auto *list = root.currentScreen()->findChild<QTableView *>(u"sectionList"_s);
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
    QCOMPARE(interface->childCount(), 2);
    QStringList unnamed;
    collectUnnamed(interface, unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"unnamed: "_s + unnamed.join(u"; "_s)));
    menu->close();
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
