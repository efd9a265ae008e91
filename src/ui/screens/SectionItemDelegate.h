#pragma once

#include <QStyledItemDelegate>

// Draws the rows of a section list with the feed-row painting every screen
// shares, with a hairline between rows. Its size hint is a row's natural
// height, for lists short enough to measure; long lists use rowHeight().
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
