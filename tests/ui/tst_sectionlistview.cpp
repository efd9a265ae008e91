/*
 * Tests SectionListView on its own, over a model of numbered rows and a delegate that records what
 * it paints. The view works in two modes: every row has one uniform height until measureRows()
 * takes each row's height from the delegate, and a change of the rows or of the uniform height
 * ends that. The tests check that positions, hit testing and scroll range agree in both modes,
 * that painting stays within the window, that keys move the current row, and that accessibility
 * reports the rows. Fixture joins the three objects and has to be shown before viewport sizes mean
 * anything.
 */
#include "ui/screens/SectionListView.h"

#include "ShowWindow.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>

#include <cstdlib>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Rows that are only numbers: a list of any length costs nothing to hold.
class CountModel : public QAbstractListModel
{
public:
    explicit CountModel(int rows)
        : m_rows(rows)
    {
    }

    // A reset gives the view no hint of which rows survived, so it has to drop whatever it knows
    // about them.
    void setRows(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    void append(int count)
    {
        // The last row is inclusive: appending 5 to 30 rows announces 30 to 34. The count must be
        // at least 1, or the range would end before it starts.
        beginInsertRows({}, m_rows, m_rows + count - 1);
        m_rows += count;
        endInsertRows();
    }

    // A row has no children of its own, as a flat list model must report.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(u"row %1"_s.arg(index.row())) : QVariant();
    }

private:
    int m_rows;
};

// Asked heights of 20, 40 or 60 by row, and remembers which rows it painted
// and with what state.
class RecordingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Heights repeat every three rows: rows 0, 1 and 2 are 20, 40 and 60 high, and row 3 is 20
    // again. None equals the fixture's uniform 30, so a test can tell which mode gave a height.
    static int heightOf(int row) { return 20 * (1 + row % 3); }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(100, heightOf(index.row()));
    }
    // Draws nothing and only takes notes. The override has to be const, which is why the two
    // records are mutable.
    void paint(QPainter *, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painted.insert(index.row());
        if (option.state & QStyle::State_HasFocus)
            focused = index.row();
    }

    // Sorted and free of duplicates: its size is the number of different rows painted, and its
    // ends are the lowest and highest of them.
    mutable std::set<int> painted;
    // Stays -1 until a row is painted with the focus state, and then keeps the last such row.
    mutable int focused = -1;
};

// Wires model, delegate and view together with a uniform height of 30, in a window 300 wide and
// 400 high.
struct Fixture
{
    explicit Fixture(int rows)
        : model(rows)
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setUniformRowHeight(30);
        view.setFrameShape(QFrame::NoFrame);
    }

    bool show() { return showScreen(view, QSize(300, 400)); }

    // The view only points to the model and the delegate, so it is declared last and destroyed
    // first.
    CountModel model;
    RecordingDelegate delegate;
    SectionListView view;
};

constexpr int million = 1'000'000;

} // namespace

class TestSectionListView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void positionsAgree_data();
    void positionsAgree();
    void paintsOnlyTheRowsInView();
    void keysMoveTheCurrentRowIntoView_data();
    void keysMoveTheCurrentRowIntoView();
    void measuredHeightsLastUntilTheRowsChange();
    void publishedAsAListOfItsRows();
};

void TestSectionListView::positionsAgree_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("measured");
    QTest::addColumn<int>("row");

    QTest::newRow("uniform, first") << million << false << 0;
    QTest::newRow("uniform, middle") << million << false << 500'001;
    QTest::newRow("uniform, last") << million << false << million - 1;
    QTest::newRow("measured, first") << 50 << true << 0;
    // 26 % 3 is 2, so this row has the greatest height, 60.
    QTest::newRow("measured, a tall one") << 50 << true << 26;
    QTest::newRow("measured, last") << 50 << true << 49;
}

