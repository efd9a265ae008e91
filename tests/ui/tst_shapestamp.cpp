#include "ui/style/Style.h"
#include "ui/views/ShapeStamp.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

using ShapeStamp::Shape;

// A canvas at `ratio` with the shape filled at `rect`, either stamped or
// drawn as the painter would draw it.
QImage canvas(qreal ratio, Shape shape, const QRectF &rect, bool stamped)
{
    QImage image(int(64 * ratio), int(48 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moved as a row within a list is.
    painter.translate(3, 5);
    const QColor colour(200, 60, 20, 160);
    if (stamped) {
        ShapeStamp::fill(&painter, shape, rect, colour);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (shape == Shape::ellipse)
            painter.drawEllipse(rect);
        else
            painter.drawPath(Style::capsule(rect));
    }
    return image;
}

// The largest difference of any channel of any pixel, and how many pixels
// differ at all.
std::pair<int, int> difference(const QImage &a, const QImage &b)
{
    int largest = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max(
                {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, d);
            differing += d > 0;
        }
    }
    return {largest, differing};
}

} // namespace

class TestShapeStamp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stampLooksAsDrawn_data();
    void stampLooksAsDrawn();
    void turnedPainterDraws();
};

void TestShapeStamp::stampLooksAsDrawn_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QRectF>("rect");

    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const QByteArray at = QByteArray("@") + QByteArray::number(ratio) + QByteArray("x");
        QTest::newRow(QByteArray("dot, whole pixels " + at).constData())
            << ratio << Shape::ellipse << QRectF(10, 12, 8, 8);
        QTest::newRow(QByteArray("dot, fractions " + at).constData())
            << ratio << Shape::ellipse << QRectF(10.3, 12.77, 8, 8);
        QTest::newRow(QByteArray("dot, a half " + at).constData())
            << ratio << Shape::ellipse << QRectF(10.5, 12.5, 7.5, 7.5);
        QTest::newRow(QByteArray("capsule, whole pixels " + at).constData())
            << ratio << Shape::capsule << QRectF(4, 8, 40, 18);
        QTest::newRow(QByteArray("capsule, fractions " + at).constData())
            << ratio << Shape::capsule << QRectF(4.62, 8.15, 39.4, 17.6);
    }
}

void TestShapeStamp::stampLooksAsDrawn()
{
    QFETCH(qreal, ratio);
    QFETCH(Shape, shape);
    QFETCH(QRectF, rect);

    const QImage drawn = canvas(ratio, shape, rect, false);
    // Twice: the second comes from the kept stamp.
    for (int i = 0; i < 2; ++i) {
        const auto [largest, differing] = difference(drawn, canvas(ratio, shape, rect, true));
        // An eighth of a pixel moves an edge's coverage a little; a pixel off
        // would differ by most of the colour along the whole edge.
        QVERIFY2(largest <= 24, qPrintable(QString::number(largest)));
        QVERIFY(differing < drawn.width() * drawn.height() / 20);
    }
}

void TestShapeStamp::turnedPainterDraws()
{
    // A turned shape is not the stamp turned: it is drawn as asked.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(32, 32);
    painter.rotate(30);
    ShapeStamp::fill(&painter, Shape::capsule, QRectF(-20, -6, 40, 12), Qt::black);
    painter.end();
    // The turned capsule reaches above and below where an upright one would.
    QCOMPARE(image.pixel(32 + 15, 32 + 9), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(32 + 15, 32 - 9), qRgb(255, 255, 255));
}

QTEST_MAIN(TestShapeStamp)
#include "tst_shapestamp.moc"
