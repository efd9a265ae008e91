#pragma once

// What the suites of the section screen share: snapshots to serve, and the
// screen's list as the user sees it.

#include "model/AppSnapshot.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionListView.h"
#include "ui/screens/SectionView.h"

#include "StateFixture.h"

#include <QAbstractItemModel>
#include <QScrollBar>

#include <chrono>

namespace SectionListTesting {

using namespace Qt::StringLiterals;

// The state's snapshot may be large (a million entries) and slow to arrive.
inline constexpr auto snapshotTimeout = std::chrono::seconds(60);
inline constexpr auto appcastTimeout = std::chrono::seconds(5);

inline AppSnapshot snapshotWith(QList<FeedItem> items)
{
    return AppSnapshot{u"Owner"_s, u"Headline"_s, {}, std::move(items)};
}

// Orders "o0", "o1", … in that order.
inline QList<FeedItem> numberedOrders(int count)
{
    QList<FeedItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items << feedItem(u"o%1"_s.arg(i), u"Orders"_s);
    return items;
}

inline SectionListView *listOf(const SectionView &view)
{
    return view.findChild<SectionListView *>(u"sectionList"_s);
}

inline QWidget *placeholderOf(const SectionView &view)
{
    return view.findChild<QWidget *>(u"sectionPlaceholder"_s);
}

inline QStringList shownIds(const SectionView &view)
{
    const QAbstractItemModel *model = listOf(view)->model();
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(SectionListModel::idRole).toString();
    return ids;
}

// Scrolls `row` to the top of the list; where the scroll bar then stands.
inline int scrollToRow(SectionListView *list, int row)
{
    list->scrollTo(list->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    return list->verticalScrollBar()->value();
}

} // namespace SectionListTesting
