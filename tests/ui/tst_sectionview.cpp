/*
 * Checks what a section screen shows as snapshots arrive: a loading view, a placeholder for a
 * section without entries, or the list, with a banner above it when the load failed. A test serves
 * a snapshot, loads it into the view model and reads the widgets of a SectionView, many of them
 * found by object name. The screen follows the view model, so it may be built before or after a
 * load, and the tests do both. The later tests look at the list alone: row heights, scroll
 * position and a million entries.
 */
#include "state/AppViewModel.h"
#include "ui/screens/SectionItemDelegate.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionListView.h"
#include "ui/screens/SectionView.h"
#include "ui/style/Icons.h"
#include "ui/views/FeedRowPainter.h"
#include "json/SnapshotJson.h"

#include "SectionListTesting.h"
#include "ShowWindow.h"
#include "StateFixture.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace SectionListTesting;
using namespace std::chrono_literals;

// The test table carries the section as a column, so Qt's meta type system has to know its type.
// The macro specialises a template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(AppSection::Case)

namespace {

// Whether anything is drawn: an icon the set lacks draws a transparent picture.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class TestSectionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholderAfterLoad_data();
    void placeholderAfterLoad();
    void loadingUntilTheFirstLoadEnds();
    void listFollowsSnapshots();
    void shortListsShowEntriesWhole();
    void sameEntriesKeepScrollPosition();
    void millionEntries();
};

// The noun isn't always the section's own name: Inventory speaks of items and Finance of entries,
// while Orders and Vendors use theirs.
void TestSectionView::placeholderAfterLoad_data()
{
    QTest::addColumn<AppSection::Case>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("orders") << AppSection::orders << u"No Orders yet"_s << u"New orders will appear here."_s;
    QTest::newRow("inventory") << AppSection::inventory << u"No Items yet"_s << u"New items will appear here."_s;
    QTest::newRow("finance: a plural of its own")
        << AppSection::finance << u"No Entries yet"_s << u"New entries will appear here."_s;
    QTest::newRow("vendors") << AppSection::vendors << u"No Vendors yet"_s << u"New vendors will appear here."_s;
}

void TestSectionView::placeholderAfterLoad()
{
    QFETCH(AppSection::Case, section);
    QFETCH(QString, title);
    QFETCH(QString, description);

    StateFixture backend(snapshotTimeout, appcastTimeout);
    // The only entry belongs to a section that no table row asks for, so the load succeeds and the
    // section is still empty: a placeholder, and no offline banner.
    backend.serveSnapshot(snapshotWith({feedItem(u"x"_s, u"Elsewhere"_s)}));
    backend.load();
    SectionView view(backend.viewModel(), section);
    QVERIFY(showScreen(view));

    QCOMPARE(view.navigationTitle(), AppSection(section).rawValue());
    QVERIFY(!view.findChild<QWidget *>(u"offlineBanner"_s)->isVisible());
    QVERIFY(placeholderOf(view)->isVisible());
    QVERIFY(!listOf(view)->isVisible());
    // The section's icon is one of the set, and something is drawn.
    QVERIFY(Icons::has(AppSection(section).iconName()));
    const auto *iconLabel = view.findChild<QLabel *>(u"placeholderIconLabel"_s);
    QVERIFY(hasInk(iconLabel->pixmap().toImage()));
    QCOMPARE(view.findChild<QLabel *>(u"placeholderTitleLabel"_s)->text(), title);
    QCOMPARE(view.findChild<QLabel *>(u"placeholderDescriptionLabel"_s)->text(), description);
}

