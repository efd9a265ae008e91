/*
 * Drives the find bar of a section screen: typing narrows the list to matching entries, a label
 * counts them, and closing the bar brings back the full list at its old scroll position. The tests
 * load a snapshot, show the view, call find() and then type into the field as a user would.
 * Results may arrive after the last key, so the tests wait for a count or a row list before
 * checking the rest. StateFixture is declared before the view in each test, so the state the view
 * reads outlives it.
 */
#include "state/AppViewModel.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionListView.h"
#include "ui/screens/SectionView.h"

#include "SectionListTesting.h"
#include "ShowWindow.h"
#include "StateFixture.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace SectionListTesting;
using namespace std::chrono_literals;

namespace {

// The field exists before the bar is first opened, so tests can look it up to check that it is
// hidden.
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
    // Three of the four are orders, which is where the "of 3" in the expected counts comes from.
    // "Zenith Mills" is in o1's subtitle and is also the vendor's title, so a search that crossed
    // sections would find two entries.
    return {
        FeedItem{u"o1"_s, u"Orders"_s, u"SO-1188"_s, u"Zenith Mills · Rs 84,000"_s, u"Jun 28"_s, u"Pending"_s, {}},
        FeedItem{u"o2"_s, u"Orders"_s, u"SO-1189"_s, u"Depot Zürich"_s, {}, {}, {}},
        FeedItem{u"v1"_s, u"Vendors"_s, u"Zenith Mills"_s, u"Supplier"_s, {}, {}, {}},
        FeedItem{u"o3"_s, u"Orders"_s, u"SO-1190"_s, u"Acme Corp"_s, u"Shipped"_s, {}, {}},
    };
}

} // namespace

class TestSectionFinder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findFiltersTheList_data();
    void findFiltersTheList();
    void findKeysAndClosing();
    void onlyTheNewestSearchIsShown();
    void refreshKeepsTheFindText();
};

void TestSectionFinder::findFiltersTheList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");

    QTest::newRow("subtitle, any case") << u"zenith MILLS"_s << QStringList{u"o1"_s} << u"1 of 3"_s;
    // The text is a part of SO-1188, SO-1189 and SO-1190, so all three orders stay, in snapshot
    // order.
    QTest::newRow("title of several") << u"so-11"_s << QStringList{u"o1"_s, u"o2"_s, u"o3"_s} << u"3 of 3"_s;
    // A plain u has to match the ü in "Depot Zürich".
    QTest::newRow("without diacritics") << u"zurich"_s << QStringList{u"o2"_s} << u"1 of 3"_s;
    QTest::newRow("meta") << u"shipped"_s << QStringList{u"o3"_s} << u"1 of 3"_s;
    QTest::newRow("badge") << u"pend"_s << QStringList{u"o1"_s} << u"1 of 3"_s;
    // Only the vendor has this word. With nothing found, the label changes its wording and doesn't
    // read "0 of 3".
    QTest::newRow("other sections stay out") << u"supplier"_s << QStringList{} << u"No matches"_s;
}

void TestSectionFinder::findFiltersTheList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);

    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(snapshotWith(findableEntries()));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    // Checks the model's signals and indexes against Qt's rules while the filter changes its rows,
    // and reports a breach as a test failure.
    QAbstractItemModelTester tester(listOf(view)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!findFieldOf(view)->isVisible());

    view.find();
    QVERIFY(findFieldOf(view)->isVisible());
    QVERIFY(findFieldOf(view)->hasFocus());
    QTest::keyClicks(findFieldOf(view), typed);
    // Once the label shows the final count the search is done, so the checks below need no waiting
    // of their own.
    QTRY_COMPARE(findCountOf(view), count);
    QCOMPARE(shownIds(view), shown);
    QCOMPARE(listOf(view)->isVisible(), !shown.isEmpty());
    QCOMPARE(view.findChild<QWidget *>(u"findPlaceholder"_s)->isVisible(), shown.isEmpty());
    // The section does have entries, so its own "nothing yet" placeholder has to stay hidden even
    // when the find finds nothing.
    QVERIFY(!placeholderOf(view)->isVisible());
}