// Where a row is drawn, the row found there and the scroll range tell the
// same story, whether rows share a height or have their own.
void TestSectionListView::positionsAgree()
{
    QFETCH(int, rows);
    QFETCH(bool, measured);
    QFETCH(int, row);

    Fixture list(rows);
    QVERIFY(list.show());
    if (measured)
        list.view.measureRows();
    QCOMPARE(list.view.rowsMeasured(), measured);

    // The full height is worked out here independently of the view. For 50 measured rows it is 16
    // cycles of 120 plus 20 and 40, which is 1980; for a million uniform rows it is 30,000,000.
    int content = 0;
    if (measured) {
        for (int r = 0; r < rows; ++r)
            content += RecordingDelegate::heightOf(r);
        QCOMPARE(list.view.rowHeight(row), RecordingDelegate::heightOf(row));
    } else {
        content = rows * 30;
        QCOMPARE(list.view.rowHeight(row), 30);
    }
    const QScrollBar *bar = list.view.verticalScrollBar();
    // A scroll bar's maximum is the content less one viewport. This holds because both lists are
    // taller than the window.
    QCOMPARE(bar->maximum() + list.view.viewport()->height(), content);

    const QModelIndex index = list.model.index(row);
    list.view.scrollTo(index, QAbstractItemView::PositionAtCenter);
    const QRect rect = list.view.visualRect(index);
    // The first and last rows can't be centred, as scrolling stops at the ends, but they still
    // have to be wholly in view.
    QVERIFY(list.view.viewport()->rect().contains(rect));
    // visualRect counts from the viewport's top and rowTop from the content's top; the scroll
    // value is the difference.
    QCOMPARE(rect.top() + bar->value(), list.view.rowTop(row));
    QCOMPARE(rect.height(), list.view.rowHeight(row));
    QCOMPARE(list.view.indexAt(rect.topLeft()), index);
    QCOMPARE(list.view.indexAt(rect.bottomRight()), index);
    // Asks for the row's last pixel, one short of the next row's top, where an error of one at the
    // boundary would show.
    QCOMPARE(list.view.rowAt(list.view.rowTop(row) + rect.height() - 1), row);
    // Below the last row there is none.
    QCOMPARE(list.view.rowAt(content), -1);
}

// A million rows paint as few as fit in the window, and the last ones are
// reachable.
void TestSectionListView::paintsOnlyTheRowsInView()
{
    Fixture list(million);
    QVERIFY(list.show());
    // The division gives the whole rows, and the 2 allows for one cut off at the top and one at
    // the bottom: 400 / 30 + 2 = 15.
    const int fits = list.view.viewport()->height() / 30 + 2;

    // Showing the window has already painted rows. After clearing, repaint() paints at once, so
    // the record holds this one pass only.
    list.delegate.painted.clear();
    list.view.viewport()->repaint();
    QVERIFY(!list.delegate.painted.empty());
    QVERIFY(int(list.delegate.painted.size()) <= fits);
    QCOMPARE(*list.delegate.painted.begin(), 0);

    list.view.scrollToBottom();
    list.delegate.painted.clear();
    list.view.viewport()->repaint();
    QVERIFY(int(list.delegate.painted.size()) <= fits);
    QCOMPARE(*list.delegate.painted.rbegin(), million - 1);
}

void TestSectionListView::keysMoveTheCurrentRowIntoView_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to"); // -1: a viewport's rows away

    QTest::newRow("Down") << 10 << int(Qt::Key_Down) << 11;
    QTest::newRow("Up") << 10 << int(Qt::Key_Up) << 9;
    QTest::newRow("Up at the top stays") << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("Down at the end stays") << million - 1 << int(Qt::Key_Down) << million - 1;
    QTest::newRow("Home") << 400'000 << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << 0 << int(Qt::Key_End) << million - 1;
    // Starting at row 100 leaves more than a page in both directions, so neither end of the list
    // cuts the move short.
    QTest::newRow("Page Down, about a viewport on") << 100 << int(Qt::Key_PageDown) << -1;
    QTest::newRow("Page Up, about a viewport back") << 100 << int(Qt::Key_PageUp) << -1;
}