void TestSectionView::loadingUntilTheFirstLoadEnds()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    // An answer that crawls in for a few seconds.
    auto crawl = TestHttpServer::Response::json(SnapshotJson::write(snapshotWith({})));
    crawl.behaviour = TestHttpServer::Behaviour::drip;
    // Twelve bytes every 150 ms make about 80 bytes a second, slow enough to look at the screen
    // while the answer is still coming.
    crawl.dripBytes = 12;
    crawl.dripPause = 150ms;
    backend.server().route(TestPaths::snapshot, crawl);
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));

    QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
    // Started without waiting for its end, so that the state in between can be seen; the task is
    // kept to be waited for below.
    auto load = backend.viewModel()->load();
    QVERIFY(received.wait());
    QCoreApplication::processEvents();
    QVERIFY(view.findChild<QWidget *>(u"loadingView"_s)->isVisible());
    QVERIFY(!placeholderOf(view)->isVisible());
    QVERIFY(!view.findChild<QWidget *>(u"offlineBanner"_s)->isVisible());

    QCoro::waitFor(load);
    QTRY_VERIFY(placeholderOf(view)->isVisible());
    QVERIFY(!view.findChild<QWidget *>(u"loadingView"_s)->isVisible());
}

void TestSectionView::listFollowsSnapshots()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    // Checks the model's signals and indexes through the changes below and reports a violation as
    // a test failure.
    QAbstractItemModelTester tester(listOf(view)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QList<FeedItem> items;
    QStringList orders;
    for (int i = 0; i < 7; ++i) {
        orders << u"o%1"_s.arg(i);
        items << feedItem(orders.last(), u"Orders"_s) << feedItem(u"v%1"_s.arg(i), u"Vendors"_s);
    }
    // A section has to match exactly: neither the lower-case name nor the one with a trailing
    // space may reach the Orders list, which keeps the feed's order.
    items.insert(3, feedItem(u"lower"_s, u"orders"_s));
    items.insert(5, feedItem(u"blank"_s, u"Orders "_s));
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    QTRY_VERIFY(listOf(view)->isVisible());
    QVERIFY(!placeholderOf(view)->isVisible());
    QCOMPARE(shownIds(view), orders);

    // Entries are rows only: a click chooses nothing.
    SectionListView *list = listOf(view);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(!list->selectionModel()->hasSelection());

    backend.serveSnapshot(snapshotWith({feedItem(u"v1"_s, u"Vendors"_s)}));
    backend.load();
    QTRY_VERIFY(placeholderOf(view)->isVisible());
    QVERIFY(!listOf(view)->isVisible());

    // A failed load lists the demo entries under the offline banner, which
    // says why and leads to the settings.
    QVERIFY(!view.findChild<QWidget *>(u"offlineBanner"_s)->isVisible());
    backend.failSnapshot();
    backend.load();
    QTRY_VERIFY(listOf(view)->isVisible());
    QCOMPARE(shownIds(view), (QStringList{u"orders-0"_s, u"orders-1"_s, u"orders-2"_s}));
    auto *banner = view.findChild<QWidget *>(u"offlineBanner"_s);
    QVERIFY(banner->isVisible());
    QVERIFY(banner->geometry().bottom() <= list->geometry().top());
    QCOMPARE(banner->toolTip(), u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s);
    QSignalSpy asked(&view, &Screen::settingsRequested);
    QTest::mouseClick(banner, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
}

void TestSectionView::shortListsShowEntriesWhole()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    QList<FeedItem> items;
    for (int i = 0; i < 8; ++i)
        items << feedItem(u"o%1"_s.arg(i), u"Orders"_s);
    items[3].title = u"A long order title that cannot fit on one line of a narrow list, so it wraps"_s;
    items[3].subtitle = u"A subtitle long enough to need two lines at this width, and then some more words"_s;
    backend.serveSnapshot(snapshotWith(items));
    backend.load();

    SectionView view(backend.viewModel(), AppSection::orders);
    view.resize(360, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    SectionListView *list = listOf(view);
    // The delegate insets a row on both sides, so this is the width the texts get and the one
    // their height has to be computed for.
    const int width = list->viewport()->width() - 2 * SectionItemDelegate::horizontalInset;
    QTRY_VERIFY(list->rowHeight(3) > SectionItemDelegate::rowHeight());
    // The row is 8 pixels taller than the painter's height: a height of 60 would give a row of 68.
    QCOMPARE(list->rowHeight(3), FeedRowPainter::heightForWidth(items[3], width) + 8);
    const FeedRowPainter::Layout whole = FeedRowPainter::layout(items[3], width, view.palette());
    QVERIFY(whole.titleLines.size() > 1);
    QCOMPARE(whole.subtitleLines.size(), 2);

    // Wider, the rows are measured again.
    const int before = list->rowHeight(3);
    // At this width the texts need fewer lines, so a height kept from the narrow window would show
    // here.
    view.resize(900, 500);
    QTRY_VERIFY(list->rowHeight(3) < before);
}

void TestSectionView::sameEntriesKeepScrollPosition()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    QList<FeedItem> items = numberedOrders(300);
    backend.serveSnapshot(snapshotWith(items));
    backend.load();

    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    SectionListView *list = listOf(view);
    const int position = scrollToRow(list, 150);
    // A list still at the top would stay at 0 even after a reset, and the comparison below would
    // prove nothing.
    QVERIFY(position > 0);

    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    // The server still answers with the same snapshot, so the model must not reset, which could
    // lose the scroll position. Pending events are processed before the check, to let queued
    // updates arrive.
    backend.load();
    QCoreApplication::processEvents();
    QCOMPARE(reset.size(), qsizetype(0));
    QCOMPARE(list->verticalScrollBar()->value(), position);

    // One entry fewer is a real change and brings one reset, which also shows that the spy would
    // have noticed an earlier one.
    items.removeLast();
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    QTRY_COMPARE(reset.size(), qsizetype(1));
    QCOMPARE(list->model()->rowCount(), 299);
}

