/*
 * Turns named text styles and emphasis levels into fonts, colours, palettes and rounded outlines.
 * The font overloads end in the four-argument one, which takes the size factor from the style
 * table and the weight from its caller. Dimmed text colours are the palette's window text at lower
 * alpha, so they follow light and dark palettes alike. The accent reaches a palette through
 * applyAccent, which darkPalette calls after setting its own colours.
 */
#include "ui/style/Style.h"

#include "ui/style/Accent.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

struct StyleSpec
{
    qreal scale; // relative to the body text, which is the application font
    QFont::Weight weight;
};

StyleSpec styleOf(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return {2.0, QFont::Normal};
    case TextStyle::title2:
        return {1.4, QFont::Normal};
    case TextStyle::title3:
        return {1.2, QFont::Normal};
    case TextStyle::headline:
        return {1.0, QFont::DemiBold};
    case TextStyle::subheadline:
        return {0.93, QFont::Normal};
    case TextStyle::body:
        return {1.0, QFont::Normal};
    case TextStyle::caption:
        return {0.86, QFont::Normal};
    case TextStyle::caption2:
        return {0.8, QFont::Normal};
    }
    // Reached only by a value outside the enumerators, which then looks like body text.
    return {1.0, QFont::Normal};
}

// Small styles never shrink below this many points, so captions stay legible
// with a small application font.
constexpr qreal smallestPointSize = 7.5;

} // namespace

QFont Style::font(TextStyle style)
{
    // The application font is read on each call, so a later change of it shows only in fonts made
    // afterwards.
    return font(style, styleOf(style).weight, QApplication::font());
}

QFont Style::font(TextStyle style, QFont::Weight weight)
{
    return font(style, weight, QApplication::font());
}

// The weight comes from the style, not from `base`: a bold base gives a normal-weight body font.
QFont Style::font(TextStyle style, const QFont &base)
{
    return font(style, styleOf(style).weight, base);
}

QFont Style::font(TextStyle style, QFont::Weight weight, const QFont &base)
{
    QFont f = base;
    const qreal scale = styleOf(style).scale;
    // A font sized in pixels reports a point size of -1, so the unit `base` was set in decides
    // which branch scales it.
    if (base.pointSizeF() > 0) {
        const qreal size = base.pointSizeF() * scale;
        // The floor applies to shrinking styles only and never lifts text above its base. At 0.8,
        // a 13 pt base gives 10.4, 9 pt gives 7.5 instead of 7.2, and 7 pt stays 7.
        f.setPointSizeF(scale < 1 ? std::max(size, std::min(base.pointSizeF(), smallestPointSize)) : size);
    } else if (base.pixelSize() > 0) {
        f.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * scale))));
    }
    f.setWeight(weight);
    return f;
}

QColor Style::primary(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

// Alpha instead of a mixed colour lets the text blend with whatever lies behind it.
QColor Style::secondary(const QPalette &palette)
{
    return withOpacity(primary(palette), 0.62);
}

QColor Style::tertiary(const QPalette &palette)
{
    return withOpacity(primary(palette), 0.38);
}

QColor Style::quaternary(const QPalette &palette)
{
    return withOpacity(primary(palette), 0.2);
}

QColor Style::foreground(Foreground level, const QPalette &palette)
{
    switch (level) {
    case Foreground::primary:
        return primary(palette);
    case Foreground::secondary:
        return secondary(palette);
    case Foreground::tertiary:
        return tertiary(palette);
    case Foreground::quaternary:
        return quaternary(palette);
    case Foreground::accent:
        return accent();
    }
    return primary(palette);
}

QColor Style::accent()
{
    return Theme::accent();
}

QColor Theme::accent()
{
    static const QColor colour = QColor::fromRgb(244, 81, 30);
    return colour;
}

QColor Style::withOpacity(QColor colour, qreal opacity)
{
    // Multiplies the alpha already there: a colour at 0.5 given opacity 0.5 ends at 0.25.
    colour.setAlphaF(float(colour.alphaF() * std::clamp<qreal>(opacity, 0, 1)));
    return colour;
}

QColor Style::yellow()
{
    return QColor::fromRgb(255, 204, 0);
}

void Style::applyAccent(QPalette &palette)
{
    const QColor tint = accent();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, tint);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, tint);
        palette.setColor(group, QPalette::LinkVisited, tint.darker(115));
    }
    // Disabled selections keep the hue at half strength; this group's other roles stay as the
    // caller set them.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(tint, 0.5));
}

QPalette Style::darkPalette()
{
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x20);
    const QColor base(0x26, 0x26, 0x29);
    const QColor text(0xec, 0xec, 0xee);
    const QColor button(0x34, 0x34, 0x38);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, withOpacity(text, 0.45));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, button.lighter(140));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Mid, button.darker(120));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    const QColor dimmed(0x80, 0x80, 0x84);
    // These must follow the calls above, since setColor without a group writes the disabled group
    // too.
    p.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    applyAccent(p);
    return p;
}

QPainterPath Style::continuousRect(const QRectF &rect, qreal radius)
{
    // Each corner starts curving earlier than a circular arc would and eases
    // into it, approximating a superellipse with two cubic segments.
    QPainterPath path;
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // The cap at half the shorter side keeps neighbouring corners from overlapping. For 100 by 40
    // with radius 10, e is 12.8 and k is 9.2, so the top edge is straight from 12.8 to 87.2.
    const qreal e = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2); // where the curve starts
    const qreal k = r * 0.92; // handle length: the corner bulges no more than a circular arc
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();

    // Runs clockwise from the top edge; each curve ends where the next straight edge begins.
    path.moveTo(l + e, t);
    path.lineTo(rt - e, t);
    path.cubicTo(rt - e + k, t, rt, t + e - k, rt, t + e);
    path.lineTo(rt, b - e);
    path.cubicTo(rt, b - e + k, rt - e + k, b, rt - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + e - k, b, l, b - e + k, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + e - k, l + e - k, t, l + e, t);
    path.closeSubpath();
    return path;
}

QPainterPath Style::capsule(const QRectF &rect)
{
    // Half the shorter side is the largest radius continuousRect allows: 100 by 40 gets 20,
    // leaving no straight part on the short sides.
    return continuousRect(rect, std::min(rect.width(), rect.height()) / 2);
}
