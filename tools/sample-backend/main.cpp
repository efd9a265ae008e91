// orvane-sample-backend [--port PORT] [FILE]
//
// A stand-in backend for trying the client and for demonstrations: answers
// GET /api/v1/snapshot on 127.0.0.1 with the JSON file FILE (read again for
// every request, so edits show at the next refresh). Every other path is a
// 404. It listens on the loopback address only and is never installed.

#include "json/SnapshotJson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxRequestHead = 16 * 1024;
constexpr int idleTimeoutMs = 10'000;

QByteArray response(int status, const QByteArray &reason, const QByteArray &body, const QByteArray &type, bool head)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (!head)
        out += body;
    return out;
}

class SampleBackend : public QObject
{
public:
    explicit SampleBackend(QString file)
        : m_file(std::move(file))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void accept(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its request is dropped.
        QTimer::singleShot(idleTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray &buffer = m_pending[socket];
            buffer += socket->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (buffer.size() > maxRequestHead) {
                    socket->write(response(431, "Request Header Fields Too Large", "", "text/plain", false));
                    finish(socket);
                }
                return;
            }
            const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
            m_pending.remove(socket);
            answer(socket, requestLine);
        });
    }

    void answer(QTcpSocket *socket, const QList<QByteArray> &requestLine)
    {
        if (requestLine.size() != 3) {
            socket->write(response(400, "Bad Request", "", "text/plain", false));
            return finish(socket);
        }
        const QByteArray &method = requestLine.at(0);
        QByteArray path = requestLine.at(1);
        if (const qsizetype query = path.indexOf('?'); query >= 0)
            path.truncate(query);
        const bool head = method == "HEAD";
        // The log line shows the request's bytes escaped, never raw.
        std::printf("%s %s", method.toPercentEncoding().constData(), path.toPercentEncoding("/").constData());
        if (method != "GET" && !head) {
            socket->write(response(405, "Method Not Allowed", "", "text/plain", false));
            std::printf(" -> 405\n");
        } else if (path != "/api/v1/snapshot") {
            socket->write(response(404, "Not Found", "not found\n", "text/plain", head));
            std::printf(" -> 404\n");
        } else {
            QFile file(m_file);
            if (!file.open(QIODevice::ReadOnly)) {
                socket->write(
                    response(500, "Internal Server Error", "cannot read the snapshot file\n", "text/plain", head));
                std::printf(" -> 500 (cannot read %s)\n", qPrintable(m_file));
            } else {
                const QByteArray body = file.readAll();
                socket->write(response(200, "OK", body, "application/json", head));
                std::printf(" -> 200 (%lld bytes)\n", static_cast<long long>(body.size()));
            }
        }
        std::fflush(stdout);
        finish(socket);
    }

    void finish(QTcpSocket *socket)
    {
        m_pending.remove(socket);
        socket->disconnectFromHost();
    }

    QString m_file;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"orvane-sample-backend"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Serves a snapshot document at /api/v1/snapshot on 127.0.0.1, for trying Orvane ERP."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (default 8086; 0 takes any free port)."_s,
                                        u"PORT"_s, u"8086"_s);
    parser.addOption(portOption);
    parser.addPositionalArgument(u"FILE"_s, u"Snapshot JSON file (default: the bundled sample)."_s, u"[FILE]"_s);
    parser.process(application);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "orvane-sample-backend: the port must be a number from 0 to 65535, not \"%s\"\n",
                     qPrintable(parser.value(portOption)));
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "orvane-sample-backend: give at most one file\n");
        return 2;
    }
    const QString file = positional.isEmpty() ? QStringLiteral(SAMPLE_SNAPSHOT) : positional.first();

    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "orvane-sample-backend: cannot read %s: %s\n", qPrintable(file),
                     qPrintable(probe.errorString()));
        return 1;
    }
    // A document the client cannot read is still served (it shows the
    // client's offline state), but it is worth knowing about.
    const auto decoded = SnapshotJson::read(probe.readAll());
    if (!decoded)
        std::fprintf(stderr, "orvane-sample-backend: warning: the client will not read %s: %s\n", qPrintable(file),
                     qPrintable(decoded.error().message()));

    SampleBackend backend(QFileInfo(file).absoluteFilePath());
    if (!backend.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "orvane-sample-backend: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(backend.errorString()));
        return 1;
    }
    std::printf("Serving %s at http://127.0.0.1:%u/api/v1/snapshot (Ctrl+C stops)\n", qPrintable(file),
                unsigned(backend.port()));
    std::fflush(stdout);
    return application.exec();
}
