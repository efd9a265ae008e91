#pragma once

#include <QLayout>
#include <QWidget>

// The height a widget's layout needs at a width, or -1 without a layout: the
// height for width of views whose content is one layout.
inline int layoutHeightForWidth(const QWidget *widget, int width)
{
    return widget->layout() ? widget->layout()->totalHeightForWidth(width) : -1;
}
