#pragma once

#include <QColor>

class QWidget;

// The rounded, tinted background behind cards and banners, painted over the
// whole widget with continuous corners.
void paintCardBackground(QWidget *widget, qreal radius, const QColor &colour);

// The accent ring a focused card or row shows, inside its edge.
void paintFocusRing(QWidget *widget, qreal radius);
