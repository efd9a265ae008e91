/*
 * Checks the dashboard screen as a whole, fed by a StateFixture: a test serves or fails a
 * snapshot, loads the state, and builds a DashboardView on its view model. The helpers then read
 * the screen back as plain names and ids, so expectations are short lists. Later tests load a
 * second snapshot under a living view and check what a redraw keeps: widgets, focus, scroll
 * position. Redraws wait for the event loop, so those tests turn it, with QTRY checks or
 * processEvents, before they look.
 */
#include "StateFixture.h"

#include "ShowWindow.h"
#include "ui/screens/DashboardView.h"
#include "ui/style/ShownText.h"
#include "ui/views/FeedRow.h"
#include "ui/views/MetricCard.h"
#include "ui/views/UpdateBanner.h"
#include "ui/wiring/RedrawCoalescer.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The dashboard's children in order, by object name.
QStringList stackNames(DashboardView &view)
{
    QStringList names;
    auto *content = view.findChild<QWidget *>(u"dashboardContent"_s);
    for (int i = 0; i < content->layout()->count(); ++i) {
        // Layout items that hold no widget, such as spacers, are skipped. The previews all have
        // the same object name, so each is listed by its section instead, for example "Orders".
        if (QWidget *w = content->layout()->itemAt(i)->widget())
            names << (w->objectName() == u"sectionPreview"_s ? w->property("section").toString() : w->objectName());
    }
    return names;
}

// The order is that of the child list, not of the layout; stackNames is the one to use for the
// order on screen. Tests pick previews by position, so the two orders are expected to agree.
QList<QWidget *> previewsOf(DashboardView &view)
{
    return view.findChildren<QWidget *>(u"sectionPreview"_s);
}

// The ids come from the entries the rows hold at this moment, so calling it again after a redraw
// shows the new state. The preview must not be null.
QStringList rowIds(QWidget *preview)
{
    QStringList ids;
    for (FeedRow *row : preview->findChildren<FeedRow *>())
        ids << row->item().id;
    return ids;
}

AppSnapshot snapshot(QList<Metric> metrics, QList<FeedItem> items)
{
    return AppSnapshot{u"Owner"_s, u"All good today"_s, std::move(metrics), std::move(items)};
}

// metric(u"a"_s) reads "Label a", "42", "detail". Pass std::nullopt for a card without a detail
// line; leaving the argument out gives one.
Metric metric(const QString &id, std::optional<QString> detail = u"detail"_s)
{
    return Metric{id, u"Label "_s + id, u"42"_s, std::move(detail)};
}

// Counts the widgets made anywhere while it lives.
struct WidgetsMade : QObject
{
    int count = 0;
    WidgetsMade() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++count;
        // False lets the event travel on to its receiver; the filter only watches.
        return false;
    }
};

// Gives a direct download and no store page. downloadOpensTheLinkThroughTheSeam compares with the
// same link, so change both together.
const QByteArray appcastWithUpdate =
    R"({"version": "2.0.0", "notes": "", "download_url": "https://downloads.example.com/orvane-2.0.0.tar.gz"})";

} // namespace

// A test that needs the first load on screen at once serves and loads before it makes the view;
// redrawsOnceForABurstOfChanges makes the view first on purpose.
class TestDashboardView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptySnapshotShowsHeaderOnly();
    void banners_data();
    void banners();
    void previewsShowFirstFourInSectionOrder();
    void gridFormsRowsOfTheColumnsThatFit();
    void cardsOfARowLineUp();
    void gridReflowsWhenTheScreenIsResized();
    void downloadOpensTheLinkThroughTheSeam();
    void redrawsOnceForABurstOfChanges();
    void redrawUpdatesInPlace();
    void redrawKeepsTheScrollPosition();
    void focusStaysOnItsEntry();
    void longTextsAreShownCut();
    void longFiguresNeverOverlap_data();
    void longFiguresNeverOverlap();
};

