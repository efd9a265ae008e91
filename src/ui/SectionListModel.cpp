#include "ui/SectionListModel.h"

#include <QThreadPool>

using namespace Qt::StringLiterals;

SectionListModel::SectionListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SectionListModel::~SectionListModel()
{
    release(std::move(m_items));
}

void SectionListModel::setItems(QList<FeedItem> items)
{
    if (items.isSharedWith(m_items) || items == m_items)
        return;
    beginResetModel();
    QList<FeedItem> old = std::exchange(m_items, std::move(items));
    endResetModel();
    release(std::move(old));
}

void SectionListModel::release(QList<FeedItem> &&items)
{
    constexpr qsizetype largeList = 10'000;
    if (items.size() < largeList || !items.isDetached())
        return;
    QThreadPool::globalInstance()->start([doomed = std::move(items)]() mutable { doomed = {}; });
}

int SectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SectionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FeedItem &entry = m_items.at(index.row());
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
