#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The rounded, tinted background behind cards and banners, painted over the
// whole widget with continuous corners.
void paintCardBackground(QWidget *widget, qreal radius, const QColor &colour);

// The accent ring a focused card or row shows, inside its edge; and the same
// inside a rectangle, for the current row of a list.
void paintFocusRing(QWidget *widget, qreal radius);
void paintFocusRing(QPainter *painter, const QRectF &rect, qreal radius);