void TestDashboardView::emptySnapshotShowsHeaderOnly()
{
    StateFixture state;
    state.serveSnapshot(snapshot({}, {}));
    state.load();
    // Makes sure that the served snapshot was really taken. Offline, the state shows its demo
    // snapshot, and the checks below would be about the wrong data.
    QVERIFY(!state.viewModel()->isOffline());

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    // The grid keeps its place in the stack even without a single card.
    QCOMPARE(stackNames(view), QStringList({u"dashboardHeader"_s, u"metricGrid"_s}));
    QCOMPARE(view.findChild<QLabel *>(u"dashboardTitle"_s)->text(), u"Orvane ERP"_s);
    QCOMPARE(view.findChild<QLabel *>(u"dashboardHeadline"_s)->text(), u"All good today"_s);
    QVERIFY(view.findChildren<MetricCard *>().isEmpty());
    QVERIFY(view.navigationTitle().isEmpty());
    QVERIFY(view.canRefresh());
}

void TestDashboardView::banners_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QStringList>("expected");

    const QString header = u"dashboardHeader"_s;
    const QString grid = u"metricGrid"_s;
    QTest::newRow("online, no update") << false << false << QStringList{header, grid};
    QTest::newRow("online, update") << false << true << QStringList{header, u"updateBanner"_s, grid};
    QTest::newRow("offline") << true << false << QStringList{header, u"offlineBanner"_s, grid};
    QTest::newRow("offline, update: update above")
        << true << true << QStringList{header, u"updateBanner"_s, u"offlineBanner"_s, grid};
}

void TestDashboardView::banners()
{
    QFETCH(bool, offline);
    QFETCH(bool, update);
    QFETCH(QStringList, expected);

    StateFixture state;
    // The answer has to be set up before load is called. A failed snapshot is what puts the state
    // offline.
    if (offline)
        state.failSnapshot();
    else
        state.serveSnapshot(snapshot({}, {}));
    if (update)
        state.serveAppcast(appcastWithUpdate);
    state.load();
    QCOMPARE(state.viewModel()->isOffline(), offline);

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    QStringList names = stackNames(view);
    if (offline) {
        // The demo snapshot brings previews; only the order above them matters here.
        QVERIFY(names.size() > expected.size());
        // Keeps as many names as the row expects: three for "offline", four for "offline, update:
        // update above".
        names = names.mid(0, expected.size());
    }
    QCOMPARE(names, expected);
}

void TestDashboardView::previewsShowFirstFourInSectionOrder()
{
    QList<FeedItem> items;
    // Vendors before Finance in the feed, seven Orders between, one of another section.
    items << feedItem(u"v1"_s, u"Vendors"_s);
    for (int i = 1; i <= 7; ++i)
        items << feedItem(u"o%1"_s.arg(i), u"Orders"_s);
    // "orders" in lower case is a different section from "Orders", so x1 must not show up in any
    // preview.
    items << feedItem(u"x1"_s, u"orders"_s) << feedItem(u"f1"_s, u"Finance"_s);

    StateFixture state;
    state.serveSnapshot(snapshot({}, items));
    state.load();
    DashboardView view(state.viewModel(), [](const QUrl &) {});

    // The order is that of the sections, not of the feed, where Vendors comes first. A section
    // without entries gets no preview.
    QCOMPARE(stackNames(view),
             QStringList({u"dashboardHeader"_s, u"metricGrid"_s, u"Orders"_s, u"Finance"_s, u"Vendors"_s}));
    const QList<QWidget *> previews = previewsOf(view);
    // Seven orders are served and the first four are shown, in feed order.
    QCOMPARE(rowIds(previews[0]), QStringList({u"o1"_s, u"o2"_s, u"o3"_s, u"o4"_s}));
    QCOMPARE(rowIds(previews[1]), QStringList({u"f1"_s}));
    QCOMPARE(rowIds(previews[2]), QStringList({u"v1"_s}));
    QCOMPARE(previews[1]->findChild<QLabel *>(u"sectionPreviewTitle"_s)->text(), u"Finance"_s);
}

