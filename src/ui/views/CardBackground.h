#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The rounded, tinted background behind cards and banners, painted over the
// whole widget with continuous corners.
void paintCardBackground(QWidget *widget, qreal radius, const QColor &colour);
