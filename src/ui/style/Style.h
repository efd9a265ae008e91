#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPalette>

// The look of the screens in one place: the text styles and foreground levels,
// worked out from the application font and the palette, so a larger system
// font or a dark palette stays readable, and the accent tint.

enum class TextStyle { largeTitle, title2, title3, headline, subheadline, body, caption, caption2 };

// Foreground levels: primary is the ordinary text colour, the others are
// dimmed versions of it (quaternary is the faintest).
enum class Foreground { primary, secondary, tertiary, quaternary, accent };

namespace Style {

// The style's font at its usual weight (headline is semibold, the rest regular),
// scaled from `base` (the application font unless given).
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
QFont font(TextStyle style, const QFont &base);
QFont font(TextStyle style, QFont::Weight weight, const QFont &base);

// Foreground colours from the palette's window text colour. Translucent, so
// they read well on any background the palette gives.
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);
QColor tertiary(const QPalette &palette);
QColor quaternary(const QPalette &palette);
QColor foreground(Foreground level, const QPalette &palette);

// Theme::accent(), and a colour at a given opacity (multiplied with its own).
QColor accent();
QColor withOpacity(QColor colour, qreal opacity);
// The yellow behind the offline notice (before its opacity).
QColor yellow();

// Tints a palette with the accent: selection highlight, links, default buttons.
void applyAccent(QPalette &palette);
// A dark palette: the screen renderer draws the dark pictures with it.
QPalette darkPalette();

// A rounded rectangle with smoothly curving ("continuous") corners.
QPainterPath continuousRect(const QRectF &rect, qreal radius);
// A rectangle whose short ends are fully rounded.
QPainterPath capsule(const QRectF &rect);

// Spacing in the screens, in device-independent pixels.
inline constexpr int standardPadding = 20;

} // namespace Style