void TestDashboardView::gridFormsRowsOfTheColumnsThatFit()
{
    StateFixture state;
    state.serveSnapshot(snapshot({metric(u"a"_s), metric(u"b"_s), metric(u"c"_s), metric(u"d"_s)}, {}));
    state.load();

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    auto *grid = view.findChild<QWidget *>(u"metricGrid"_s);
    // Room for two columns of 150 with 12 between them, not three.
    grid->layout()->setGeometry(QRect(0, 0, 400, grid->heightForWidth(400)));

    const QList<MetricCard *> cards = grid->findChildren<MetricCard *>();
    QCOMPARE(cards.size(), 4);
    QStringList order;
    for (MetricCard *card : cards)
        order << card->metric().id;
    QCOMPARE(order, QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));

    const QRect a = cards[0]->geometry(), b = cards[1]->geometry(), c = cards[2]->geometry(), d = cards[3]->geometry();
    QCOMPARE(a.top(), b.top());
    QCOMPARE(c.top(), d.top());
    // QRect::bottom and QRect::right name the last pixel inside, so the next pixel is one further,
    // and the gap of 12 comes on top of that.
    QCOMPARE(c.top(), a.bottom() + 1 + 12);
    QCOMPARE(a.left(), c.left());
    QCOMPARE(b.left(), a.right() + 1 + 12);
    QCOMPARE(a.width(), b.width());
    // 400 less one gap of 12 leaves 388, so each of the two columns is 194 wide: the spare room is
    // shared out and not left at the edge.
    QCOMPARE(a.width(), (400 - 12) / 2);

    // Wider, the same cards re-flow into one row.
    grid->layout()->setGeometry(QRect(0, 0, 700, grid->heightForWidth(700)));
    for (MetricCard *card : cards)
        QCOMPARE(card->y(), cards[0]->y());
    QVERIFY(cards[3]->geometry().right() < 700);

    // One column when not even two fit; more as the width grows.
    QCOMPARE(DashboardView::columns.count(311), 1);
    QCOMPARE(DashboardView::columns.count(312), 2);
    QCOMPARE(DashboardView::columns.count(100), 1);
    QCOMPARE(DashboardView::columns.count(797), 4);
    QCOMPARE(DashboardView::columns.count(798), 5);
}

