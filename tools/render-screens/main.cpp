// render-screens OUTPUT_DIR [--dark] [--scale=FACTOR]
//
// Renders the window's screens from the real widgets in a set of states
// (online with a fixture snapshot, offline with the demo data, an update on
// offer) to PNG files in OUTPUT_DIR. The states are produced by real loads
// from a small HTTP server on 127.0.0.1 that this tool runs for itself; the
// settings live in a temporary directory, never in the user's.

#include "state/AppViewModel.h"
#include "net/AppSettings.h"
#include "net/NetworkSession.h"
#include "ui/shell/RootView.h"
#include "ui/style/Style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Answers GET requests from a fixed table; anything else is a 404.
class FixtureServer : public QObject
{
public:
    explicit FixtureServer(QHash<QByteArray, QByteArray> routes)
        : m_routes(std::move(routes))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("render-screens: cannot listen on 127.0.0.1");
    }

    QUrl url(const QString &path) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
    }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_pending.remove(socket);
        const QByteArray path = requestLine.value(1).split('?').value(0);
        const auto it = m_routes.constFind(path);
        const QByteArray body = it == m_routes.constEnd() ? QByteArray("not found") : *it;
        const QByteArray status = it == m_routes.constEnd() ? "404 Not Found" : "200 OK";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

struct State
{
    QString name;
    QString snapshotPath; // where the settings point the backend address
    QString feedPath;     // where the update check looks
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

    // The settings go to a private temporary directory.
    QTemporaryDir settingsDir;
    if (!settingsDir.isValid())
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    if (dark)
        QApplication::setPalette(Style::darkPalette());
    QPalette palette = QApplication::palette();
    Style::applyAccent(palette);

    FixtureServer server({
        {"/api/v1/snapshot", resource(u":/render-screens/fixture-snapshot.json"_s)},
        {"/apps/erp/appcast.json",
         R"({"version": "1.2.0", "notes": "Faster section lists, a dark look that follows the system, and fixes for the Finance screen.", "download_url": "https://downloads.orvane.example/erp/orvane-erp-1.2.0.tar.gz"})"},
    });

    QString suffix = dark ? u"-dark"_s : QString();
    if (!scale.isEmpty())
        suffix += u'-' + QString::fromLatin1(scale) + u'x';
    const QList<State> states = {
        {u"online"_s, u""_s, u"/none"_s},
        {u"offline"_s, u"/unreachable"_s, u"/none"_s},
        {u"update"_s, u"/unreachable"_s, u"/apps/erp/appcast.json"_s},
    };

    bool ok = true;
    for (const State &state : states) {
        AppViewModel::Services services{NetworkSession::shared(), std::chrono::seconds(5),
                                        {server.url(state.feedPath), NetworkSession::shared(), std::chrono::seconds(5)}};
        AppViewModel viewModel(services);
        viewModel.settings().setBaseURL(server.url(state.snapshotPath).toString());
        QCoro::waitFor(viewModel.load());

        RootView window(&viewModel, [](const QUrl &) {});
        window.setPalette(palette);
        window.resize(1000, 680);
        window.show();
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
