#include "model/CsvExport.h"
#include "model/DemoData.h"
#include "model/SnapshotJson.h"
#include "net/AppSettings.h"
#include "state/AppViewModel.h"
#include "ui/screens/SectionItemDelegate.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionView.h"
#include "ui/views/FeedRowPainter.h"
#include "ui/views/FindBar.h"

#include "StateFixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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

// The list's context menu, opened by the pointer over `row` or by the Menu
// key (which the platform delivers to the focused list as a keyboard context
// menu event) at the current row.
QMenu *openContextMenu(const SectionView &view, int row, bool byKey)
{
    qDeleteAll(view.findChildren<QMenu *>());
    QTableView *list = listOf(view);
    if (byKey) {
        list->setFocus();
        list->setCurrentIndex(list->model()->index(row, 0));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), list->mapToGlobal(QPoint()));
        QApplication::sendEvent(list, &event);
    } else {
        const QPoint pos = list->visualRect(list->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
    }
    return view.findChild<QMenu *>(u"sectionContextMenu"_s);
}

QAction *actionOf(QMenu *menu, const QString &name)
{
    return menu ? menu->findChild<QAction *>(name) : nullptr;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Orders "o0", "o1", … in that order.
QList<FeedItem> numberedOrders(int count)
{
    QList<FeedItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items << entry(u"o%1"_s.arg(i), u"Orders"_s);
    return items;
}

// Scrolls `row` to the top of the list; where the scroll bar then stands.
int scrollToRow(QTableView *list, int row)
{
    list->scrollTo(list->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    return list->verticalScrollBar()->value();
}

QLineEdit *findFieldOf(const SectionView &view)
{
    return view.findChild<QLineEdit *>(u"findLineEdit"_s);
}

QString findCountOf(const SectionView &view)
{
    return view.findChild<QLabel *>(u"findCountLabel"_s)->text();
}

// Orders to look for among, and a vendor that must never be found.
QList<FeedItem> findableEntries()
{
    return {
        FeedItem{u"o1"_s, u"Orders"_s, u"SO-1188"_s, u"Zenith Mills · Rs 84,000"_s, u"Jun 28"_s, u"Pending"_s, {}},
        FeedItem{u"o2"_s, u"Orders"_s, u"SO-1189"_s, u"Depot Zürich"_s, {}, {}, {}},
        FeedItem{u"v1"_s, u"Vendors"_s, u"Zenith Mills"_s, u"Supplier"_s, {}, {}, {}},
        FeedItem{u"o3"_s, u"Orders"_s, u"SO-1190"_s, u"Acme Corp"_s, u"Shipped"_s, {}, {}},
    };
}

} // namespace

Q_DECLARE_METATYPE(AppSection::Case)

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
    void copyEntry_data();
    void copyEntry();
    void exportWritesShownEntries();
    void failedExportSaysWhy();
    void findFiltersTheList_data();
    void findFiltersTheList();
    void findKeysAndClosing();
    void onlyTheNewestSearchIsShown();
    void refreshKeepsTheFindText();
};

void TestSectionView::placeholderAfterLoad_data()
{
    QTest::addColumn<AppSection::Case>("section");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("orders") << AppSection::orders << u"shippingbox"_s << u"No Orders yet"_s
                            << u"New orders will appear here."_s;
    QTest::newRow("inventory") << AppSection::inventory << u"square.stack.3d.up"_s << u"No Items yet"_s
                               << u"New items will appear here."_s;
    QTest::newRow("finance: a plural of its own") << AppSection::finance << u"indianrupeesign.circle"_s
                                                  << u"No Entries yet"_s << u"New entries will appear here."_s;
    QTest::newRow("vendors") << AppSection::vendors << u"building.2"_s << u"No Vendors yet"_s
                             << u"New vendors will appear here."_s;
}

void TestSectionView::placeholderAfterLoad()
{
    QFETCH(AppSection::Case, section);
    QFETCH(QString, icon);
    QFETCH(QString, title);
    QFETCH(QString, description);

    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(snapshotWith({entry(u"x"_s, u"Elsewhere"_s)}));
    backend.load();
    SectionView view(backend.viewModel(), section);
    QVERIFY(showScreen(view));

    QCOMPARE(view.navigationTitle(), AppSection(section).rawValue());
    QVERIFY(!view.findChild<QWidget *>(u"offlineBanner"_s)->isVisible());
    QVERIFY(placeholderOf(view)->isVisible());
    QVERIFY(!listOf(view)->isVisible());
    const auto *iconLabel = view.findChild<QLabel *>(u"placeholderIconLabel"_s);
    QCOMPARE(iconLabel->property("iconName").toString(), icon);
    QVERIFY(!iconLabel->pixmap().isNull());
    QCOMPARE(view.findChild<QLabel *>(u"placeholderTitleLabel"_s)->text(), title);
    QCOMPARE(view.findChild<QLabel *>(u"placeholderDescriptionLabel"_s)->text(), description);
}