void TestSectionView::millionEntries()
{
    constexpr int count = 1'000'000;
    QByteArray json = R"({"ownerName":"Owner","headline":"Busy","metrics":[],"items":[)";
    // The longest entry takes 80 characters and a comma, so the text comes to about 80 MB;
    // reserving that spares most of the copying as it grows.
    json.reserve(count * 80);
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += R"({"id":"o)" + QByteArray::number(i) + R"(","section":"Orders","title":"Order )"
            + QByteArray::number(i) + R"(","subtitle":"Customer"})";
    }
    json += "]}";

    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(json);
    json.clear();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    // Counted while the list is still empty: the same number after the load shows that rows are
    // painted and get no widgets of their own.
    const qsizetype widgetsBefore = view.findChildren<QWidget *>().size();

    QElapsedTimer timer;
    qint64 resetTime = -1;
    QAbstractItemModel *model = listOf(view)->model();
    // Times the reset alone, from the signal before it to the one after it, without the download.
    // The times in this test are only printed and have no limit to meet.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [&timer] { timer.start(); });
    connect(model, &QAbstractItemModel::modelReset, this, [&] { resetTime = timer.elapsed(); });
    backend.load();
    QTRY_VERIFY(listOf(view)->isVisible());
    SectionListView *list = listOf(view);
    QCOMPARE(list->model()->rowCount(), count);
    QCOMPARE(view.findChildren<QWidget *>().size(), widgetsBefore);
    // Too long to measure row by row: one uniform height.
    QCOMPARE(list->rowHeight(0), SectionItemDelegate::rowHeight());
    qInfo("model reset to %d entries: %lld ms", count, resetTime);

    timer.start();
    list->scrollToBottom();
    // repaint() paints at once, so the time printed next includes drawing the last rows.
    list->viewport()->repaint();
    qInfo("scroll to the end and paint: %lld ms", timer.elapsed());
    // In a viewport 600 high this is y 598, just inside the last valid y of 599. The row found
    // there has to be the last one, o999999, as the ids count from 0.
    const QModelIndex last = list->indexAt(QPoint(1, list->viewport()->height() - 2));
    QCOMPARE(last.row(), count - 1);
    QCOMPARE(last.data(SectionListModel::idRole).toString(), u"o999999"_s);

    // A second screen over the same state: filtering, the model and the first layout.
    timer.restart();
    // Nothing is loaded again: the entries have to come from what the view model already holds.
    SectionView second(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(second));
    qInfo("a new screen shown with %d entries: %lld ms", count, timer.elapsed());
    QCOMPARE(listOf(second)->model()->rowCount(), count);
}

QTEST_MAIN(TestSectionView)
#include "tst_sectionview.moc"
