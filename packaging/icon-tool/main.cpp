// render-app-icon SVG OUTPUT_DIR SIZE...
//
// Draws the application icon at each given pixel size into
// OUTPUT_DIR/SIZExSIZE/apps/<svg base name>.png, the layout of an icon theme.
// Runs at build time; each size is rasterised from the vector drawing rather
// than scaled from another bitmap, so small sizes stay crisp.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: render-app-icon SVG OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-app-icon: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QString name = QFileInfo(arguments.at(1)).completeBaseName();
    const QDir output(arguments.at(2));
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments.at(i).toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "render-app-icon: bad size %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString folder = u"%1x%1/apps"_s.arg(size);
        if (!output.mkpath(folder)) {
            std::fprintf(stderr, "render-app-icon: cannot create %s\n", qPrintable(output.filePath(folder)));
            return 1;
        }
        const QString path = output.filePath(folder + u'/' + name + u".png"_s);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "render-app-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
