/*
 * Paints a named icon centred in the widget, as a square as high as a line of the style's font.
 */
#include "ui/style/SymbolView.h"

#include "ui/style/Icons.h"

#include <QPainter>

SymbolView::SymbolView(const QString &systemName, TextStyle style, Foreground level, QWidget *parent)
    : QWidget(parent)
    , m_name(systemName)
    , m_style(style)
    , m_level(level)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const
{
    const int side = QFontMetrics(Style::font(m_style)).height();
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A widget smaller than the hint shrinks the icon; in a larger one, 30 wide for a 20 pixel
    // icon, it starts at 5.
    const QSize side = sizeHint().boundedTo(size());
    const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
    painter.drawPixmap(target, Icons::pixmap(m_name, side, Style::foreground(m_level, palette()), devicePixelRatioF()));
}
