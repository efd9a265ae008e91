/*
 * Paints accent focus rings, prominent push buttons and an accent-tinted palette on top of a base
 * style, which draws the rest. Prominent buttons, focused tool buttons and widgets that paint
 * themselves all end in one ring routine, drawPrimitive(), which picks accent or white from the
 * option's backgroundColor, so callers fill that in first. Dark mode travels from setDark()
 * through the application's palette into polish(), which reads m_dark.
 */
#include "ui/style/AppStyle.h"

#include "ui/style/Style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// A ring on the accent itself (the chosen row of a list) is white, a little
// further inside, so that it stays apart from the fill.
bool onAccent(const QColor &background)
{
    const QColor accent = Style::accent();
    // Each channel may differ by at most 23, so near shades of the accent count too. An invalid or
    // fully transparent background never does.
    return background.isValid() && background.alpha() > 0 && std::abs(background.red() - accent.red()) < 24
        && std::abs(background.green() - accent.green()) < 24 && std::abs(background.blue() - accent.blue()) < 24;
}

bool isProminent(const QWidget *widget)
{
    return widget && widget->property(AppStyle::prominentProperty).toBool();
}

} // namespace

AppStyle::AppStyle(const QString &baseStyle)
    : QProxyStyle(baseStyle)
{
}

AppStyle *AppStyle::install()
{
    if (auto *style = qobject_cast<AppStyle *>(QApplication::style()))
        return style;
    // A style of its own underneath: the application deletes the one it had.
    auto *style = new AppStyle(QApplication::style()->name());
    QApplication::setStyle(style);
    return style;
}

void AppStyle::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    // Stored before the palette is set, because setting it leads back into polish(QPalette &),
    // which reads this flag.
    m_dark = dark;
    // A palette with no role of its own is the desktop's, polished again by
    // this style; one that shares the application's (a default QPalette) would
    // be taken for no change at all.
    QPalette unset(Qt::black);
    unset.setResolveMask(0);
    QApplication::setPalette(unset);
}

void AppStyle::polish(QPalette &palette)
{
    QProxyStyle::polish(palette);
    if (m_dark)
        palette = Style::darkPalette();
    // Comes last, since the dark palette replaces the whole palette and would wipe out an accent
    // applied earlier.
    Style::applyAccent(palette);
}

void AppStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Makes Qt repaint the button as the pointer enters and leaves, which the lighter fill in
    // drawControl() relies on. The property is read when the widget is polished, so set it before
    // then.
    if (isProminent(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button || !isProminent(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QColor accent = Style::accent();
    QColor fill = accent;
    // Pressed is tested first: a pressed button is usually under the pointer as well and must
    // darken, not lighten.
    if (button->state & State_Sunken)
        fill = accent.darker(115);
    else if (button->state & State_MouseOver)
        fill = accent.lighter(110);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(button->rect), defaultFocusRadius, defaultFocusRadius);
    painter->restore();

    QStyleOptionButton label(*button);
    label.palette.setColor(QPalette::ButtonText, Qt::white);
    label.rect = subElementRect(SE_PushButtonContents, button, widget);
    // The label is a different element from CE_PushButton, so this call passes on to the base
    // style instead of recursing.
    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
    if (button->state & State_HasFocus) {
        QStyleOptionFocusRect ring;
        ring.QStyleOption::operator=(*button);
        // Naming the accent as background is what turns the ring white in drawPrimitive().
        ring.backgroundColor = accent;
        proxy()->drawPrimitive(PE_FrameFocusRect, &ring, painter, widget);
    }
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
    const QVariant asked = widget ? widget->property(focusRadiusProperty) : QVariant();
    const qreal radius = asked.isValid() ? asked.toReal() : defaultFocusRadius;
    const bool white = focus && onAccent(focus->backgroundColor);
    // The 2 px pen is centred on its path: inset 1 covers the outer 0 to 2 px, inset 3 covers 2 to
    // 4 px and leaves a rim of fill outside.
    const qreal inset = white ? 3 : 1;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(white ? QColor(Qt::white) : Style::accent(), 2));
    painter->setBrush(Qt::NoBrush);
    // The corner shrinks with the inset to stay parallel to the edge: radius 6 stays 6 at inset 1
    // and becomes 4 at inset 3. A radius below 2 would go negative there, hence the floor of 0.
    const qreal r = std::max<qreal>(0, radius - (inset - 1));
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), r, r);
    painter->restore();
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    if (control != CC_ToolButton || !button || !(button->state & State_HasFocus)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A tool button's ring follows its edge, as every other one does, rather
    // than a square a few pixels inside it.
    QStyleOptionToolButton unfocused(*button);
    // Cleared on the copy only, so that the base style draws no focus mark of its own; the ring
    // below takes its state from `button`.
    unfocused.state &= ~State_HasFocus;
    QProxyStyle::drawComplexControl(control, &unfocused, painter, widget);
    QStyleOptionFocusRect ring;
    ring.QStyleOption::operator=(*button);
    ring.backgroundColor = button->palette.color(QPalette::Window);
    proxy()->drawPrimitive(PE_FrameFocusRect, &ring, painter, widget);
}

void AppStyle::drawFocusFrame(QPainter *painter, const QWidget *widget, const QRect &rect, const QColor &background)
{
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    // Set after initFrom(), which fills in the widget's own rect and state.
    option.rect = rect;
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option.backgroundColor = background.isValid() ? background : widget->palette().color(QPalette::Window);
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, widget);
}

void AppStyle::drawFocusFrame(QWidget *widget)
{
    // Call this from the widget's paint event, with no other painter active on it.
    QPainter painter(widget);
    drawFocusFrame(&painter, widget, widget->rect());
}