// A card without a detail beside one with it: one height for the row, and
// the lines of both start at the same place.
void TestDashboardView::cardsOfARowLineUp()
{
    StateFixture state;
    state.serveSnapshot(snapshot({metric(u"short"_s, std::nullopt), metric(u"tall"_s)}, {}));
    state.load();

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    view.resize(600, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<MetricCard *> cards = view.findChild<QWidget *>(u"metricGrid"_s)->findChildren<MetricCard *>();
    QCOMPARE(cards.size(), 2);
    // The layout may settle only after the window is exposed, so the first comparison waits for
    // it; the ones that follow read the same settled layout.
    QTRY_COMPARE(cards[0]->geometry().top(), cards[1]->geometry().top());
    QCOMPARE(cards[0]->height(), cards[1]->height());
    // The common height must come from the card that needs more, here the one with a detail.
    QVERIFY(cards[0]->height() >= cards[1]->heightForWidth(cards[1]->width()));
    for (const QString &line : {u"metricLabel"_s, u"metricValue"_s}) {
        // Each geometry is relative to its own card, so equal rectangles mean equal offsets and
        // sizes in both cards.
        QCOMPARE(cards[0]->findChild<QWidget *>(line)->geometry(), cards[1]->findChild<QWidget *>(line)->geometry());
    }
}

void TestDashboardView::gridReflowsWhenTheScreenIsResized()
{
    StateFixture state;
    state.serveSnapshot(snapshot({metric(u"a"_s), metric(u"b"_s), metric(u"c"_s), metric(u"d"_s)}, {}));
    state.load();

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    view.resize(1000, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Cards of one row share their y, so the number of different y values is the number of rows.
    const auto rows = [&] {
        QSet<int> tops;
        for (MetricCard *card : view.findChildren<MetricCard *>())
            tops.insert(card->y());
        return tops.size();
    };
    QTRY_COMPARE(rows(), 1);
    view.resize(300, 600);
    // 300 is below the 312 that two columns need, so each of the four cards has a row to itself.
    QTRY_COMPARE(rows(), 4);
    view.resize(600, 600);
    // Two rows hold for two columns as well as for three (3 + 1 cards), so the check doesn't hang
    // on the exact margins around the grid.
    QTRY_COMPARE(rows(), 2);
}

void TestDashboardView::downloadOpensTheLinkThroughTheSeam()
{
    StateFixture state;
    state.serveSnapshot(snapshot({}, {}));
    state.serveAppcast(appcastWithUpdate);
    state.load();

    QList<QUrl> opened;
    // The view gets the function that opens links from outside, so the test can record the link
    // without starting a browser.
    DashboardView view(state.viewModel(), [&](const QUrl &url) { opened << url; });
    view.resize(800, 600);
    view.show();
    auto *button = view.findChild<QPushButton *>(u"downloadButton"_s);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>({QUrl(u"https://downloads.example.com/orvane-2.0.0.tar.gz"_s)}));
}

void TestDashboardView::redrawsOnceForABurstOfChanges()
{
    StateFixture state;
    state.serveSnapshot(snapshot({metric(u"a"_s)}, {feedItem(u"o1"_s, u"Orders"_s)}));
    // The view is made before the load here, so it starts without cards and has to pick up the
    // snapshot through the view model's announcements.
    DashboardView view(state.viewModel(), [](const QUrl &) {});
    QVERIFY(view.findChildren<MetricCard *>().isEmpty());

    // The screen follows a load without being told.
    state.load();
    QTRY_COMPARE(view.findChildren<MetricCard *>().size(), 1);
    QCOMPARE(view.findChildren<FeedRow *>().size(), 1);

    // A burst of announcements in one turn is one redraw, on the next turn,
    // for the dashboard as for this coalescer made after it; with the same
    // data the dashboard's redraw makes no widget.
    int redraws = 0;
    RedrawCoalescer coalescer(
        state.viewModel(), [&] { ++redraws; }, nullptr);
    // Made after the first redraw has finished, so the card and row of that redraw are not
    // counted.
    WidgetsMade made;
    for (int i = 0; i < 10; ++i)
        Q_EMIT state.viewModel()->objectWillChange();
    // Still zero right after ten announcements: the redraw must not run inside the signal.
    QCOMPARE(redraws, 0);
    QTRY_COMPARE(redraws, 1);
    // One more turn of the event loop, so that a second redraw still waiting would run and be
    // noticed.
    QCoreApplication::processEvents();
    QCOMPARE(redraws, 1);
    QCOMPARE(made.count, 0);
}

// A reload keeps every widget that is still wanted and gives it the new
// texts; only what changed in number is made or deleted. Focus, Tab order
// and heights follow.
void TestDashboardView::redrawUpdatesInPlace()
{
    StateFixture state;
    state.serveSnapshot(
        snapshot({metric(u"a"_s), metric(u"b"_s, std::nullopt)},
                 {feedItem(u"o1"_s, u"Orders"_s), feedItem(u"o2"_s, u"Orders"_s), feedItem(u"f1"_s, u"Finance"_s)}));
    state.load();
    DashboardView view(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showScreen(view, QSize(700, 900)));
    // A widget reports focus only while its window is active, so the focus checks below need this
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&view));

    // The widgets of the first load, watched so that one deleted reads as gone.
    const QPointer<QLabel> headline = view.findChild<QLabel *>(u"dashboardHeadline"_s);
    const QList<MetricCard *> cards = view.findChildren<MetricCard *>();
    QCOMPARE(cards.size(), 2);
    // A QPointer turns null when its widget is deleted, which makes "the same widget is still
    // there" a simple check after the redraw.
    const QPointer<MetricCard> a = cards[0], b = cards[1];
    const QPointer<QWidget> orders = previewsOf(view).value(0);
    const QList<FeedRow *> rows = orders->findChildren<FeedRow *>();
    QCOMPARE(rows.size(), 2);
    const QPointer<FeedRow> o1 = rows[0], o2 = rows[1];
    a->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(a->hasFocus());
    // A card's own height, which its row's may exceed.
    const int cardHeight = b->heightForWidth(b->width());
    const int rowHeight = o2->height();

    // New figures, a detail and a long subtitle that take more lines, one
    // more card, one more order, Finance gone and Vendors come.
    Metric changed = metric(u"a"_s);
    changed.value = u"43"_s;
    // Entries are served under new ids (o2b after o2), so the rows can't be kept by matching ids:
    // the widgets must take on other entries in place.
    FeedItem longer = feedItem(u"o2b"_s, u"Orders"_s);
    longer.subtitle = QString(u"a longer subtitle "_s).repeated(20);
    state.serveSnapshot(AppSnapshot{
        u"Owner"_s,
        u"Busy today"_s,
        {changed, metric(u"b"_s), metric(u"c"_s)},
        {feedItem(u"o1b"_s, u"Orders"_s), longer, feedItem(u"o3"_s, u"Orders"_s), feedItem(u"v1"_s, u"Vendors"_s)}});
    state.load();
    QCoreApplication::processEvents();

    // None of the six was deleted: the redraw changed the widgets and did not rebuild them.
    QVERIFY(headline && a && b && orders && o1 && o2);
    QCOMPARE(headline->text(), u"Busy today"_s);
    const QList<MetricCard *> grown = view.findChildren<MetricCard *>();
    QCOMPARE(grown.size(), 3);
    QCOMPARE(a->findChild<QLabel *>(u"metricValue"_s)->text(), u"43"_s);
    QCOMPARE(a->accessibleName(), u"Label a: 43, detail"_s);
    QCOMPARE(b->accessibleName(), u"Label b: 42, detail"_s);
    QCOMPARE(stackNames(view), QStringList({u"dashboardHeader"_s, u"metricGrid"_s, u"Orders"_s, u"Vendors"_s}));
    QCOMPARE(rowIds(orders), QStringList({u"o1b"_s, u"o2b"_s, u"o3"_s}));
    // Come with the second snapshot: new since the first.
    QTRY_COMPARE(o1->accessibleName(), FeedRow::spokenText(feedItem(u"o1b"_s, u"Orders"_s), true));
    // b had no detail before and has one now, so the height it asks for must grow; the next check
    // makes sure that it also gets that height.
    QTRY_VERIFY(b->heightForWidth(b->width()) > cardHeight);
    QVERIFY(b->height() >= b->heightForWidth(b->width()));
    QTRY_VERIFY(o2->height() > rowHeight);
    QVERIFY(a->hasFocus());

    // Tab goes top to bottom, also through the card and row made last.
    QStringList tabOrder;
    // Follows the Tab chain from the first card and notes cards and rows only, until it has seven:
    // three cards and four rows. The chain is a ring and a itself is a card, so each round adds at
    // least one entry and the loop ends even if some are absent.
    for (QWidget *w = a; tabOrder.size() < 7; w = w->nextInFocusChain()) {
        if (auto *card = qobject_cast<MetricCard *>(w))
            tabOrder << card->metric().id;
        else if (auto *row = qobject_cast<FeedRow *>(w))
            tabOrder << row->item().id;
    }
    QCOMPARE(tabOrder, QStringList({u"a"_s, u"b"_s, u"c"_s, u"o1b"_s, u"o2b"_s, u"o3"_s, u"v1"_s}));

    // Fewer of each: the first ones stay.
    state.serveSnapshot(snapshot({metric(u"a"_s)}, {feedItem(u"o1"_s, u"Orders"_s)}));
    state.load();
    QCoreApplication::processEvents();
    // Compares pointers, not texts: the widget left over must be the very one from the first load.
    QCOMPARE(view.findChildren<MetricCard *>(), QList<MetricCard *>({a}));
    QCOMPARE(view.findChildren<FeedRow *>(), QList<FeedRow *>({o1}));
    QCOMPARE(stackNames(view), QStringList({u"dashboardHeader"_s, u"metricGrid"_s, u"Orders"_s}));
    QVERIFY(a->hasFocus());
}

