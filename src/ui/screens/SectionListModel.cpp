/*
 * Presents chosen entries of a shared feed as a flat, read-only list. A row number is looked up in
 * the positions, and the position found there in the feed, so the two must always belong together;
 * setRows() replaces both. Marks for new entries are not stored but asked of a separate object
 * each time a row is read.
 */
#include "ui/screens/SectionListModel.h"

#include "state/NewEntries.h"

#include "ui/style/ShownText.h"
#include "ui/views/FeedRow.h"

using namespace Qt::StringLiterals;

SectionListModel::SectionListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SectionListModel::~SectionListModel()
{
    releaseInBackground(std::move(m_feed));
}

void SectionListModel::setRows(Feed feed, QList<qsizetype> positions)
{
    if (feed.isSharedWith(m_feed) && positions == m_positions)
        return;
    // The old feed is held until the views have been told, then handed to releaseInBackground().
    Feed old = std::exchange(m_feed, std::move(feed));
    // Going from 40 rows to 40 others emits dataChanged for rows 0 to 39; going from 40 to 41
    // resets the model.
    if (positions.size() == m_positions.size()) {
        // As many rows as before: the rows change in place, so the view keeps
        // its scroll position and repaints only what it shows.
        m_positions = std::move(positions);
        if (!m_positions.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_positions.size()) - 1));
    } else {
        beginResetModel();
        m_positions = std::move(positions);
        endResetModel();
    }
    releaseInBackground(std::move(old));
}

void SectionListModel::setNewEntries(const NewEntries *entries, AppSection section)
{
    // Borrowed, not owned: it must outlive its use here, or be replaced by null, which turns the
    // marks off.
    m_newEntries = entries;
    m_section = section;
    marksChanged();
}

bool SectionListModel::isNew(int row) const
{
    // With nothing new in the section, the answer comes without reading the entry's id.
    if (!m_newEntries || !m_section || m_newEntries->count(*m_section) == 0)
        return false;
    return m_newEntries->isNew(*m_section, *m_feed.text(m_positions.at(row), Feed::Field::id));
}

void SectionListModel::marksChanged()
{
    // An empty list has no valid first or last index to report.
    if (!m_positions.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_positions.size()) - 1), {Qt::AccessibleTextRole});
}

int SectionListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_positions.size());
}

QVariant SectionListModel::data(const QModelIndex &index, int role) const
{
    // Past this check the row is within the positions, which item() relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FeedItem entry = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(entry.title);
    case Qt::AccessibleTextRole:
        return FeedRow::spokenText(entry, isNew(index.row()));
    case idRole:
        return entry.id;
    default:
        return {};
    }
}

QVariant SectionListModel::headerData(int, Qt::Orientation, int) const
{
    // The headers are hidden: no row numbers for assistive technology either.
    return {};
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
