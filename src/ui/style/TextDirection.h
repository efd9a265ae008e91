#pragma once

#include <QString>

class QPainter;
class QRectF;

// Texts from data come in any script: each is laid out in its own direction
// (by its first strong character, as labels do), whatever the interface's.
namespace TextDirection {

Qt::LayoutDirection of(const QString &text);

// Draws `text` into `rect` with `flags` (vertical alignment, line flags),
// starting at the side its direction starts from, and shaped in that
// direction. The painter's own direction is left as it was.
void draw(QPainter *painter, const QRectF &rect, int flags, const QString &text);

} // namespace TextDirection