void TestDashboardView::redrawKeepsTheScrollPosition()
{
    QList<FeedItem> items;
    // Four full previews of four rows each make the content much taller than the 300-high window,
    // so there is something to scroll.
    for (const QString &section : {u"Orders"_s, u"Inventory"_s, u"Finance"_s, u"Vendors"_s})
        for (int i = 0; i < 4; ++i)
            items << feedItem(section + QString::number(i), section);
    StateFixture state;
    state.serveSnapshot(snapshot({metric(u"a"_s), metric(u"b"_s)}, items));
    state.load();

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.findChild<QScrollArea *>(u"dashboardScrollArea"_s)->verticalScrollBar();
    // setValue limits its argument to the range of the bar, so the range has to reach past 200
    // before the position is set.
    QTRY_VERIFY(bar->maximum() > 200);
    bar->setValue(200);

    // A reload with the same data leaves the user where they were.
    state.load();
    QTRY_VERIFY(!state.viewModel()->isLoading());
    // Once loading is over the redraw may still be queued; this turn runs it, so that the position
    // is read after the redraw.
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 200);
}

// An entry that a refresh moves down its preview keeps the keys.
void TestDashboardView::focusStaysOnItsEntry()
{
    StateFixture state;
    state.serveSnapshot(snapshot({}, {feedItem(u"o1"_s, u"Orders"_s), feedItem(u"o2"_s, u"Orders"_s)}));
    state.load();
    DashboardView view(state.viewModel(), [](const QUrl &) {});
    QVERIFY(showScreen(view));
    // Finds the row by the entry it shows now. A pointer kept from before the refresh would not
    // do, since a redraw can give a row widget another entry.
    const auto rowShowing = [&](const QString &id) -> FeedRow * {
        for (FeedRow *row : view.findChildren<FeedRow *>()) {
            if (row->item().id == id)
                return row;
        }
        return nullptr;
    };
    // The window must be active before hasFocus can become true for a row in it.
    QApplication::setActiveWindow(&view);
    rowShowing(u"o2"_s)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(rowShowing(u"o2"_s)->hasFocus());

    // The new entry goes on top, so o2 moves from second to third place. Focus must be on the row
    // that shows o2 afterwards, not on whatever now stands second.
    state.serveSnapshot(snapshot(
        {}, {feedItem(u"new"_s, u"Orders"_s), feedItem(u"o1"_s, u"Orders"_s), feedItem(u"o2"_s, u"Orders"_s)}));
    state.load();
    QTRY_COMPARE(rowIds(previewsOf(view).constFirst()), (QStringList{u"new"_s, u"o1"_s, u"o2"_s}));
    QVERIFY(rowShowing(u"o2"_s)->hasFocus());
}

