// orvane-sample-backend [--port PORT] [--no-store] [FILE]
//
// A stand-in backend for trying the client and for demonstrations: answers
// GET /api/v1/snapshot on 127.0.0.1 with the JSON file FILE (read again for
// every request, so edits show at the next refresh). Every other path is a
// 404. It listens on the loopback address only and is never installed.
//
// Like a static file server it names each version of the file: a strong
// ETag from its content and a Last-Modified from its modification time, and
// a request that names the version it has is answered 304 without a body.
// With --no-store the answers say "Cache-Control: no-store".

#include "json/SnapshotJson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Applies while the blank line that ends the head has not arrived; more bytes than this without it
// get a 431.
constexpr qsizetype maxRequestHead = 16 * 1024;
// Counted from the moment a connection is accepted; data that arrives does not restart it.
constexpr int idleTimeoutMs = 10'000;

struct Head
{
    int status = 200;
    QByteArray reason = "OK";
    QByteArray type = "text/plain";
    QList<QPair<QByteArray, QByteArray>> headers;
};

QByteArray response(const Head &head, const QByteArray &body, bool headOnly)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(head.status) + ' ' + head.reason + "\r\n";
    // A 304 has no body, so it describes none.
    if (head.status != 304) {
        out += "Content-Type: " + head.type + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    for (const auto &[name, value] : head.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!headOnly && head.status != 304)
        out += body;
    return out;
}

QByteArray response(int status, const QByteArray &reason, const QByteArray &body, bool headOnly)
{
    return response(Head{status, reason, "text/plain", {}}, body, headOnly);
}

// An HTTP date (RFC 9110's IMF-fixdate), always in English and in GMT.
QByteArray httpDate(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
}

std::optional<QDateTime> parseHttpDate(const QByteArray &text)
{
    const QDateTime time = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()),
                                                   u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

// Whether an If-None-Match list names `etag`: "*", or one of its tags by the
// weak comparison a GET is judged by (a W/ prefix does not count).
bool namesTag(const QByteArray &list, const QByteArray &etag)
{
    if (list.trimmed() == "*")
        return true;
    for (QByteArray tag : list.split(',')) {
        tag = tag.trimmed();
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == etag)
            return true;
    }
    return false;
}

// Whether a request for the version named by `etag` and `modified` may be
// answered 304. If-None-Match, when sent, decides alone; If-Modified-Since
// only counts without it.
bool isUnchanged(const QHash<QByteArray, QByteArray> &headers, const QByteArray &etag, const QDateTime &modified)
{
    if (const auto tags = headers.constFind("if-none-match"); tags != headers.constEnd())
        return namesTag(tags.value(), etag);
    if (const auto since = headers.constFind("if-modified-since"); since != headers.constEnd()) {
        const auto date = parseHttpDate(since.value());
        return date && modified.toSecsSinceEpoch() <= date->toSecsSinceEpoch();
    }
    return false;
}

class SampleBackend : public QObject
{
public:
    SampleBackend(QString file, bool noStore)
        : m_file(std::move(file))
        , m_noStore(noStore)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    // The port really in use, which differs from the requested one when that was 0.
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
                    socket->write(response(431, "Request Header Fields Too Large", "", false));
                    finish(socket);
                }
                return;
            }
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            QHash<QByteArray, QByteArray> headers;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            m_pending.remove(socket);
            answer(socket, requestLine, headers);
        });
    }

    void answer(QTcpSocket *socket, const QList<QByteArray> &requestLine, const QHash<QByteArray, QByteArray> &headers)
    {
        if (requestLine.size() != 3) {
            socket->write(response(400, "Bad Request", "", false));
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
            socket->write(response(405, "Method Not Allowed", "", false));
            std::printf(" -> 405\n");
        } else if (path != "/api/v1/snapshot") {
            socket->write(response(404, "Not Found", "not found\n", head));
            std::printf(" -> 404\n");
        } else {
            QFile file(m_file);
            if (!file.open(QIODevice::ReadOnly)) {
                socket->write(response(500, "Internal Server Error", "cannot read the snapshot file\n", head));
                std::printf(" -> 500 (cannot read %s)\n", qPrintable(m_file));
            } else {
                const QByteArray body = file.readAll();
                const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
                const QByteArray etag = '"'
                    + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
                Head answer{200, "OK", "application/json", {{"ETag", etag}, {"Last-Modified", httpDate(modified)}}};
                if (m_noStore)
                    answer.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
                if (isUnchanged(headers, etag, modified)) {
                    answer.status = 304;
                    answer.reason = "Not Modified";
                }
                socket->write(response(answer, body, head));
                if (answer.status == 304)
                    std::printf(" -> 304 (unchanged)\n");
                else
                    std::printf(" -> 200 (%lld bytes)\n", static_cast<long long>(body.size()));
            }
        }
        std::fflush(stdout);
        finish(socket);
    }

    void finish(QTcpSocket *socket)
    {
        m_pending.remove(socket);
        // Closes after the written bytes have gone out; abort() would discard them. The
        // `disconnected` signal then deletes the socket.
        socket->disconnectFromHost();
    }

    QString m_file;
    bool m_noStore = false;
    QTcpServer m_server;
    // The unfinished head of each connection.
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
    const QCommandLineOption noStoreOption(u"no-store"_s,
                                           u"Ask the client not to keep the answers (Cache-Control: no-store)."_s);
    parser.addOption(noStoreOption);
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

    SampleBackend backend(QFileInfo(file).absoluteFilePath(), parser.isSet(noStoreOption));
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