void TestSectionFinder::findKeysAndClosing()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(snapshotWith(numberedOrders(300)));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    SectionListView *list = listOf(view);
    // Taken before the bar opens, as the value that each way of closing it has to bring back.
    const int position = scrollToRow(list, 150);
    QVERIFY(position > 0);

    view.find();
    QTest::keyClicks(findFieldOf(view), u"title o29"_s);
    // Matches o29 and o290 to o299: 1 + 10 = 11.
    QTRY_COMPARE(list->model()->rowCount(), 11);
    // Down in the field hands the focus to the list, so the Esc that follows is tested from there
    // and not from the field.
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
    // Waits until the filter has taken effect. Without this the 300 rows below could simply be the
    // ones never filtered.
    QTRY_VERIFY(list->model()->rowCount() < 300);
    QTest::keyClick(findFieldOf(view), Qt::Key_Escape);
    QVERIFY(!findFieldOf(view)->isVisible());
    QCOMPARE(list->model()->rowCount(), 300);
    QCOMPARE(list->verticalScrollBar()->value(), position);

    // And so does its close button.
    view.find();
    QTest::keyClicks(findFieldOf(view), u"nothing like it"_s);
    // With no match the list is hidden, so closing the bar has to show it again as well as refill
    // it.
    QTRY_VERIFY(view.findChild<QWidget *>(u"findPlaceholder"_s)->isVisible());
    view.findChild<QToolButton *>(u"findCloseButton"_s)->click();
    QVERIFY(!findFieldOf(view)->isVisible());
    QVERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 300);

    // Text typed into the list opens the bar with it and the typing goes on
    // there; the list itself never reads its rows to jump to one.
    QTest::keyClick(list, Qt::Key_T);
    QVERIFY(findFieldOf(view)->isVisible());
    QCOMPARE(findFieldOf(view)->text(), u"t"_s);
    QTest::keyClicks(findFieldOf(view), u"itle o29"_s);
    // The first letter typed into the list and the rest typed into the field make "title o29",
    // hence the same 11 rows as before.
    QTRY_COMPARE(list->model()->rowCount(), 11);
    // Typed again after Down, the new text replaces the old.
    QTest::keyClick(findFieldOf(view), Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_X);
    QCOMPARE(findFieldOf(view)->text(), u"x"_s);
    QTRY_VERIFY(view.findChild<QWidget *>(u"findPlaceholder"_s)->isVisible());
    QTest::keyClick(findFieldOf(view), Qt::Key_Escape);
    QCOMPARE(list->model()->rowCount(), 300);
    QCOMPARE(list->verticalScrollBar()->value(), position);
}

void TestSectionFinder::onlyTheNewestSearchIsShown()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(snapshotWith(numberedOrders(200'000)));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    QAbstractItemModel *model = listOf(view)->model();
    // Attached before typing, so it counts a reset caused by a shorter prefix too.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    view.find();
    // Matches o1999, the ten from o19990 to o19999 and the hundred from o199900 to o199999: 1 + 10
    // + 100 = 111.
    QTest::keyClicks(findFieldOf(view), u"o1999"_s);
    // "o1", "o19", "o199" would each have given another count on the way.
    QTRY_COMPARE(model->rowCount(), 111);
    // Gives a late result of an older search the chance to arrive. If one did, the reset count
    // below would be more than one.
    QCoreApplication::processEvents();
    QCOMPARE(resets.size(), qsizetype(1));
    // The total is grouped the way the current locale does it, so the expected text is built with
    // QLocale and not written out.
    QCOMPARE(findCountOf(view), u"111 of "_s + QLocale().toString(200'000));
    // In the list's order, though a list this long is searched in parts.
    QCOMPARE(model->index(0, 0).data(SectionListModel::idRole).toString(), u"o1999"_s);
    // Row 0 is o1999 and rows 1 to 10 are o19990 to o19999, so the six-digit matches start at row
    // 11 and end at row 110.
    QCOMPARE(model->index(11, 0).data(SectionListModel::idRole).toString(), u"o199900"_s);
    QCOMPARE(model->index(110, 0).data(SectionListModel::idRole).toString(), u"o199999"_s);
}

void TestSectionFinder::refreshKeepsTheFindText()
{
    StateFixture backend(snapshotTimeout, appcastTimeout);
    backend.serveSnapshot(snapshotWith(findableEntries()));
    backend.load();
    SectionView view(backend.viewModel(), AppSection::orders);
    QVERIFY(showScreen(view));
    view.find();
    QTest::keyClicks(findFieldOf(view), u"zenith"_s);
    QTRY_COMPARE(shownIds(view), QStringList{u"o1"_s});

    // The only match, o1, goes and a new one, o4, comes. The shown rows can then change only if
    // the refresh applies the find text again, as nothing more is typed.
    QList<FeedItem> items = findableEntries();
    items << FeedItem{u"o4"_s, u"Orders"_s, u"SO-1200"_s, u"Zenith Mills"_s, {}, {}, {}};
    items.removeFirst();
    backend.serveSnapshot(snapshotWith(items));
    backend.load();
    QTRY_COMPARE(shownIds(view), QStringList{u"o4"_s});
    QCOMPARE(findFieldOf(view)->text(), u"zenith"_s);
    QVERIFY(findFieldOf(view)->isVisible());
    // The orders are now o2, o3 and o4, so the total is still three.
    QCOMPARE(findCountOf(view), u"1 of 3"_s);
}

QTEST_MAIN(TestSectionFinder)
#include "tst_sectionfinder.moc"
