#include "state/AppViewModel.h"
#include "model/DemoData.h"
#include "model/SnapshotJson.h"
#include "net/AppSettings.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionView.h"

#include "StateFixture.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The state's snapshot may be large (a million entries) and slow to arrive.
constexpr auto snapshotTimeout = 60s;
constexpr auto feedTimeout = 5s;

FeedItem entry(const QString &id, const QString &section)
{
    return FeedItem{id, section, u"Title "_s + id, u"Subtitle "_s + id, {}, {}, {}};
}

AppSnapshot snapshotWith(QList<FeedItem> items)
{
    return AppSnapshot{u"Owner"_s, u"Headline"_s, {}, std::move(items)};
}

bool showScreen(QWidget &view)
{
    view.resize(700, 500);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

QTableView *listOf(const SectionView &view)
{
    return view.findChild<QTableView *>(u"sectionList"_s);
}

QWidget *placeholderOf(const SectionView &view)
{
    return view.findChild<QWidget *>(u"sectionPlaceholder"_s);
}

QStringList shownIds(const SectionView &view)
{
    const QAbstractItemModel *model = listOf(view)->model();
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(SectionListModel::idRole).toString();
    return ids;
}

} // namespace

Q_DECLARE_METATYPE(AppSection::Case)

class TestSectionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholderBeforeFirstLoad_data();
    void placeholderBeforeFirstLoad();
    void listFollowsSnapshots();
    void sameEntriesKeepScrollPosition();
    void millionEntries();
};

void TestSectionView::placeholderBeforeFirstLoad_data()
{
    QTest::addColumn<AppSection::Case>("section");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("orders") << AppSection::orders << u"shippingbox"_s << u"No Orders yet"_s
                            << u"New orders will appear here."_s;
    QTest::newRow("inventory") << AppSection::inventory << u"square.stack.3d.up"_s
                               << u"No Items yet"_s << u"New items will appear here."_s;
    QTest::newRow("finance: plural by appending s") << AppSection::finance
                                                    << u"indianrupeesign.circle"_s << u"No Entrys yet"_s
                                                    << u"New entrys will appear here."_s;
    QTest::newRow("vendors") << AppSection::vendors << u"building.2"_s << u"No Vendors yet"_s
                             << u"New vendors will appear here."_s;
}

void TestSectionView::placeholderBeforeFirstLoad()
{
    QFETCH(AppSection::Case, section);
    QFETCH(QString, icon);
    QFETCH(QString, title);
    QFETCH(QString, description);

    StateFixture backend(snapshotTimeout, feedTimeout);
    SectionView view(backend.viewModel(), section);
    QVERIFY(showScreen(view));

    QCOMPARE(view.navigationTitle(), AppSection(section).rawValue());
    QVERIFY(placeholderOf(view)->isVisible());
    QVERIFY(!listOf(view)->isVisible());
    const auto *iconLabel = view.findChild<QLabel *>(u"placeholderIconLabel"_s);
    QCOMPARE(iconLabel->property("iconName").toString(), icon);
    QVERIFY(!iconLabel->pixmap().isNull());
    QCOMPARE(view.findChild<QLabel *>(u"placeholderTitleLabel"_s)->text(), title);
    QCOMPARE(view.findChild<QLabel *>(u"placeholderDescriptionLabel"_s)->text(), description);
}

