/*
 * Flows items into rows of equally wide columns, with the column count following from the width at
 * hand. The same row arithmetic serves measuring and placing, so the height reported for a width
 * is the height the items then take up in it. The layout owns its items and deletes those still in
 * it when it is destroyed.
 */
#include "ui/views/MetricGridLayout.h"

#include <QWidget>

#include <algorithm>

int AdaptiveColumns::count(int width) const
{
    // A spacing is added to the width because n columns have only n - 1 gaps: at minimum 150 and
    // spacing 12, a width of 474 gives 486 / 162 = 3 columns, while 473 gives 2. The inner max
    // keeps the divisor above zero.
    return std::max(1, (width + spacing) / std::max(1, minimum + spacing));
}

int AdaptiveColumns::columnWidth(int width) const
{
    const int n = count(width);
    // The division rounds down, so a few pixels can stay free on the right: 500 wide in three
    // columns gives 476 / 3 = 158 each and leaves 2.
    return std::max(0, (width - spacing * (n - 1)) / n);
}

MetricGridLayout::MetricGridLayout(AdaptiveColumns columns, int rowSpacing, QWidget *parent)
    : QLayout(parent)
    , m_columns(columns)
    , m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

MetricGridLayout::~MetricGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void MetricGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *MetricGridLayout::itemAt(int index) const
{
    // Null past either end, which is how Qt's walk over a layout knows to stop.
    return m_items.value(index);
}

QLayoutItem *MetricGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int MetricGridLayout::count() const
{
    return int(m_items.size());
}

Qt::Orientations MetricGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool MetricGridLayout::hasHeightForWidth() const
{
    return true;
}

int MetricGridLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize MetricGridLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = m_columns.minimum + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

QSize MetricGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(m_columns.minimum + m.left() + m.right(), 0);
}

void MetricGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int MetricGridLayout::arrange(const QRect &rect, bool apply) const
{
    const int columns = m_columns.count(rect.width());
    const int cellWidth = m_columns.columnWidth(rect.width());
    int y = rect.top();
    for (qsizetype first = 0; first < m_items.size(); first += columns) {
        const qsizetype end = std::min<qsizetype>(first + columns, m_items.size());
        int rowHeight = 0;
        for (qsizetype i = first; i < end; ++i) {
            const QLayoutItem *item = m_items[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (qsizetype i = first; i < end; ++i) {
                const int x = rect.left() + int(i - first) * (cellWidth + m_columns.spacing);
                m_items[i]->setGeometry(QRect(x, y, cellWidth, rowHeight));
            }
        }
        y += rowHeight + m_rowSpacing;
    }
    // Each row added a gap below itself; the last one has no row to separate.
    if (!m_items.isEmpty())
        y -= m_rowSpacing;
    return y - rect.top();
}