void TestDashboardView::longTextsAreShownCut()
{
    // One long text without a space in every place the dashboard shows data:
    // laid out whole, each would hold the UI thread for minutes.
    const QString longText = QString(200'000, u'x');
    // Title, subtitle, meta and badge all take the long text; the id and section stay short, so
    // the entry still lands in the Orders preview.
    const FeedItem item{u"i"_s, u"Orders"_s, longText, longText, longText, longText, true};
    StateFixture state;
    state.serveSnapshot(AppSnapshot{longText, longText, {Metric{u"m"_s, longText, longText, longText}}, {item}});
    state.load();
    QVERIFY(!state.viewModel()->isOffline());
    QCOMPARE(state.viewModel()->snapshot().headline.size(), longText.size()); // kept whole for copy and export

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    view.resize(1000, 680);
    QVERIFY(showWindow(view));

    const QString cut = longText.left(shownTextLimit) + QChar(0x2026);
    QCOMPARE(view.findChild<QLabel *>(u"dashboardHeadline"_s)->text(), cut);
    // A row's name says its title, subtitle, badge and meta together.
    const qsizetype bound = 4 * cut.size() + 64;
    // Goes through every widget, so a new label or accessible name that forgets the limit fails
    // here without a test of its own.
    for (const QWidget *w : view.findChildren<QWidget *>()) {
        const auto *label = qobject_cast<const QLabel *>(w);
        for (const QString &shown :
             {label ? label->text() : QString(), w->accessibleName(), w->accessibleDescription()})
            QVERIFY2(shown.size() <= bound, qPrintable(w->objectName()));
    }
    auto *card = view.findChild<MetricCard *>();
    QVERIFY(card);
    QVERIFY(card->accessibleName().endsWith(QChar(0x2026)));
    const QList<FeedRow *> rows = view.findChildren<FeedRow *>();
    QCOMPARE(rows.size(), 1);
    // The name starts with the cut title followed by a comma, so each part is cut for itself
    // before the parts are joined.
    QVERIFY(rows.first()->accessibleName().startsWith(cut + u", "_s));
    // Only what is shown gets cut; the row still holds the whole entry.
    QCOMPARE(rows.first()->item().title, longText);
}

void TestDashboardView::longFiguresNeverOverlap_data()
{
    QTest::addColumn<int>("width"); // of the dashboard
    QTest::newRow("narrowest: one column") << 300;
    // 760 is below the 798 that five columns need, so the cards can't be split up further.
    QTest::newRow("four columns in a small window") << 760;
}

// Long values, labels and details at the grid's narrowest cards: every line
// of a card lies apart from the others and inside the card.
void TestDashboardView::longFiguresNeverOverlap()
{
    QFETCH(int, width);
    const QString longValue = u"Rs 12,34,56,78,90,12,34,56,789.00 (provisional)"_s;
    const QString longLabel = u"Receivables outstanding across every branch this quarter, net of credit notes"_s;
    const QString longDetail = u"across every open invoice of every branch, including those still awaiting approval"_s;
    QList<Metric> metrics;
    for (int i = 0; i < 4; ++i)
        metrics << Metric{QString::number(i), longLabel, longValue, longDetail};
    StateFixture state;
    state.serveSnapshot(snapshot(metrics, {}));
    state.load();

    DashboardView view(state.viewModel(), [](const QUrl &) {});
    view.resize(width, 680);
    QVERIFY(showWindow(view));
    // Lets layout changes still queued after showing take effect before any geometry is read.
    QCoreApplication::processEvents();
    const QList<MetricCard *> cards = view.findChildren<MetricCard *>();
    QCOMPARE(cards.size(), 4);
    for (MetricCard *card : cards) {
        const QList<QWidget *> lines{card->findChild<QWidget *>(u"metricLabel"_s),
                                     card->findChild<QWidget *>(u"metricValue"_s),
                                     card->findChild<QWidget *>(u"metricDetail"_s)};
        for (int i = 0; i < lines.size(); ++i) {
            QWidget *line = lines[i];
            QVERIFY2(card->rect().contains(line->geometry()), qPrintable(line->objectName()));
            // A label that wraps to more lines than it has room for would lose text while still
            // lying inside the card, so containment alone is not enough.
            QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(line->objectName()));
            // Each line is compared with the one above it: label with value, then value with
            // detail.
            if (i > 0)
                QVERIFY2(!lines[i - 1]->geometry().intersects(line->geometry()), qPrintable(line->objectName()));
        }
    }
}

// As the class with Q_OBJECT is declared in this .cpp, its moc output is included after it;
// without that the program would not link.
QTEST_MAIN(TestDashboardView)
#include "tst_dashboardview.moc"
