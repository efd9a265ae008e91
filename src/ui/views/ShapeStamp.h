#pragma once

class QColor;
class QPainter;
class QRectF;

// Small antialiased shapes that a list draws on every row (a dot, a badge's
// capsule), filled once and then stamped: rasterising the same curve again
// for each row of each frame is most of a row's cost after its texts.
namespace ShapeStamp {

enum class Shape { ellipse, capsule };

// Fills `shape` in `rect` with `colour`, as an antialiased fill with no pen
// would. Where the painter only moves and scales, the shape comes from a
// stamp filled at the same fraction of a pixel (to an eighth); otherwise it
// is drawn.
void fill(QPainter *painter, Shape shape, const QRectF &rect, const QColor &colour);

} // namespace ShapeStamp
