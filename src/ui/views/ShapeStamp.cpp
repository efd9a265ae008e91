#include "ui/views/ShapeStamp.h"

#include "ui/style/Style.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Positions are matched to an eighth of a device pixel.
constexpr int steps = 8;
// Larger shapes are drawn: a stamp is for the small and many.
constexpr qreal largestStamp = 128;
// Stamps kept before the cache starts over: a list uses a handful.
constexpr qsizetype mostStamps = 256;

struct StampKey
{
    ShapeStamp::Shape shape;
    int width;  // in eighths of a device pixel
    int height; // in eighths of a device pixel
    int x;      // the fraction of a pixel where the shape starts, in eighths
    int y;
    QRgb colour;

    friend bool operator==(const StampKey &, const StampKey &) = default;
};

size_t qHash(const StampKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.shape), key.width, key.height, key.x, key.y, key.colour);
}

void fillShape(QPainter &painter, ShapeStamp::Shape shape, const QRectF &rect)
{
    if (shape == ShapeStamp::Shape::ellipse)
        painter.drawEllipse(rect);
    else
        painter.drawPath(Style::capsule(rect));
}

void drawDirectly(QPainter *painter, ShapeStamp::Shape shape, const QRectF &rect, const QColor &colour)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    fillShape(*painter, shape, rect);
    painter->restore();
}

// The shape in device pixels, starting at its fraction of a pixel.
QImage makeStamp(const StampKey &key)
{
    const QRectF shape(qreal(key.x) / steps, qreal(key.y) / steps, qreal(key.width) / steps, qreal(key.height) / steps);
    QImage stamp(int(std::ceil(shape.right())), int(std::ceil(shape.bottom())), QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(key.colour));
    fillShape(painter, key.shape, shape);
    return stamp;
}

} // namespace

void ShapeStamp::fill(QPainter *painter, Shape shape, const QRectF &rect, const QColor &colour)
{
    if (rect.isEmpty())
        return;
    // Only a move and the same scale both ways keep a shape what it was.
    const QTransform toDevice = painter->deviceTransform();
    const qreal scale = toDevice.m11();
    if (toDevice.type() > QTransform::TxScale || scale <= 0 || toDevice.m22() != scale
        || rect.width() * scale > largestStamp || rect.height() * scale > largestStamp) {
        drawDirectly(painter, shape, rect, colour);
        return;
    }

    const QPointF at = toDevice.map(rect.topLeft());
    QPointF whole(std::floor(at.x()), std::floor(at.y()));
    int x = qRound((at.x() - whole.x()) * steps);
    int y = qRound((at.y() - whole.y()) * steps);
    if (x == steps) {
        whole.rx() += 1;
        x = 0;
    }
    if (y == steps) {
        whole.ry() += 1;
        y = 0;
    }
    const StampKey key{shape,        qRound(rect.width() * scale * steps), qRound(rect.height() * scale * steps), x, y,
                       colour.rgba()};

    // Each thread that paints keeps stamps of its own.
    thread_local QHash<StampKey, QImage> stamps;
    auto found = stamps.constFind(key);
    if (found == stamps.cend()) {
        if (stamps.size() >= mostStamps)
            stamps.clear();
        found = stamps.insert(key, makeStamp(key));
    }
    QImage stamp = *found;
    stamp.setDevicePixelRatio(scale);
    painter->drawImage(toDevice.inverted().map(whole), stamp);
}
