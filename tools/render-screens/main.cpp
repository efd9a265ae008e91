// render-screens OUTPUT_DIR [--dark] [--scale=FACTOR]
//
// Renders the window's screens from the real widgets in a set of states
// (online with a fixture snapshot, offline with the demo data, an update on
// offer) to PNG files in OUTPUT_DIR. The states are produced by real loads
// from a small HTTP server on 127.0.0.1 that this tool runs for itself; the
// settings live in a temporary directory, never in the user's.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "ui/shell/RootView.h"
#include "ui/style/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct State
{
    QString name;
    bool online; // the backend serves the fixture snapshot; else it answers 404
    bool update; // the update host offers a newer build; else it answers 404
};

QByteArray resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("render-screens: missing resource");
    return file.readAll();
}

bool save(QWidget *widget, const QString &path)
{
    const bool ok = widget->grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "could not write ") << path << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A high-density screen: the whole window drawn at FACTOR device pixels
    // per point, as on a 2x or fractional display. Must be known before the
    // application starts.
    QByteArray scale;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--scale="))
            scale = argument.mid(8);
    }
    if (!scale.isEmpty()) {
        bool valid = false;
        const double factor = scale.toDouble(&valid);
        if (!valid || factor < 0.5 || factor > 4) {
            std::fputs("render-screens: --scale takes a factor from 0.5 to 4\n", stderr);
            return 2;
        }
        qputenv("QT_SCALE_FACTOR", scale);
    }
    QApplication app(argc, argv);

    const QStringList args = app.arguments().mid(1);
    const bool dark = args.contains(u"--dark"_s);
    const QStringList paths = QStringList(args).filter(QRegularExpression(u"^[^-]"_s));
    if (paths.size() != 1) {
        std::fputs("usage: render-screens OUTPUT_DIR [--dark] [--scale=FACTOR]\n", stderr);
        return 2;
    }
    const QDir out(paths.first());
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "render-screens: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    AppStyle::install()->setDark(dark);

    const QByteArray snapshot = resource(u":/render-screens/fixture-snapshot.json"_s);
    const QByteArray appcast =
        R"({"version": "1.2.0", "notes": "Faster section lists, a dark look that follows the system, and fixes for the Finance screen.", "download_url": "https://downloads.orvane.example/erp/orvane-erp-1.2.0.tar.gz"})";

    QString suffix = dark ? u"-dark"_s : QString();
    if (!scale.isEmpty())
        suffix += u'-' + QString::fromLatin1(scale) + u'x';
    const QList<State> states = {
        {u"online"_s, true, false},
        {u"offline"_s, false, false},
        {u"update"_s, false, true},
    };

    bool ok = true;
    for (const State &state : states) {
        // Each state with a server and settings of its own, never the user's.
        StateFixture fixture(std::chrono::seconds(5), std::chrono::seconds(5));
        if (state.online)
            fixture.serveSnapshot(snapshot);
        if (state.update)
            fixture.serveAppcast(appcast);
        fixture.load();

        RootView window(fixture.viewModel(), [](const QUrl &) {});
        if (!showWindow(window))
            qFatal("render-screens: the window was never shown");
        QApplication::processEvents();
        ok &= save(&window, out.filePath(u"dashboard-%1%2.png"_s.arg(state.name, suffix)));

        if (state.name == u"online"_s) {
            // Every other place of the sidebar, in the same state.
            auto *sidebar = window.findChild<QListWidget *>(u"sidebar"_s);
            for (int row = 1; sidebar && row < sidebar->count(); ++row) {
                sidebar->setCurrentRow(row);
                QApplication::processEvents();
                const QString name = sidebar->item(row)->text().toLower();
                ok &= save(&window, out.filePath(u"%1-%2%3.png"_s.arg(name, state.name, suffix)));
            }
        }
    }
    return ok ? 0 : 1;
}
