/*
 * Paints the filled shape behind a card and the accent outline that marks focus. The functions
 * taking a widget open their own painter on it, so they belong in its paint event, after any other
 * painter on it has ended.
 */
#include "ui/views/CardBackground.h"

#include "ui/style/Style.h"

#include <QPainter>
#include <QWidget>

void paintCardBackground(QWidget *widget, qreal radius, const QColor &colour)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(Style::continuousRect(QRectF(widget->rect()), radius));
}

void paintFocusRing(QWidget *widget, qreal radius)
{
    QPainter painter(widget);
    paintFocusRing(&painter, QRectF(widget->rect()), radius);
}

void paintFocusRing(QPainter *painter, const QRectF &rect, qreal radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Style::accent(), 2));
    painter->setBrush(Qt::NoBrush);
    // The 2 pixel pen straddles the path, so an inset of 1 puts the stroke's outer edge exactly on
    // the rectangle's.
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter->restore();
}
