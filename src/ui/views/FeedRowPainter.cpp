/*
 * Turns a feed entry into rectangles, cut texts and a dot colour, then draws from them. The
 * geometry is worked out for a left-to-right row; painting and measuring fetch it through
 * RowLayoutCache, and painting mirrors each rectangle when the painter runs right to left. Texts
 * with placed glyphs hang off the layout by a shared pointer, so copies of one layout share them.
 * They are filled at the first paint, and again when the interface direction differs from the one
 * they were made for.
 */
#include "ui/views/FeedRowPainter.h"

#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/TextBlock.h"
#include "ui/style/TextDirection.h"
#include "ui/views/RowLayoutCache.h"
#include "ui/views/ShapeStamp.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QTextOption>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct RowFonts
{
    QFont title;
    QFont subtitle;
    QFont meta;
    QFont badge;
};

// Both measuring and painting take their fonts from here, so texts are drawn as they were
// measured. The heavier unread title can wrap differently, so a row's height may change when its
// entry is read.
RowFonts rowFonts(const FeedItem &item)
{
    return {
        Style::font(TextStyle::body, item.isUnread() ? QFont::DemiBold : QFont::Normal),
        Style::font(TextStyle::caption),
        Style::font(TextStyle::caption2),
        Style::font(TextStyle::caption2, QFont::Medium),
    };
}

