// The place in a section list kept through a refresh that changes the
// entries: the real window under a window manager, a loopback backend whose
// snapshot changes between loads, and the list's pixels before and after.

#include "SectionListTesting.h"
#include "ShowWindow.h"
#include "StateFixture.h"

#include "ui/screens/SectionListView.h"
#include "ui/screens/SectionView.h"
#include "ui/shell/RootView.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace SectionListTesting;

class TestListPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refreshKeepsThePlace_data();
    void refreshKeepsThePlace();
    void findTextAndItsFilterAreKept();
};

namespace {

enum class Change { addedAtTop, removedAtTop, currentRemoved, currentMovedToTop };

// Orders of mixed heights: every third one's subtitle runs to two lines, so
// a list laid out anew at a shared height would show other rows.
FeedItem order(const QString &id)
{
    FeedItem item = feedItem(id, u"Orders"_s);
    if (id.back().digitValue() % 3 == 0)
        item.subtitle = u"A subtitle long enough to wrap onto a second line in a window of the usual width, "
                        u"which the shared row height of a long list would cut at the first line: "_s
            + id;
    return item;
}

QList<FeedItem> orders(int count)
{
    QList<FeedItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items << order(u"o%1"_s.arg(i));
    return items;
}

struct Window
{
    StateFixture state{snapshotTimeout, appcastTimeout};
    RootView root{state.viewModel(), {}};

    explicit Window(const QList<FeedItem> &items)
    {
        state.serveSnapshot(snapshotWith(items));
        state.load();
        showWindow(root);
        QApplication::setActiveWindow(&root);
        root.showPlace(u"Orders"_s);
    }

    SectionView *screen() { return qobject_cast<SectionView *>(root.currentScreen()); }
    SectionListView *list() { return listOf(*screen()); }
    QString currentId() { return list()->currentIndex().data(SectionListModel::idRole).toString(); }
    int currentTop() { return list()->visualRect(list()->currentIndex()).top(); }
    QImage shown() { return list()->viewport()->grab().toImage(); }

    // Makes `row` current, with the list focused and the row in the middle,
    // once the list has laid itself out.
    bool focusRow(int row)
    {
        if (!QTest::qWaitFor([this] { return list()->verticalScrollBar()->isVisible(); }))
            return false;
        list()->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor([this] { return list()->hasFocus(); }))
            return false;
        const QModelIndex index = list()->model()->index(row, 0);
        list()->setCurrentIndex(index);
        list()->scrollTo(index, QAbstractItemView::PositionAtCenter);
        QApplication::processEvents();
        return currentId() == index.data(SectionListModel::idRole).toString();
    }

    // F5 with `items` served; true once the list shows `rows` rows.
    bool refreshTo(const QList<FeedItem> &items, int rows)
    {
        state.serveSnapshot(snapshotWith(items));
        QSignalSpy finished(&root, &RootView::refreshFinished);
        QTest::keyClick(&root, Qt::Key_F5);
        return finished.wait(20'000) && QTest::qWaitFor([&] { return list()->model()->rowCount() == rows; }, 20'000);
    }
};

} // namespace

void TestListPlace::init()
{
    if (qEnvironmentVariableIsSet("ORVANE_NO_WINDOW_MANAGER"))
        QSKIP(qPrintable(qEnvironmentVariable("ORVANE_NO_WINDOW_MANAGER")));
}

void TestListPlace::refreshKeepsThePlace_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<bool>("samePixels");

    QTest::newRow("1,500, one added at the top") << 1500 << Change::addedAtTop << 1460 << u"o1460"_s << true;
    QTest::newRow("2,000 to 2,001, one added at the top") << 2000 << Change::addedAtTop << 1960 << u"o1960"_s << true;
    QTest::newRow("2,001 to 2,000, one gone at the top") << 2001 << Change::removedAtTop << 1960 << u"o1960"_s << true;
    // The entry after it takes its place.
    QTest::newRow("the current one gone") << 1500 << Change::currentRemoved << 1460 << u"o1461"_s << false;
    // Read on the pool: no longer near where it was.
    QTest::newRow("the current one moved far in a long list")
        << 30'000 << Change::currentMovedToTop << 25'000 << u"o25000"_s << false;
}

void TestListPlace::refreshKeepsThePlace()
{
    QFETCH(int, count);
    QFETCH(Change, change);
    QFETCH(int, row);
    QFETCH(QString, currentAfter);
    QFETCH(bool, samePixels);

    QList<FeedItem> items = orders(count);
    Window window(items);
    QVERIFY(window.focusRow(row));
    const QImage before = window.shown();
    const int topBefore = window.currentTop();

    int rows = count;
    switch (change) {
    case Change::addedAtTop:
        items.prepend(order(u"new1"_s));
        ++rows;
        break;
    case Change::removedAtTop:
        items.removeFirst();
        --rows;
        break;
    case Change::currentRemoved:
        items.removeAt(row);
        --rows;
        break;
    case Change::currentMovedToTop:
        items.prepend(items.takeAt(row));
        break;
    }
    QVERIFY(window.refreshTo(items, rows));
    QTRY_COMPARE(window.currentId(), currentAfter);
    QVERIFY(window.list()->hasFocus());
    QCOMPARE(window.currentTop(), topBefore);
    if (samePixels)
        QVERIFY(window.shown() == before);
}

void TestListPlace::findTextAndItsFilterAreKept()
{
    QList<FeedItem> items = orders(1500);
    Window window(items);
    window.root.currentScreen()->find();
    auto *field = window.root.findChild<QLineEdit *>(u"findLineEdit"_s);
    QVERIFY(field);
    QTest::keyClicks(field, u"Title o1"_s);
    // o1, o10…o19, o100…o199, o1000…o1499
    QTRY_COMPARE(window.list()->model()->rowCount(), 611);
    QVERIFY(window.focusRow(600));
    const QString current = window.currentId();
    const QImage before = window.shown();

    items.prepend(order(u"Title o1 new"_s));
    items.removeAt(5); // o4, which the filter hides
    QVERIFY(window.refreshTo(items, 612));
    QCOMPARE(field->text(), u"Title o1"_s);
    QCOMPARE(window.currentId(), current);
    QVERIFY(window.shown() == before);
}

QTEST_MAIN(TestListPlace)
#include "tst_listplace.moc"