// All of the section's entries, in snapshot order, and nothing else; the
// placeholder and the list swap as snapshots bring and take entries.
void TestSectionView::listFollowsSnapshots()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QAbstractItemModelTester tester(listOf(view)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QList<FeedItem> items;
    QStringList orders;
    for (int i = 0; i < 7; ++i) {
        orders << u"o%1"_s.arg(i);
        items << entry(orders.last(), u"Orders"_s) << entry(u"v%1"_s.arg(i), u"Vendors"_s);
    }
    items.insert(3, entry(u"lower"_s, u"orders"_s));
    items.insert(5, entry(u"blank"_s, u"Orders "_s));
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    QTRY_VERIFY(listOf(view)->isVisible());
    QVERIFY(!placeholderOf(view)->isVisible());
    QCOMPARE(shownIds(view), orders);

    // Entries are rows only: a click chooses nothing.
    QTableView *list = listOf(view);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(!list->selectionModel()->hasSelection());

    backend.serveSnapshot(snapshotWith({entry(u"v1"_s, u"Vendors"_s)}));
    backend.load();
    QTRY_VERIFY(placeholderOf(view)->isVisible());
    QVERIFY(!listOf(view)->isVisible());

    // A failed load lists the demo entries, with no message on this screen.
    backend.failSnapshot();
    backend.load();
    QTRY_VERIFY(listOf(view)->isVisible());
    QCOMPARE(shownIds(view), (QStringList{u"orders-0"_s, u"orders-1"_s, u"orders-2"_s}));
}

// Loads and update checks announce many changes; when the section's entries
// stay the same the list isn't rebuilt, so the user's place in it is kept.
void TestSectionView::sameEntriesKeepScrollPosition()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    QList<FeedItem> items;
    for (int i = 0; i < 300; ++i)
        items << entry(u"o%1"_s.arg(i), u"Orders"_s);
    backend.serveSnapshot(snapshotWith(items));
    backend.load();

    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QTableView *list = listOf(view);
    list->scrollTo(list->model()->index(150, 0), QAbstractItemView::PositionAtTop);
    const int position = list->verticalScrollBar()->value();
    QVERIFY(position > 0);

    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    backend.load();
    QCoreApplication::processEvents();
    QCOMPARE(reset.size(), qsizetype(0));
    QCOMPARE(list->verticalScrollBar()->value(), position);

    items.removeLast();
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    QTRY_COMPARE(reset.size(), qsizetype(1));
    QCOMPARE(list->model()->rowCount(), 299);
}

// A million entries: one model over one list, no widget per row, every row
// reachable. The times printed are for reading, not for passing.
void TestSectionView::millionEntries()
{
    constexpr int count = 1'000'000;
    QByteArray json = R"({"ownerName":"Owner","headline":"Busy","metrics":[],"items":[)";
    json.reserve(count * 80);
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += R"({"id":"o)" + QByteArray::number(i) + R"(","section":"Orders","title":"Order )"
            + QByteArray::number(i) + R"(","subtitle":"Customer"})";
    }
    json += "]}";

    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(json);
    json.clear();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    const qsizetype widgetsBefore = view.findChildren<QWidget *>().size();

    QElapsedTimer timer;
    qint64 resetTime = -1;
    QAbstractItemModel *model = listOf(view)->model();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [&timer] { timer.start(); });
    connect(model, &QAbstractItemModel::modelReset, this, [&] { resetTime = timer.elapsed(); });
    backend.load();
    QTRY_VERIFY(listOf(view)->isVisible());
    QTableView *list = listOf(view);
    QCOMPARE(list->model()->rowCount(), count);
    QCOMPARE(view.findChildren<QWidget *>().size(), widgetsBefore);
    qInfo("model reset to %d entries: %lld ms", count, resetTime);

    timer.start();
    list->scrollToBottom();
    list->viewport()->repaint();
    qInfo("scroll to the end and paint: %lld ms", timer.elapsed());
    const QModelIndex last = list->indexAt(QPoint(1, list->viewport()->height() - 2));
    QCOMPARE(last.row(), count - 1);
    QCOMPARE(last.data(SectionListModel::idRole).toString(), u"o999999"_s);

    // A second screen over the same state: filtering, the model and the first layout.
    timer.restart();
    SectionView second(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(second));
    qInfo("a new screen shown with %d entries: %lld ms", count, timer.elapsed());
    QCOMPARE(listOf(second)->model()->rowCount(), count);
}

QTEST_MAIN(TestSectionView)
#include "tst_sectionview.moc"
