#include "ui/style/Icons.h"

#include <QFile>
#include <QFuture>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace Qt::StringLiterals;

static void initIconResources()
{
    // The icons live in a static library: make sure its resources are linked in.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

QString resourcePath(const QString &name)
{
    return u":/icons/"_s + name + u".svg"_s;
}

// The colour an icon of `palette` is drawn in where it is neither selected nor disabled.
QColor normalColour(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText);
}

class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(QString name, const QPalette &palette)
        : m_name(std::move(name))
        , m_normal(normalColour(palette))
        , m_selected(palette.color(QPalette::Active, QPalette::HighlightedText))
        , m_disabled(palette.color(QPalette::Disabled, QPalette::WindowText))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, Icons::pixmap(m_name, rect.size(), colour(mode), dpr));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return Icons::pixmap(m_name, size, colour(mode));
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return Icons::pixmap(m_name, size, colour(mode), scale);
    }

    QIconEngine *clone() const override { return new TintedIconEngine(*this); }
    QString key() const override { return u"orvane-tinted"_s; }
    QString iconName() override { return m_name; }

private:
    QColor colour(QIcon::Mode mode) const
    {
        switch (mode) {
        case QIcon::Selected:
            return m_selected;
        case QIcon::Disabled:
            return m_disabled;
        default:
            return m_normal;
        }
    }

    QString m_name;
    QColor m_normal;
    QColor m_selected;
    QColor m_disabled;
};

} // namespace

bool Icons::has(const QString &systemName)
{
    initIconResources();
    return !systemName.isEmpty() && QFile::exists(resourcePath(systemName));
}

QIcon Icons::icon(const QString &systemName, const QPalette &palette)
{
    if (!has(systemName))
        return QIcon();
    return QIcon(new TintedIconEngine(systemName, palette));
}

namespace {

// Draws an icon into an image; safe on any thread (an image, not a pixmap).
QImage draw(const QString &systemName, QSize size, const QColor &colour, qreal devicePixelRatio, bool known)
{
    const QSize device(int(std::ceil(size.width() * devicePixelRatio)),
                       int(std::ceil(size.height() * devicePixelRatio)));
    QImage image(device.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    if (known && !size.isEmpty()) {
        QSvgRenderer renderer(resourcePath(systemName));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keep the drawing square and centred in the requested size.
        const qreal side = std::min(size.width(), size.height());
        const QRectF target((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        renderer.render(&painter, target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), colour);
    }
    return image;
}

// The drawings made or under way, by name, size, colour and pixel ratio.
// Shared with the thread pool, so behind a lock; a drawing under way is a
// future that the first caller to need it waits for.
class Drawings
{
public:
    static Drawings &instance()
    {
        static Drawings drawings;
        return drawings;
    }

    QFuture<QImage> find(const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        return m_drawings.value(key);
    }

    // Keeps `drawing` unless another one for `key` came first; returns the one kept.
    QFuture<QImage> keep(const QString &key, QFuture<QImage> drawing)
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto it = m_drawings.constFind(key); it != m_drawings.constEnd())
            return *it;
        // A bound for callers that ask for ever new sizes or colours; a
        // window's icons are a few dozen drawings.
        if (m_drawings.size() >= limit)
            m_drawings.clear();
        m_drawings.insert(key, drawing);
        return drawing;
    }

private:
    static constexpr qsizetype limit = 512;
    QMutex m_mutex;
    QHash<QString, QFuture<QImage>> m_drawings;
};

QString drawingKey(const QString &systemName, QSize size, const QColor &colour, qreal devicePixelRatio)
{
    return u"%1|%2x%3|%4|%5"_s.arg(systemName)
        .arg(size.width())
        .arg(size.height())
        .arg(quint64(colour.rgba64()), 0, 16)
        .arg(devicePixelRatio);
}

} // namespace

QPixmap Icons::pixmap(const QString &systemName, QSize size, const QColor &colour, qreal devicePixelRatio)
{
    const QString key = drawingKey(systemName, size, colour, devicePixelRatio);
    QFuture<QImage> drawing = Drawings::instance().find(key);
    if (!drawing.isValid()) {
        drawing = Drawings::instance().keep(
            key, QtFuture::makeReadyFuture(draw(systemName, size, colour, devicePixelRatio, has(systemName))));
    }
    return QPixmap::fromImage(drawing.result());
}

void Icons::prepare(const QStringList &systemNames, QSize size, const QColor &colour, qreal devicePixelRatio)
{
    for (const QString &name : systemNames) {
        const QString key = drawingKey(name, size, colour, devicePixelRatio);
        if (Drawings::instance().find(key).isValid())
            continue;
        // Whether the set has the icon is asked here: the resources are
        // registered on this thread.
        const bool known = has(name);
        Drawings::instance().keep(key,
                                  QtConcurrent::run([=] { return draw(name, size, colour, devicePixelRatio, known); }));
    }
}

void Icons::prepareForPalette(const QStringList &systemNames, QSize size, const QPalette &palette,
                              qreal devicePixelRatio)
{
    prepare(systemNames, size, normalColour(palette), devicePixelRatio);
}