// The meta and the badge are one line each: a line break in them reads as a
// space, so that they are measured as they are drawn.
QString singleLine(QString text)
{
    for (const QChar breaking :
         {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(breaking, QChar(u' '));
    return text;
}

// The line is already broken and elided, hence no wrapping, and plain text keeps markup in the
// data from being interpreted. The painter must have the same font set when drawing, or Qt lays
// the text out again.
QStaticText prepared(const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    line.setTextOption(option);
    line.prepare(QTransform(), font);
    return line;
}

} // namespace

namespace FeedRowPainter {

struct DrawnTexts
{
    bool ready = false;
    Qt::LayoutDirection interface = Qt::LeftToRight; // what the meta and the badge were prepared for
    Qt::LayoutDirection titleDirection = Qt::LeftToRight;
    Qt::LayoutDirection subtitleDirection = Qt::LeftToRight;
    std::vector<QStaticText> title;
    std::vector<QStaticText> subtitle;
    QStaticText meta;
    QStaticText badge;

    void prepare(const Layout &l, const FeedItem &item, const RowFonts &fonts, Qt::LayoutDirection direction)
    {
        interface = direction;
        // Taken from the whole text, not line by line, so a wrapped title keeps to one side even
        // if a later line begins in another script.
        titleDirection = TextDirection::of(item.title);
        subtitleDirection = TextDirection::of(item.subtitle);
        title.clear();
        for (const QString &line : l.titleLines)
            title.push_back(prepared(line, fonts.title, titleDirection));
        subtitle.clear();
        for (const QString &line : l.subtitleLines)
            subtitle.push_back(prepared(line, fonts.subtitle, subtitleDirection));
        meta = prepared(l.metaText, fonts.meta, direction);
        badge = prepared(l.badgeText, fonts.badge, direction);
        ready = true;
    }
};

} // namespace FeedRowPainter

FeedRowPainter::Layout FeedRowPainter::layout(const FeedItem &item, qreal width, const QPalette &palette,
                                              std::optional<qreal> fixedHeight)
{
    Layout l;
    // Left unprepared here: a row that is only measured does not pay for placing glyphs.
    l.drawn = std::make_shared<DrawnTexts>();
    const RowFonts fonts = rowFonts(item);
    l.titleFont = fonts.title;
    l.dotColour = item.isUnread() ? Style::accent() : Style::withOpacity(Style::secondary(palette), 0.35);

    // The trailing column takes what its texts need, but never more than
    // two fifths of the row, so the title always keeps room.
    const qreal trailingCap = std::max<qreal>(0, width * 0.4);
    const QFontMetricsF metaMetrics(fonts.meta);
    const QFontMetricsF badgeMetrics(fonts.badge);
    qreal trailingWidth = 0;
    qreal metaWidth = 0;
    qreal badgeWidth = 0;
    if (item.meta) {
        l.metaText = metaMetrics.elidedText(singleLine(shownText(*item.meta)), Qt::ElideRight, trailingCap);
        // Rounded up so that the box is not a fraction narrower than its text.
        metaWidth = std::ceil(metaMetrics.horizontalAdvance(l.metaText));
        trailingWidth = std::max(trailingWidth, metaWidth);
    }
    if (item.badge) {
        // The padding comes off the cap first, so that it is the capsule, not just its text, that
        // keeps to the cap: in a row 400 wide the cap is 160 and the text gets 146.
        l.badgeText = badgeMetrics.elidedText(singleLine(shownText(*item.badge)), Qt::ElideRight,
                                              std::max<qreal>(0, trailingCap - 2 * badgePaddingX));
        badgeWidth = std::ceil(badgeMetrics.horizontalAdvance(l.badgeText)) + 2 * badgePaddingX;
        trailingWidth = std::max(trailingWidth, badgeWidth);
    }
    // Presence counts here, not content: an empty meta or badge still takes its line height and
    // the column gap.
    const bool hasTrailing = item.meta || item.badge;
    const qreal metaHeight = item.meta ? std::ceil(metaMetrics.lineSpacing()) : 0;
    const qreal badgeHeight = item.badge ? std::ceil(badgeMetrics.lineSpacing()) + 2 * badgePaddingY : 0;
    const qreal trailingHeight = metaHeight + badgeHeight + (item.meta && item.badge ? trailingSpacing : 0);

    const qreal textX = dotSize + spacing;
    // With a row 400 wide and a trailing column of 60, the texts start at 21 and get 400 - 21 - 72
    // = 307. The floor of 1 keeps the width positive in a very narrow row.
    const qreal textWidth = std::max<qreal>(1, width - textX - (hasTrailing ? spacing + trailingWidth : 0));

    TextBlock title = TextBlock::layout(item.title, fonts.title, textWidth);
    TextBlock subtitle = TextBlock::layout(item.subtitle, fonts.subtitle, textWidth, subtitleLines);
    // Captures by reference, so each call measures the blocks as they stand after any cutting
    // below.
    auto textHeight = [&] { return title.height() + lineSpacing + subtitle.height(); };

    if (fixedHeight) {
        const qreal room = *fixedHeight - 2 * verticalPadding;
        // The subtitle gives up its second line before the title loses any.
        if (textHeight() > room && subtitle.lines.size() > 1)
            subtitle = TextBlock::layout(item.subtitle, fonts.subtitle, textWidth, 1);
        if (textHeight() > room) {
            // For example, a height of 70 leaves room for 62; with a one-line subtitle of 15 and
            // title lines of 20, (62 - 3 - 15) / 20 = 2.2, so two title lines stay.
            const int fit = int(
                std::floor((room - lineSpacing - subtitle.height()) / std::max<qreal>(1, title.lineHeight)));
            // At least 1, also because a limit of 0 would mean no limit to TextBlock::layout.
            title = TextBlock::layout(item.title, fonts.title, textWidth, std::max(1, fit));
        }
    }

    // The tallest of dot, texts and trailing column sets the height; all three are then centred on
    // the same middle line.
    const qreal contentHeight = std::max({qreal(dotSize), textHeight(), trailingHeight});
    l.height = fixedHeight ? *fixedHeight : contentHeight + 2 * verticalPadding;
    const qreal centre = l.height / 2;

    l.dot = QRectF(0, centre - dotSize / 2.0, dotSize, dotSize);
    const qreal textTop = centre - textHeight() / 2;
    l.titleLines = title.lines;
    l.titleRect = QRectF(textX, textTop, textWidth, title.height());
    l.subtitleLines = subtitle.lines;
    l.subtitleRect = QRectF(textX, textTop + title.height() + lineSpacing, textWidth, subtitle.height());

    // Meta sits above the badge and the pair is centred as one; with only one of them,
    // trailingHeight is that one's height.
    qreal y = centre - trailingHeight / 2;
    if (item.meta) {
        l.metaRect = QRectF(width - metaWidth, y, metaWidth, metaHeight);
        y += metaHeight + trailingSpacing;
    }
    if (item.badge)
        l.badgeRect = QRectF(width - badgeWidth, y, badgeWidth, badgeHeight);
    return l;
}

int FeedRowPainter::heightForWidth(const FeedItem &item, int width)
{
    // The palette affects only the dot's colour, so the application's serves for measuring.
    // Rounding up keeps the whole-pixel height from falling short of the layout.
    return int(std::ceil(RowLayoutCache::layout(item, width, QApplication::palette(), std::nullopt).height));
}

int FeedRowPainter::typicalHeight()
{
    // Unread, to measure with the heavier title font, and below so wide that nothing wraps.
    const FeedItem sample{
        .id = {}, .section = {}, .title = u"M"_s, .subtitle = u"M"_s, .meta = u"M"_s, .badge = u"M"_s, .unread = true};
    return heightForWidth(sample, 10'000);
}

void FeedRowPainter::paint(QPainter *painter, const QRect &rect, const FeedItem &item, const QPalette &palette,
                           bool fitHeight, bool isNew)
{
    const Layout l = RowLayoutCache::layout(item, rect.width(), palette,
                                            fitHeight ? std::optional<qreal>(rect.height()) : std::nullopt);
    const RowFonts fonts = rowFonts(item);

    painter->save();
    painter->translate(rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);
    // In a right-to-left interface the row is mirrored: the dot at the right,
    // the meta and the badge at the left.
    const bool mirrored = painter->layoutDirection() == Qt::RightToLeft;
    // Flips a rectangle across the row's width: in a row 400 wide, the dot at 0 to 9 lands at 391
    // to 400. Everything drawn below must pass through it once.
    const auto place = [&](const QRectF &r) {
        return mirrored ? QRectF(rect.width() - r.right(), r.top(), r.width(), r.height()) : r;
    };

    ShapeStamp::fill(painter, ShapeStamp::Shape::ellipse, place(l.dot), l.dotColour);
    if (isNew) {
        // The dot ends at 9 and the texts start at 21, so a bar from 13.5 to 16.5 stands in the
        // middle of the gap.
        const QRectF bar(l.dot.right() + newBarInset, l.titleRect.top(), newBarWidth,
                         l.subtitleRect.bottom() - l.titleRect.top());
        ShapeStamp::fill(painter, ShapeStamp::Shape::capsule, place(bar), Style::accent());
    }

    DrawnTexts &texts = *l.drawn;
    // The meta and the badge are shaped in the interface's direction, so a layout kept from a
    // painter of the other direction needs its texts made again.
    if (!texts.ready || texts.interface != painter->layoutDirection())
        texts.prepare(l, item, fonts, painter->layoutDirection());
    // In `box`: centred from top to bottom, and across at the left, the
    // right or the centre as `alignment` says.
    const auto draw = [&](const QStaticText &text, const QRectF &box, Qt::Alignment alignment) {
        const QSizeF size = text.size();
        qreal x = box.left();
        if (alignment & Qt::AlignRight)
            x = box.right() - size.width();
        else if (alignment & Qt::AlignHCenter)
            x = box.center().x() - size.width() / 2;
        painter->drawStaticText(QPointF(x, box.top() + (box.height() - size.height()) / 2), text);
    };

    // Title and subtitle each start on the side of their own direction.
    const auto drawLines = [&](const std::vector<QStaticText> &lines, Qt::LayoutDirection direction, const QRectF &area,
                               const QFont &font, const QColor &colour) {
        painter->setFont(font);
        painter->setPen(colour);
        // The area's height is line height times line count, so this gives the line height back;
        // the check avoids dividing by zero.
        const qreal lineHeight = lines.empty() ? 0 : area.height() / qreal(lines.size());
        const Qt::Alignment leading = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        qreal y = area.top();
        for (const QStaticText &line : lines) {
            // The box is mirrored but the alignment is not: a left-to-right title in a mirrored
            // row still starts at the left of its column.
            draw(line, place(QRectF(area.left(), y, area.width(), lineHeight)), leading);
            y += lineHeight;
        }
    };
    drawLines(texts.title, texts.titleDirection, l.titleRect, fonts.title, Style::primary(palette));
    drawLines(texts.subtitle, texts.subtitleDirection, l.subtitleRect, fonts.subtitle, Style::secondary(palette));

    if (l.metaRect) {
        painter->setFont(fonts.meta);
        painter->setPen(Style::secondary(palette));
        // At the row's outer edge, whichever way the meta itself runs.
        draw(texts.meta, place(*l.metaRect), mirrored ? Qt::AlignLeft : Qt::AlignRight);
    }
    if (l.badgeRect) {
        // Filled before the text, which is drawn on top of it.
        ShapeStamp::fill(painter, ShapeStamp::Shape::capsule, place(*l.badgeRect),
                         Style::withOpacity(Style::accent(), 0.15));
        painter->setFont(fonts.badge);
        painter->setPen(Style::accent());
        draw(texts.badge, place(*l.badgeRect), Qt::AlignHCenter);
    }
    // The painter is the caller's: this undoes the translation, fonts and pens set for this row.
    painter->restore();
}