void TestSectionListView::keysMoveTheCurrentRowIntoView()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    Fixture list(million);
    QVERIFY(list.show());
    list.view.activateWindow();
    QApplication::setActiveWindow(&list.view);
    // A row is painted with the focus state only while the list has the focus, which the last
    // check depends on.
    QTRY_VERIFY(list.view.hasFocus());
    list.view.setCurrentIndex(list.model.index(from));
    QTest::keyClick(&list.view, Qt::Key(key));
    if (to == -1) {
        const int page = list.view.viewport()->height() / 30;
        // How far a page key goes may differ by one row: with 13 rows to a page, 12 to 14 pass.
        // The row actually reached then becomes the expected one, so the checks below serve both
        // kinds of key.
        to = list.view.currentIndex().row();
        QVERIFY2(std::abs(to - from) >= page - 1 && std::abs(to - from) <= page + 1, qPrintable(QString::number(to)));
    }
    QCOMPARE(list.view.currentIndex().row(), to);
    QVERIFY(list.view.viewport()->rect().contains(list.view.visualRect(list.view.currentIndex())));

    // The current row is drawn as such while the list has the focus.
    list.view.viewport()->repaint();
    QCOMPARE(list.delegate.focused, to);
}

// Measured heights belong to the rows they were measured for.
void TestSectionListView::measuredHeightsLastUntilTheRowsChange()
{
    Fixture list(30);
    QVERIFY(list.show());
    list.view.measureRows();
    // Row 1 is 20 * (1 + 1) = 40 high by its own measure.
    QCOMPARE(list.view.rowHeight(1), 40);

    list.model.append(5);
    QVERIFY(!list.view.rowsMeasured());
    QCOMPARE(list.view.rowHeight(1), 30);
    // The last of the appended rows, 30 + 5 - 1 = 34, has the uniform height like the rest.
    QCOMPARE(list.view.rowHeight(34), 30);

    list.view.measureRows();
    list.model.setRows(10);
    QVERIFY(!list.view.rowsMeasured());
    // Ten rows of 30 take 300, less than the window's height, so nothing is left to scroll.
    QTRY_COMPARE(list.view.verticalScrollBar()->maximum(), 0);

    list.view.measureRows();
    list.view.setUniformRowHeight(25);
    QVERIFY(!list.view.rowsMeasured());
    QCOMPARE(list.view.rowHeight(2), 25);
}

// Assistive technology sees a list whose children are its rows, each where it
// is drawn.
void TestSectionListView::publishedAsAListOfItsRows()
{
    Fixture list(1000);
    list.view.setAccessibleName(u"Orders"_s);
    QVERIFY(list.show());
    list.view.scrollTo(list.model.index(500), QAbstractItemView::PositionAtTop);

    // Qt owns the returned interface, so the test must not delete it.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list.view);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->text(QAccessible::Name), u"Orders"_s);
    // The children are the rows alone; the viewport and scroll bars, which are child widgets too,
    // aren't counted.
    QCOMPARE(iface->childCount(), 1000);
    QAccessibleInterface *row = iface->child(501);
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Name), u"row 501"_s);
    QRect drawn = list.view.visualRect(list.model.index(501));
    // Accessibility rectangles are in screen coordinates, so the viewport rectangle has to be
    // moved there before the two can be compared.
    drawn.moveTopLeft(list.view.viewport()->mapToGlobal(drawn.topLeft()));
    QCOMPARE(row->rect(), drawn);
    QVERIFY(!row->state().invisible);
    // A row scrolled out of view is still a child that can be asked for, but it is marked
    // invisible.
    QVERIFY(iface->child(0)->state().invisible);
}

QTEST_MAIN(TestSectionListView)
#include "tst_sectionlistview.moc"
