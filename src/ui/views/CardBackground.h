#pragma once

#include <QColor>

class QWidget;

// The rounded, tinted background behind cards and banners, painted over the
// whole widget with continuous corners.
void paintCardBackground(QWidget *widget, qreal radius, const QColor &colour);

// The accent ring a focused card or row shows, inside its edge.
void paintFocusRing(QWidget *widget, qreal radius);

// The height a widget's layout needs at a width, or -1 without a layout.
int layoutHeightForWidth(const QWidget *widget, int width);