// Before the first load has an answer the empty snapshot says nothing about
// the business: no "No Orders yet", but "Loading…".
void TestSectionView::loadingUntilTheFirstLoadEnds()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    // An answer that crawls in for a few seconds.
    auto crawl = TestHttpServer::Response::json(SnapshotJson::write(snapshotWith({})));
    crawl.behaviour = TestHttpServer::Behaviour::drip;
    crawl.dripBytes = 12;
    crawl.dripPause = 150ms;
    backend.server().route(TestPaths::snapshot, crawl);
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));

    QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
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
    QCOMPARE(banner->toolTip(), u"The Orvane ERP server returned status 503."_s);
    QSignalSpy asked(&view, &Screen::settingsRequested);
    QTest::mouseClick(banner, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
}

// A short list shows each entry whole, as the dashboard does: the title never
// cut, the subtitle up to two lines. Only long lists share one row height.
void TestSectionView::shortListsShowEntriesWhole()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    QList<FeedItem> items;
    for (int i = 0; i < 8; ++i)
        items << entry(u"o%1"_s.arg(i), u"Orders"_s);
    items[3].title = u"A long order title that cannot fit on one line of a narrow list, so it wraps"_s;
    items[3].subtitle = u"A subtitle long enough to need two lines at this width, and then some more words"_s;
    backend.serveSnapshot(snapshotWith(items));
    backend.load();

    SectionView view(backend.viewModel(), AppSection::orders);
    view.resize(360, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableView *list = listOf(view);
    const int width = list->viewport()->width() - 2 * SectionItemDelegate::horizontalInset;
    QTRY_VERIFY(list->rowHeight(3) > SectionItemDelegate::rowHeight());
    QCOMPARE(list->rowHeight(3), FeedRowPainter::heightForWidth(items[3], width) + 8);
    const FeedRowPainter::Layout whole = FeedRowPainter::layout(items[3], width, view.palette());
    QVERIFY(whole.titleLines.size() > 1);
    QCOMPARE(whole.subtitleLines.size(), 2);

    // Wider, the rows are measured again.
    const int before = list->rowHeight(3);
    view.resize(900, 500);
    QTRY_VERIFY(list->rowHeight(3) < before);
}

// Loads and update checks announce many changes; when the section's entries
// stay the same the list isn't rebuilt, so the user's place in it is kept.
void TestSectionView::sameEntriesKeepScrollPosition()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    QList<FeedItem> items = numberedOrders(300);
    backend.serveSnapshot(snapshotWith(items));
    backend.load();

    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QTableView *list = listOf(view);
    const int position = scrollToRow(list, 150);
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
    // Too long to measure row by row: one uniform height.
    QCOMPARE(list->rowHeight(0), SectionItemDelegate::rowHeight());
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

void TestSectionView::copyEntry_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("pointer") << false;
    QTest::newRow("Menu key") << true;
}

// Copy puts the chosen entry on the clipboard as one spreadsheet row.
void TestSectionView::copyEntry()
{
    QFETCH(bool, byKey);
    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(
        snapshotWith({entry(u"o0"_s, u"Orders"_s), feedItem(u"o1"_s, u"Orders"_s, u"Jun 28"_s, u"Paid"_s),
                      entry(u"o2"_s, u"Orders"_s)}));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QGuiApplication::clipboard()->clear();

    QMenu *menu = openContextMenu(view, 1, byKey);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction *copy = actionOf(menu, u"copyEntryAction"_s);
    QVERIFY(copy && copy->isEnabled());
    QCOMPARE(actionOf(menu, u"exportCsvAction"_s)->text(), u"Export Orders as CSV…"_s);
    copy->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Title o1\tSubtitle of o1\tJun 28\tPaid"_s);
}

