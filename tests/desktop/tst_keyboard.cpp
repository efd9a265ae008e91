// The window driven from the keyboard alone: the shortcuts for the places,
// arrow keys in the sidebar, refresh, and a tab order that walks the
// settings form from top to bottom.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "ui/screens/DashboardView.h"
#include "ui/screens/SectionView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/RootView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcutsChoosePlaces_data();
    void shortcutsChoosePlaces();
    void arrowKeysMoveThroughTheSidebar();
    void refreshKeysLoadWhereRefreshExists();
    void settingsFormTabOrderIsTopToBottom();
};

namespace {

struct Window
{
    StateFixture state;
    RootView root{state.viewModel(), {}};

    Window()
    {
        state.failSnapshot();
        state.load();
        // Each test waits for the window to be active before its first key.
        showWindow(root);
        QApplication::setActiveWindow(&root);
    }

    QListWidget *sidebar() { return root.findChild<QListWidget *>(u"sidebar"_s); }
    QString shownTitle() { return root.currentScreen()->navigationTitle(); }
    // The kind of screen shown and its title, if it has one.
    QString shownScreen()
    {
        const QString name = QString::fromLatin1(root.currentScreen()->metaObject()->className()) + u' ' + shownTitle();
        return name.trimmed();
    }
};

} // namespace

void TestKeyboard::shortcutsChoosePlaces_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("screen");

    QTest::newRow("Ctrl+1") << QKeyCombination(Qt::ControlModifier, Qt::Key_1) << 0 << u"DashboardView"_s;
    QTest::newRow("Ctrl+2") << QKeyCombination(Qt::ControlModifier, Qt::Key_2) << 1 << u"SectionView Orders"_s;
    QTest::newRow("Ctrl+5") << QKeyCombination(Qt::ControlModifier, Qt::Key_5) << 4 << u"SectionView Vendors"_s;
    QTest::newRow("Ctrl+6") << QKeyCombination(Qt::ControlModifier, Qt::Key_6) << 5 << u"SettingsView Settings"_s;
    QTest::newRow("Ctrl+,") << QKeyCombination(Qt::ControlModifier, Qt::Key_Comma) << 5 << u"SettingsView Settings"_s;
}

void TestKeyboard::shortcutsChoosePlaces()
{
    QFETCH(QKeyCombination, key);
    QFETCH(int, row);
    QFETCH(QString, screen);

    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    // Start somewhere else, so that every shortcut has to move.
    window.sidebar()->setCurrentRow(row == 2 ? 3 : 2);

    QTest::keyClick(&window.root, key.key(), key.keyboardModifiers());
    QCOMPARE(window.sidebar()->currentRow(), row);
    QCOMPARE(window.sidebar()->selectedItems().size(), 1);
    QCOMPARE(window.shownScreen(), screen);
    // Focus lands on the sidebar, where the arrow keys continue.
    QCOMPARE(QApplication::focusWidget(), window.sidebar());
}

void TestKeyboard::arrowKeysMoveThroughTheSidebar()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    window.sidebar()->setFocus(Qt::TabFocusReason);
    // Focus alone chooses nothing; the dashboard shown is the current row.
    QCOMPARE(window.sidebar()->selectedItems().size(), 0);

    QTest::keyClick(window.sidebar(), Qt::Key_Down);
    QCOMPARE(window.shownTitle(), u"Orders"_s);
    QVERIFY(qobject_cast<SectionView *>(window.root.currentScreen()));

    QTest::keyClick(window.sidebar(), Qt::Key_End);
    QVERIFY(qobject_cast<SettingsView *>(window.root.currentScreen()));
    QTest::keyClick(window.sidebar(), Qt::Key_Up);
    QCOMPARE(window.shownTitle(), u"Vendors"_s);
    QTest::keyClick(window.sidebar(), Qt::Key_Home);
    QVERIFY(qobject_cast<DashboardView *>(window.root.currentScreen()));
}

void TestKeyboard::refreshKeysLoadWhereRefreshExists()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    const auto requests = [&] { return window.state.server().requestCount(TestPaths::snapshot); };

    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F5), QKeyCombination(Qt::ControlModifier, Qt::Key_R)}) {
        const int before = requests();
        QSignalSpy finished(&window.root, &RootView::refreshFinished);
        QTest::keyClick(&window.root, key.key(), key.keyboardModifiers());
        QVERIFY(finished.wait(10'000));
        QCOMPARE(requests(), before + 1);
    }

    // The settings screen has no refresh: the keys do nothing there.
    QTest::keyClick(&window.root, Qt::Key_Comma, Qt::ControlModifier);
    const int before = requests();
    QTest::keyClick(&window.root, Qt::Key_F5);
    QVERIFY(!window.root.isRefreshing());
    QCOMPARE(requests(), before);
}

void TestKeyboard::settingsFormTabOrderIsTopToBottom()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    QTest::keyClick(&window.root, Qt::Key_Comma, Qt::ControlModifier);
    auto *settings = qobject_cast<SettingsView *>(window.root.currentScreen());
    QVERIFY(settings);
    // The layout shows the new screen on the next turn of the event loop.
    QTRY_VERIFY(settings->isVisible());

    // Every focusable control of the form, in the order Tab reaches them.
    QStringList reached;
    QWidget *start = window.sidebar();
    QWidget *widget = start;
    QStringList chain;
    for (int i = 0; i < 500; ++i) {
        widget = widget->nextInFocusChain();
        chain << widget->objectName() + u':' + QString::fromLatin1(widget->metaObject()->className());
        if (widget == start)
            break;
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget);
        if (control && settings->isAncestorOf(widget) && widget->isVisibleTo(&window.root)
            && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled())
            reached << widget->objectName();
    }
    const QStringList expected = {u"checkForUpdatesButton"_s, u"baseUrlLineEdit"_s, u"resetButton"_s,
                                  u"reconnectButton"_s};
    // Any further control (such as a download button) comes after these, in this order.
    QVERIFY2(reached.mid(0, expected.size()) == expected,
             qPrintable(reached.join(u", "_s) + u"\nchain: "_s + chain.join(u", "_s)));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
