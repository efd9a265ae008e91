#pragma once

#include "model/AppSnapshot.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <optional>

class QPainter;
class QPalette;

// Draws one feed entry: the unread dot, the title and up to two lines of
// subtitle, and at the trailing edge the meta text and the badge when present.
// An entry new since the user last looked has an accent bar between its dot
// and its texts.
// The only code that lays out a feed row; the dashboard's FeedRow widget and
// the section list's item delegate both paint through it.
//
// Colours come from the palette handed in (window text is the primary colour;
// a delegate drawing a selected row can pass a palette whose window text is
// the highlighted text colour). Fonts are the text styles of the application
// font. Painting and measuring keep the layouts of the rows last laid out
// (RowLayoutCache), so a row painted again costs only its drawing; a list
// view paints just the visible rows of a huge model.
namespace FeedRowPainter {

inline constexpr int dotSize = 9;
inline constexpr int spacing = 12;        // between dot, text column and trailing column
inline constexpr int lineSpacing = 3;     // between title and subtitle
inline constexpr int trailingSpacing = 4; // between meta and badge
inline constexpr int verticalPadding = 4; // above and below the row
inline constexpr int badgePaddingX = 7;
inline constexpr int badgePaddingY = 2;
inline constexpr int subtitleLines = 2;
// The bar of a new entry, in the space between the dot and the texts: it
// takes no room of its own, so a row looks the same but for the bar when its
// entry stops being new.
inline constexpr qreal newBarWidth = 3;
inline constexpr qreal newBarInset = 4.5; // from the dot

struct DrawnTexts;

// Where everything goes in a row, relative to the row's top-left corner.
struct Layout
{
    QRectF dot;
    QColor dotColour;
    QFont titleFont;
    QStringList titleLines;
    QRectF titleRect;
    QStringList subtitleLines;
    QRectF subtitleRect;
    std::optional<QRectF> metaRect;  // present exactly when the entry has meta (also "")
    QString metaText;                // elided to fit
    std::optional<QRectF> badgeRect; // the capsule; present exactly when the entry has a badge (also "")
    QString badgeText;
    qreal height = 0; // the whole row, padding included
    // The texts with their glyphs placed, made when the row is first painted
    // and kept with a cached layout, so that painting it again shapes nothing.
    std::shared_ptr<DrawnTexts> drawn;
};

// The layout for a row `width` wide. With `fixedHeight` the row must fit that
// height (a list with uniform rows): the title then keeps as many lines as
// fit, at least one, and the subtitle may drop to one line; cut lines end in
// an ellipsis. Without it the title is never cut and the height grows.
Layout layout(const FeedItem &item, qreal width, const QPalette &palette, std::optional<qreal> fixedHeight = {});

// The natural height of the row at a width.
int heightForWidth(const FeedItem &item, int width);
// A height that fits a row with a one-line title and a one-line subtitle
// (with meta and badge): a sensible uniform row height for long lists.
int typicalHeight();

// Paints the row into `rect` (which sets the width and, unless
// `fitHeight` is false, the height it must fit into), with colours from
// `palette`. Paints no background. The layout's rectangles are those of a
// left-to-right interface; a painter set to right-to-left (the widget's
// direction) mirrors them. `isNew` draws the bar of a new entry.
void paint(QPainter *painter, const QRect &rect, const FeedItem &item, const QPalette &palette, bool fitHeight = true,
           bool isNew = false);

} // namespace FeedRowPainter
