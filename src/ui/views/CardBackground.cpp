/*
 * Fills one continuous-cornered path through a painter opened on the widget itself, so callers
 * must be inside its paintEvent.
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
