#include "ui/style/TextDirection.h"

#include <QPainter>

Qt::LayoutDirection TextDirection::of(const QString &text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

void TextDirection::draw(QPainter *painter, const QRectF &rect, int flags, const QString &text)
{
    const Qt::LayoutDirection before = painter->layoutDirection();
    painter->setLayoutDirection(of(text));
    // Leading, not absolute: the painter's direction turns it to the right
    // for a right-to-left text.
    painter->drawText(rect, (flags & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeading, text);
    painter->setLayoutDirection(before);
}
