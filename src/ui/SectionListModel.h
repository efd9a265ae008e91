#pragma once

#include "model/AppSnapshot.h"

#include <QAbstractListModel>

// The entries one section screen lists, one row each, in the order given.
// Holds the list it was handed (implicitly shared, never copied entry by
// entry), so a million rows cost one list and no per-row objects.
class SectionListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole };

    explicit SectionListModel(QObject *parent = nullptr);
    ~SectionListModel() override;

    // Replaces the rows. An equal list leaves the model untouched, so a redraw
    // that brings the same entries keeps the view's scroll position.
    void setItems(QList<FeedItem> items);
    const QList<FeedItem> &items() const { return m_items; }
    const FeedItem &item(int row) const { return m_items.at(row); }

    // Drops a list; a large one that nobody else holds is freed on the thread
    // pool, so the user interface doesn't stall on a million entries.
    static void release(QList<FeedItem> &&items);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<FeedItem> m_items;
};
