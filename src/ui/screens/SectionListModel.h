#pragma once

#include "model/AppSnapshot.h"

#include <QAbstractListModel>

#include <optional>

class NewEntries;

// The entries one section screen lists, one row each, in the order given.
// Holds the snapshot's own feed (shared, never copied entry by entry) and the positions of the section's entries in it,
// so a million rows cost one list of numbers and no per-row objects.
class SectionListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole };

    explicit SectionListModel(QObject *parent = nullptr);
    ~SectionListModel() override;

    // Replaces the rows: the entries of `feed` at `positions`. When the number
    // of rows stays the same they change in place, so a refresh keeps the
    // view's scroll position.
    void setRows(Feed feed, QList<qsizetype> positions);
    FeedItem item(int row) const { return m_feed.at(m_positions.at(row)); }
    const Feed &feed() const { return m_feed; }
    // Where the rows' entries are in feed(), row by row.
    const QList<qsizetype> &positions() const { return m_positions; }

    // Which rows are new since the user last looked: asked of `entries` for
    // `section`; none without. Every row is drawn and read again when the
    // marks change (marksChanged).
    void setNewEntries(const NewEntries *entries, AppSection section);
    bool isNew(int row) const;
    void marksChanged();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Feed m_feed;
    QList<qsizetype> m_positions;
    const NewEntries *m_newEntries = nullptr;
    std::optional<AppSection> m_section;
};
