/*
 * Lays out, paints, hit-tests and scrolls a one-column list from row numbers and heights alone.
 * Positions come either from multiplying by the uniform height or, after measureRows, from the
 * running sums in m_tops; measured() chooses between the two for rowTop, rowHeight, rowAt and
 * contentHeight, and painting, selection and cursor movement are built on those. Content
 * coordinates become viewport coordinates by subtracting verticalOffset, the scroll bar's value. A
 * change of height has to be followed by updateGeometries, or the scroll range no longer fits the
 * content.
 */
#include "ui/screens/SectionListView.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

SectionListView::SectionListView(QWidget *parent)
    : QListView(parent)
{
    // Per-pixel scrolling makes the scroll bar's value a pixel offset, which verticalOffset and
    // scrollTo take it to be.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SectionListView::setUniformRowHeight(int height)
{
    // rowAt divides by this height, so it must not be zero.
    height = std::max(1, height);
    // An unchanged height still goes on when rows are measured, as this call is also the way back
    // from measured to uniform rows.
    if (height == m_uniformHeight && m_tops.isEmpty())
        return;
    m_uniformHeight = height;
    m_tops.clear();
    updateGeometries();
    viewport()->update();
}

void SectionListView::measureRows()
{
    const int rows = rowCount();
    QList<int> tops;
    tops.reserve(rows + 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Summed in 64 bits and capped at half of int's range, so that adding a viewport height or a
    // scroll offset to a top later cannot overflow.
    qint64 top = 0;
    for (int row = 0; row < rows; ++row) {
        tops.append(int(top));
        const QModelIndex index = indexOfRow(row);
        // The delegate can take the width to wrap at from this rectangle; the height is only a
        // starting value.
        option.rect = QRect(0, 0, viewport()->width(), m_uniformHeight);
        // At least one pixel per row keeps the tops rising, which the binary search in rowAt needs
        // to tell rows apart.
        const int height = std::max(1, itemDelegateForIndex(index)->sizeHint(option, index).height());
        top = std::min<qint64>(top + height, std::numeric_limits<int>::max() / 2);
    }
    // The extra entry lets rowHeight subtract neighbours for the last row too: heights 20 and 30
    // give the tops 0, 20, 50.
    tops.append(int(top));
    m_tops = std::move(tops);
    updateGeometries();
    viewport()->update();
}

int SectionListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex SectionListView::indexOfRow(int row) const
{
    return model() ? model()->index(row, modelColumn(), rootIndex()) : QModelIndex();
}

bool SectionListView::measured() const
{
    // The size check turns down tops kept from another row count, so lookups fall back to the
    // uniform height instead of reading past the end. An empty list that was measured holds the
    // single entry 0 and counts as measured.
    return !m_tops.isEmpty() && m_tops.size() == qsizetype(rowCount()) + 1;
}

int SectionListView::contentHeight() const
{
    if (measured())
        return m_tops.constLast();
    // 100 million rows of 40 pixels make 4,000,000,000, more than an int holds, hence the 64-bit
    // product and the cap.
    const qint64 height = qint64(rowCount()) * m_uniformHeight;
    return int(std::min<qint64>(height, std::numeric_limits<int>::max() / 2));
}

int SectionListView::rowHeight(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    if (measured())
        return m_tops.at(row + 1) - m_tops.at(row);
    return m_uniformHeight;
}

int SectionListView::rowTop(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    if (measured())
        return m_tops.at(row);
    return int(std::min<qint64>(qint64(row) * m_uniformHeight, std::numeric_limits<int>::max() / 2));
}

int SectionListView::rowAt(int y) const
{
    // Past this check y lies below the last entry of m_tops, so the search always ends on a real
    // row.
    if (y < 0 || y >= contentHeight())
        return -1;
    // Finds the first top greater than y and steps back one. With the tops 0, 20, 50, y = 19 stops
    // at index 1 and gives row 0, while y = 20 stops at index 2 and gives row 1.
    if (measured())
        return int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), y) - m_tops.cbegin()) - 1;
    return y / m_uniformHeight;
}

// Neither the scroll range nor the viewport is refreshed here, unlike in setUniformRowHeight.
// Until rows are measured again, positions follow the uniform height.
void SectionListView::forgetMeasuredRows()
{
    m_tops.clear();
}

void SectionListView::setCurrentRowQuietly(int row)
{
    if (!selectionModel())
        return;
    // The selection model calls currentChanged while setCurrentIndex is still running, so the flag
    // need only be set around that call. NoUpdate leaves the selection as it was.
    m_quiet = true;
    selectionModel()->setCurrentIndex(indexOfRow(row), QItemSelectionModel::NoUpdate);
    m_quiet = false;
}

QRect SectionListView::visualRect(const QModelIndex &index) const
{
    // An index of another model, parent or column has no place here; the empty rectangle is what
    // makes scrollTo ignore it.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()
        || index.column() != modelColumn())
        return {};
    const int top = rowTop(index.row());
    if (top < 0)
        return {};
    return QRect(0, top - verticalOffset(), viewport()->width(), rowHeight(index.row()));
}

QModelIndex SectionListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAt(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : indexOfRow(row);
}

void SectionListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    // Back to content coordinates, the ones the scroll bar counts in.
    const int top = rect.top() + verticalOffset();
    const int height = viewport()->height();
    int value = verticalScrollBar()->value();
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + rect.height() - height;
        break;
    case PositionAtCenter:
        value = top + rect.height() / 2 - height / 2;
        break;
    case EnsureVisible:
        // A row wholly in view leaves the value alone. With a viewport of 300 at value 100, a row
        // at 500 of height 40 ends at 540, past 400, so the value becomes 240. The min shows a row
        // taller than the viewport from its top.
        if (top < value)
            value = top;
        else if (top + rect.height() > value + height)
            value = std::min(top, top + rect.height() - height);
        break;
    }
    verticalScrollBar()->setValue(value);
}

// Nothing to lay out: positions follow from the row count and the heights.
void SectionListView::doItemsLayout()
{
    // The base class updates the geometries and repaints, which is all that is needed;
    // SectionPlace::restore relies on this to bring the scroll range up to date.
    QAbstractItemView::doItemsLayout();
}

void SectionListView::reset()
{
    forgetMeasuredRows();
    QListView::reset();
}

void SectionListView::keyboardSearch(const QString &search)
{
    if (!search.isEmpty())
        Q_EMIT typedToFind(search);
}

void SectionListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent == rootIndex())
        forgetMeasuredRows();
    QListView::rowsInserted(parent, start, end);
}

void SectionListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Dropped while the model still counts the old rows, so the base class already works with
    // uniform positions.
    if (parent == rootIndex())
        forgetMeasuredRows();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void SectionListView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    // Moves the pixels already painted, so only the uncovered strip needs a paint event.
    viewport()->scroll(0, dy);
}

// A new size changes only the scroll range; there are no positions to redo.
void SectionListView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
}

void SectionListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Each row starts again from this state, so one row's selected or focus flag does not carry
    // over to the next.
    const QStyle::State base = option.state;
    const QRect area = event->rect();
    const int offset = verticalOffset();
    const int rows = rowCount();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() && current.isValid();
    const QItemSelectionModel *selection = selectionModel();
    for (int row = std::max(0, rowAt(area.top() + offset)); row >= 0 && row < rows; ++row) {
        const int top = rowTop(row) - offset;
        // Tops never fall from row to row, so nothing after this one can touch the area.
        if (top > area.bottom())
            break;
        const QModelIndex index = indexOfRow(row);
        option.rect = QRect(0, top, viewport()->width(), rowHeight(row));
        option.state = base;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

int SectionListView::horizontalOffset() const
{
    return 0;
}

int SectionListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QModelIndex SectionListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return indexOfRow(0);
    const int row = current.row();
    // A page is the rows the viewport holds below (or above) the current one.
    const auto pageFrom = [this, row](int direction) {
        // Measured from the middle of the current row. Row 10 of height 20 has its middle at 210,
        // so a page down in a viewport of 200 looks at 410 and lands on row 20. The clamp below
        // makes a page past either end stop at the first or last row.
        const int top = rowTop(row) + rowHeight(row) / 2 + direction * viewport()->height();
        const int target = rowAt(std::clamp(top, 0, std::max(0, contentHeight() - 1)));
        return target < 0 ? row : target;
    };
    int target = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        target = pageFrom(-1);
        break;
    case MovePageDown:
        target = pageFrom(1);
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Up from the first row and down from the last stay where they are.
    return indexOfRow(std::clamp(target, 0, rows - 1));
}

void SectionListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized();
    const int offset = verticalOffset();
    const int first = rowAt(std::max(0, area.top() + offset));
    if (first < 0 || area.left() >= viewport()->width() || area.right() < 0) {
        // The command is still carried out with nothing selected, so one that clears the old
        // selection does so.
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    // A rectangle reaching below the last row selects up to that row.
    int last = rowAt(area.bottom() + offset);
    if (last < 0)
        last = rowCount() - 1;
    selectionModel()->select(QItemSelection(indexOfRow(first), indexOfRow(last)), command);
}

QRegion SectionListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect view = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn())
            continue;
        // Only the part in view: a selection of a million rows is one rectangle.
        const QRect top = visualRect(indexOfRow(range.top()));
        const QRect bottom = visualRect(indexOfRow(range.bottom()));
        region += QRect(top.topLeft(), bottom.bottomRight()).intersected(view);
    }
    return region;
}

void SectionListView::updateGeometries()
{
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(std::max(1, m_uniformHeight / 3));
    bar->setPageStep(height);
    // The greatest value puts the content's end at the viewport's bottom: content of 1000 in a
    // viewport of 300 scrolls from 0 to 700. Content that fits gives the range 0 to 0.
    bar->setRange(0, std::max(0, contentHeight() - height));
    horizontalScrollBar()->setRange(0, 0);
    // QListView's version is passed over, as it would set the scroll bars from its own item
    // layout.
    QAbstractItemView::updateGeometries();
}

// Assistive technology hears about selected and current rows by their row,
// which is their place in the list.
void SectionListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        // The first row of each, as a range of a million rows is one range.
        const auto tell = [this](const QItemSelection &rows, QAccessible::Event type) {
            if (rows.isEmpty() || rows.constFirst().parent() != rootIndex())
                return;
            QAccessibleEvent event(this, type);
            event.setChild(rows.constFirst().top());
            QAccessible::updateAccessibility(&event);
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
#endif
    // Goes past QListView, whose version sends accessibility events of its own; currentChanged
    // does the same.
    QAbstractItemView::selectionChanged(selected, deselected);
}

void SectionListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid() && !m_quiet) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
}

QSize SectionListView::viewportSizeHint() const
{
    return QAbstractItemView::viewportSizeHint();
}
