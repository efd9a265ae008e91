// The window driven from the keyboard alone: the shortcuts for the places,
// arrow keys in the sidebar, refresh, a tab order that walks the settings
// form from top to bottom, and a mark on screen wherever the keys are.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "ui/screens/DashboardView.h"
#include "ui/screens/SectionView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/Announcer.h"
#include "ui/shell/RootView.h"
#include "ui/style/Accent.h"
#include "ui/style/Style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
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
    void focusIsMarkedAtEveryStop_data();
    void focusIsMarkedAtEveryStop();
    void shiftTabShowsTheLastStop();
    void shortcutToThePlaceShownSaysIt();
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

// Whether a pixel is of the accent's hue and strongly coloured, as the
// focus rings are (also where the style blends them).
bool looksLikeAccent(QColor pixel)
{
    const QColor accent = Theme::accent();
    const int hueDistance = std::abs(pixel.hsvHue() - accent.hsvHue());
    return pixel.hsvHue() >= 0 && std::min(hueDistance, 360 - hueDistance) <= 20 && pixel.hsvSaturation() > 110
        && pixel.value() > 110;
}

bool looksWhite(QColor pixel)
{
    return pixel.red() > 225 && pixel.green() > 225 && pixel.blue() > 225;
}

// The share of the columns along the top and bottom edges of `rect` (from
// `inset` pixels inside it, `depth` deep; the rounded corners left out)
// where both edges have a pixel that `matches` says yes to.
template<typename Matches>
double shareOfEdge(const QImage &image, QRect rect, int inset, int depth, Matches matches)
{
    rect = rect.adjusted(inset, inset, -inset, -inset).intersected(image.rect());
    int found = 0;
    int looked = 0;
    for (int x = rect.left() + 8; x <= rect.right() - 8; ++x) {
        bool top = false, bottom = false;
        for (int d = 0; d < depth; ++d) {
            top = top || matches(image.pixelColor(x, rect.top() + d));
            bottom = bottom || matches(image.pixelColor(x, rect.bottom() - d));
        }
        ++looked;
        found += top && bottom ? 1 : 0;
    }
    return looked ? double(found) / looked : 0;
}

// Where the window shows the keys are: in a list, its current row; anywhere
// else the focused widget. In window coordinates, and whether it is in view.
std::pair<QRect, bool> focusPlace(RootView &root)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !root.isAncestorOf(focus))
        return {QRect(), false};
    QRect rect = focus->rect();
    QWidget *inside = focus;
    if (auto *list = qobject_cast<QAbstractItemView *>(focus); list && list->currentIndex().isValid()) {
        rect = list->visualRect(list->currentIndex());
        inside = list->viewport();
    }
    const QRect onScreen(inside->mapTo(&root, rect.topLeft()), rect.size());
    const QRegion visible = inside->visibleRegion();
    return {onScreen, visible.boundingRect().contains(rect.intersected(inside->rect()))};
}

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

// A high-contrast desktop's palette: white on black, a yellow highlight.
QPalette highContrastPalette()
{
    QPalette p(Qt::white, Qt::black);
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, Qt::yellow);
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

void TestKeyboard::focusIsMarkedAtEveryStop_data()
{
    QTest::addColumn<QPalette>("palette");
    // A palette with no colour of its own: the application's, as the style makes it.
    QTest::newRow("light") << QPalette();
    QTest::newRow("dark") << Style::darkPalette();
    QTest::newRow("high contrast") << highContrastPalette();
}

// From a first start, before any key, after every Tab through the dashboard
// and after every place's shortcut: the place of the keys is in view and
// carries a mark of its own, apart from the chosen row's fill. A white ring
// inside the chosen row's accent, an accent ring elsewhere.
void TestKeyboard::focusIsMarkedAtEveryStop()
{
    QFETCH(QPalette, palette);
    Window window;
    window.root.setPalette(palette);
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    // At a start the keys are on the dashboard's row, which is not chosen.
    QTRY_COMPARE(QApplication::focusWidget(), window.sidebar());
    QCOMPARE(window.sidebar()->currentRow(), 0);
    QVERIFY(window.sidebar()->selectedItems().isEmpty());

    QStringList steps{u"start"_s};
    for (int tab = 0; tab < 9; ++tab)
        steps << u"Tab"_s;
    for (int key = 1; key <= 6; ++key)
        steps << u"Ctrl+%1"_s.arg(key);
    for (const QString &step : steps) {
        if (step == u"Tab"_s)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else if (step != u"start"_s)
            QTest::keyClick(&window.root, Qt::Key(Qt::Key_0 + step.back().digitValue()), Qt::ControlModifier);
        QCoreApplication::processEvents();
        const auto [rect, inView] = focusPlace(window.root);
        QWidget *focus = QApplication::focusWidget();
        const QString where = step + u" at "_s + (focus ? focus->objectName() : u"nothing"_s);
        QVERIFY2(rect.isValid(), qPrintable(where));
        QVERIFY2(inView, qPrintable(where + u" is out of view"_s));
        // In device pixels, which a display scaled by QT_SCALE_FACTOR has more of.
        const QImage shot = window.root.grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        const QRect pixels(rect.topLeft() * scale, rect.size() * scale);
        const int depth = qRound(4 * scale);
        const bool chosenRow = focus == window.sidebar() && window.sidebar()->currentItem()->isSelected();
        const double marked = chosenRow ? shareOfEdge(shot, pixels, qRound(3 * scale), depth, looksWhite)
                                        : shareOfEdge(shot, pixels, 0, depth, looksLikeAccent);
        QVERIFY2(marked > 0.8, qPrintable(where + u": %1 of the edge is marked"_s.arg(marked)));
    }
}

// Shift+Tab from the places lands on the dashboard's last stop, which is
// scrolled into view.
void TestKeyboard::shiftTabShowsTheLastStop()
{
    Window window;
    window.root.resize(900, 420);
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    window.sidebar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.sidebar(), Qt::Key_Backtab);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && window.root.currentScreen()->isAncestorOf(focus));
    QTRY_COMPARE(focus->visibleRegion().boundingRect(), focus->rect());
}

// Ctrl+1 where the dashboard is already shown and the keys are elsewhere:
// the focus goes to a row that does not change, so its place is said.
void TestKeyboard::shortcutToThePlaceShownSaysIt()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    auto *announcer = window.root.findChild<Announcer *>();
    QVERIFY(announcer);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != window.sidebar());
    QTest::keyClick(&window.root, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), window.sidebar());
    QCOMPARE(announcer->accessibleName(), u"Dashboard"_s);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