// The export writes what the list shows (all the section's entries, or the
// ones a search left), to the file the user chose, with the toolbar busy
// meanwhile.
void TestSectionView::exportWritesShownEntries()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    QList<FeedItem> items{entry(u"o0"_s, u"Orders"_s), entry(u"v0"_s, u"Vendors"_s),
                          FeedItem{u"o1"_s, u"Orders"_s, u"=1+1"_s, u"Acme, \"Pune\""_s, {}, u"Paid"_s, true},
                          entry(u"o2"_s, u"Orders"_s)};
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"export.csv"_s);
    QString suggested;
    view.setSavePathAsker([&](QWidget *, const QString &, const QString &suggestedPath) {
        suggested = suggestedPath;
        return path;
    });
    QSignalSpy finished(&view, &SectionView::exportFinished);
    QSignalSpy busy(&view, &Screen::busyChanged);

    actionOf(openContextMenu(view, 0, false), u"exportCsvAction"_s)->trigger();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(QFileInfo(suggested).fileName(),
             u"orvane-orders-%1.csv"_s.arg(QDate::currentDate().toString(Qt::ISODate)));
    const Feed &feed = backend.viewModel()->snapshot().items;
    QCOMPARE(contentsOf(path),
             CsvExport::headerRow() + CsvExport::row(feed[0]) + CsvExport::row(feed[2]) + CsvExport::row(feed[3]));
    QVERIFY(contentsOf(path).contains("o1,\"'=1+1\",\"Acme, \"\"Pune\"\"\",,Paid,true\r\n"));
    QCOMPARE(busy.size(), 2);
    QVERIFY(!view.isBusy());
    auto *status = view.findChild<QLabel *>(u"exportStatusLabel"_s);
    QVERIFY(status->isVisible());
    QVERIFY(status->text().startsWith(u"Saved to "_s));
    QCOMPARE(status->accessibleName(), status->text());

    // With fewer entries shown, only those are written.
    auto *model = qobject_cast<SectionListModel *>(listOf(view)->model());
    model->setRows(feed, {3});
    actionOf(openContextMenu(view, 0, true), u"exportCsvAction"_s)->trigger();
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(contentsOf(path), CsvExport::headerRow() + CsvExport::row(feed[3]));

    // Cancelling the dialog writes nothing and says nothing.
    view.setSavePathAsker([](QWidget *, const QString &, const QString &) { return QString(); });
    actionOf(openContextMenu(view, 0, false), u"exportCsvAction"_s)->trigger();
    QVERIFY(!view.isBusy());
    QCOMPARE(finished.size(), 2);
}

// A file that can't be written says why on the screen and leaves the old
// one as it was.
void TestSectionView::failedExportSaysWhy()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(snapshotWith({entry(u"o0"_s, u"Orders"_s)}));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notADirectory = dir.filePath(u"file"_s);
    {
        QFile file(notADirectory);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    view.setSavePathAsker(
        [&](QWidget *, const QString &, const QString &) { return QString(notADirectory + u"/export.csv"_s); });
    QSignalSpy finished(&view, &SectionView::exportFinished);
    actionOf(openContextMenu(view, 0, false), u"exportCsvAction"_s)->trigger();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    auto *status = view.findChild<QLabel *>(u"exportStatusLabel"_s);
    QVERIFY(status->isVisible());
    QVERIFY2(status->text().startsWith(u"Couldn't save the file: "_s), qPrintable(status->text()));
    QVERIFY(status->text().size() > u"Couldn't save the file: "_s.size());
    QCOMPARE(contentsOf(notADirectory), "old"_ba);
}

void TestSectionView::findFiltersTheList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");

    QTest::newRow("subtitle, any case") << u"zenith MILLS"_s << QStringList{u"o1"_s} << u"1 of 3"_s;
    QTest::newRow("title of several") << u"so-11"_s << QStringList{u"o1"_s, u"o2"_s, u"o3"_s} << u"3 of 3"_s;
    QTest::newRow("without diacritics") << u"zurich"_s << QStringList{u"o2"_s} << u"1 of 3"_s;
    QTest::newRow("meta") << u"shipped"_s << QStringList{u"o3"_s} << u"1 of 3"_s;
    QTest::newRow("badge") << u"pend"_s << QStringList{u"o1"_s} << u"1 of 3"_s;
    QTest::newRow("other sections stay out") << u"supplier"_s << QStringList{} << u"No matches"_s;
}

