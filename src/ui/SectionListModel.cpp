/*
 * Presents chosen entries of a feed as flat rows: m_positions[row] is the index in m_feed of the
 * entry compared for that row. setRows() replaces both lists together and resets the model only
 * when sameRows() finds a difference, while replaced feeds go through release().
 */
#include "ui/SectionListModel.h"

#include <QThreadPool>

using namespace Qt::StringLiterals;

SectionListModel::SectionListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SectionListModel::~SectionListModel()
{
    release(std::move(m_feed));
}

bool SectionListModel::sameRows(const QList<FeedItem> &feed, const QList<qsizetype> &positions) const
{
    if (positions.size() != m_positions.size())
        return false;
    // With shared storage equal positions mean equal rows, so no entry is compared. Otherwise
    // entries decide: positions {2, 4} in a new feed match {1, 3} in the old one if those entries
    // are equal.
    if (feed.isSharedWith(m_feed))
        return positions == m_positions;
    for (qsizetype row = 0; row < positions.size(); ++row) {
        if (feed.at(positions[row]) != m_feed.at(m_positions[row]))
            return false;
    }
    return true;
}

void SectionListModel::setRows(QList<FeedItem> feed, QList<qsizetype> positions)
{
    if (sameRows(feed, positions)) {
        // Same rows: keep the newest feed so the old one can go.
        release(std::exchange(m_feed, std::move(feed)));
        // Equal rows can sit at other indexes in the new feed, so the positions must change along
        // with it.
        m_positions = std::move(positions);
        return;
    }
    beginResetModel();
    QList<FeedItem> old = std::exchange(m_feed, std::move(feed));
    m_positions = std::move(positions);
    endResetModel();
    release(std::move(old));
}

void SectionListModel::release(QList<FeedItem> &&items)
{
    constexpr qsizetype largeList = 10'000;
    // On this early return nothing is moved out; the list goes when its owner drops it. 9,999
    // entries stay on the calling thread, 10,000 unshared ones go to the pool.
    if (items.size() < largeList || !items.isDetached())
        return;
    // The lambda must be mutable to clear its captured list, which frees the entries inside the
    // pool task.
    QThreadPool::globalInstance()->start([doomed = std::move(items)]() mutable { doomed = {}; });
}

int SectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_positions.size());
}

QVariant SectionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FeedItem &entry = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case Qt::AccessibleTextRole:
        return entry.subtitle.isEmpty() ? entry.title : entry.title + u", "_s + entry.subtitle;
    case idRole:
        return entry.id;
    default:
        return {};
    }
}

Qt::ItemFlags SectionListModel::flags(const QModelIndex &index) const
{
    // Rows are shown, never chosen: enabled, but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QHash<int, QByteArray> SectionListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(idRole, "id");
    return names;
}
