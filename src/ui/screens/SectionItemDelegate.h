#pragma once

#include <QStyledItemDelegate>

// Draws the rows of a section list with the feed-row painting every screen
// shares, at one uniform height, with a hairline between rows.
class SectionItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Space between the row's content and the list's edges.
    static constexpr int horizontalInset = 16;

    // The height of every row: a title line and a subtitle line, with room around them.
    static int rowHeight();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