// The find bar narrows the list to the matching entries of the section and
// says how many; no match shows the bar's own placeholder, not "No Orders yet".
void TestSectionView::findFiltersTheList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);

    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(snapshotWith(findableEntries()));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QAbstractItemModelTester tester(listOf(view)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!findFieldOf(view)->isVisible());

    view.find();
    QVERIFY(findFieldOf(view)->isVisible());
    QVERIFY(findFieldOf(view)->hasFocus());
    QTest::keyClicks(findFieldOf(view), typed);
    QTRY_COMPARE(findCountOf(view), count);
    QCOMPARE(shownIds(view), shown);
    QCOMPARE(listOf(view)->isVisible(), !shown.isEmpty());
    QCOMPARE(view.findChild<QWidget *>(u"findPlaceholder"_s)->isVisible(), shown.isEmpty());
    QVERIFY(!placeholderOf(view)->isVisible());
}

// Down goes from the field into the list, Esc there or in the field closes
// the bar, and the whole list comes back where the user left it.
void TestSectionView::findKeysAndClosing()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(snapshotWith(numberedOrders(300)));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QTableView *list = listOf(view);
    const int position = scrollToRow(list, 150);
    QVERIFY(position > 0);

    view.find();
    QTest::keyClicks(findFieldOf(view), u"title o29"_s);
    QTRY_COMPARE(list->model()->rowCount(), 11);
    QTest::keyClick(findFieldOf(view), Qt::Key_Down);
    QVERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!findFieldOf(view)->isVisible());
    QCOMPARE(list->model()->rowCount(), 300);
    QCOMPARE(list->verticalScrollBar()->value(), position);
    QVERIFY(list->hasFocus());

    // Opened again, the bar starts empty; Esc in the field closes it.
    view.find();
    QVERIFY(findFieldOf(view)->text().isEmpty());
    QTest::keyClicks(findFieldOf(view), u"o7"_s);
    QTRY_VERIFY(list->model()->rowCount() < 300);
    QTest::keyClick(findFieldOf(view), Qt::Key_Escape);
    QVERIFY(!findFieldOf(view)->isVisible());
    QCOMPARE(list->model()->rowCount(), 300);
    QCOMPARE(list->verticalScrollBar()->value(), position);

    // And so does its close button.
    view.find();
    QTest::keyClicks(findFieldOf(view), u"nothing like it"_s);
    QTRY_VERIFY(view.findChild<QWidget *>(u"findPlaceholder"_s)->isVisible());
    view.findChild<QToolButton *>(u"findCloseButton"_s)->click();
    QVERIFY(!findFieldOf(view)->isVisible());
    QVERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 300);
}

// Keystrokes come faster than a pass over a long list: each one cancels the
// pass before it, and only the answer to the text as typed is ever shown.
void TestSectionView::onlyTheNewestSearchIsShown()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(snapshotWith(numberedOrders(200'000)));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QAbstractItemModel *model = listOf(view)->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    view.find();
    QTest::keyClicks(findFieldOf(view), u"o1999"_s);
    // "o1", "o19", "o199" would each have given another count on the way.
    QTRY_COMPARE(model->rowCount(), 111);
    QCoreApplication::processEvents();
    QCOMPARE(resets.size(), qsizetype(1));
    QCOMPARE(findCountOf(view), u"111 of "_s + QLocale().toString(200'000));
    QCOMPARE(model->index(0, 0).data(SectionListModel::idRole).toString(), u"o1999"_s);
}

// A refresh while finding keeps the typed text and applies it to the new
// entries.
void TestSectionView::refreshKeepsTheFindText()
{
    StateFixture backend(snapshotTimeout, feedTimeout);
    backend.serveSnapshot(snapshotWith(findableEntries()));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    view.find();
    QTest::keyClicks(findFieldOf(view), u"zenith"_s);
    QTRY_COMPARE(shownIds(view), QStringList{u"o1"_s});

    QList<FeedItem> items = findableEntries();
    items << FeedItem{u"o4"_s, u"Orders"_s, u"SO-1200"_s, u"Zenith Mills"_s, {}, {}, {}};
    items.removeFirst();
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    QTRY_COMPARE(shownIds(view), QStringList{u"o4"_s});
    QCOMPARE(findFieldOf(view)->text(), u"zenith"_s);
    QVERIFY(findFieldOf(view)->isVisible());
    QCOMPARE(findCountOf(view), u"1 of 3"_s);
}

QTEST_MAIN(TestSectionView)
#include "tst_sectionview.moc"
