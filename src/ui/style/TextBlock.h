#pragma once

#include <QFont>
#include <QStringList>

class QPainter;
class QPointF;

// Text broken into lines for a width, with a line limit: the last kept line
// ends in an ellipsis when text was cut. Used wherever the screens paint
// wrapped text themselves, so labels and painted rows cut text alike.
struct TextBlock
{
    QStringList lines;
    qreal lineHeight = 0;
    qreal widest = 0; // the widest line
    bool cut = false;
    Qt::LayoutDirection direction = Qt::LeftToRight; // the text's own

    qreal height() const { return lineHeight * lines.size(); }

    // maxLines 0: no limit. An empty text is one empty line.
    static TextBlock layout(const QString &text, const QFont &font, qreal width, int maxLines = 0);

    // Paints the lines top-down from topLeft, in the painter's font and pen,
    // each from the side the text's own direction starts from.
    void paint(QPainter *painter, const QPointF &topLeft, qreal width) const;
};
