/*
 * Breaks text into lines for a width and paints them at an even line height. layout() lets
 * QTextLayout find the breaks but keeps only strings and measurements, which paint() then draws
 * one by one. paint() uses the painter's font, so that has to be the font given to layout().
 */
#include "ui/style/TextBlock.h"

#include "ui/style/ShownText.h"
#include "ui/style/TextDirection.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Hard line breaks in data become line separators the layout honours.
QString normalised(QString text)
{
    // The pair goes first: replaced one by one, "\r\n" would give two separators and an empty line
    // between.
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(QChar(u'\n'), QChar::LineSeparator);
    text.replace(QChar(u'\r'), QChar::LineSeparator);
    return text;
}

QString oneLine(QString text)
{
    text.replace(QChar::LineSeparator, QChar(u' '));
    return text;
}

} // namespace

TextBlock TextBlock::layout(const QString &text, const QFont &font, qreal width, int maxLines)
{
    TextBlock block;
    const QFontMetricsF metrics(font);
    block.lineHeight = std::ceil(metrics.lineSpacing());
    block.direction = TextDirection::of(text);
    // A width of zero or less, as from a label squeezed to nothing, is laid out as 1.
    width = std::max<qreal>(width, 1);

    const QString source = normalised(shownText(text));
    QTextLayout layout(source, font);
    QTextOption option;
    option.setTextDirection(block.direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (maxLines > 0 && block.lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text, elided.
            const QString rest = oneLine(source.mid(line.textStart()));
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            // A fitting rest is not enough: hard breaks were turned into spaces. With maxLines 1,
            // "a\nb" gives the rest "a b", which may fit, yet the layout has a second line, so the
            // text counts as cut.
            block.cut = elided != rest;
            if (!block.cut) {
                // Everything left fits on one line only if the layout agrees.
                QTextLine next = layout.createLine();
                if (next.isValid())
                    block.cut = true;
            }
            // The added ellipsis marks the cut even when the rest itself would fit; eliding again
            // keeps the line within the width.
            block.lines.append(block.cut ? metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width) : rest);
            break;
        }
        QString piece = source.mid(line.textStart(), line.textLength());
        // Drops the separator and the spaces at the break, which would otherwise widen the line
        // and shift right-to-left text.
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace()))
            piece.chop(1);
        block.lines.append(piece);
    }
    layout.endLayout();
    // height() multiplies by the number of lines, so an empty text still takes up one.
    if (block.lines.isEmpty())
        block.lines.append(QString());
    for (const QString &l : std::as_const(block.lines))
        block.widest = std::max(block.widest, std::min(width, metrics.horizontalAdvance(l)));
    return block;
}

void TextBlock::paint(QPainter *painter, const QPointF &topLeft, qreal width) const
{
    // The painter is the caller's, so its direction is put back at the end.
    const Qt::LayoutDirection before = painter->layoutDirection();
    // Every line of a paragraph starts on the paragraph's side.
    painter->setLayoutDirection(direction);
    qreal y = topLeft.y();
    for (const QString &l : lines) {
        painter->drawText(QRectF(topLeft.x(), y, width, lineHeight),
                          Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, l);
        y += lineHeight;
    }
    painter->setLayoutDirection(before);
}
