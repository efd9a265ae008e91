/*
 * Answers HTTP requests over real sockets from a table of canned responses. Bytes that arrive
 * gather per socket in m_pending until a head is complete; the request is then recorded, its path
 * looked up without the query, and a copy of the routed response handed to answer(). That method
 * writes it whole, or lets drip() and stream() continue from timers and socket signals. Everything
 * runs on the event loop of the server's thread, which therefore has to keep turning for anything
 * to be answered.
 */
#include "TestHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

TestHttpServer::Response TestHttpServer::Response::json(QByteArray body, int status)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    response.body = std::move(body);
    return response;
}

TestHttpServer::Response TestHttpServer::Response::deflated(const QByteArray &plain)
{
    // HTTP's deflate coding is a zlib stream, which is what remains once Qt's own 4-byte length is
    // cut off.
    Response response = json(qCompress(plain, 9).mid(4)); // qCompress prefixes the length
    response.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    return response;
}

TestHttpServer::Response TestHttpServer::Response::gzipped(const QByteArray &plain)
{
    // A gzip member around the raw deflate data of a zlib stream: qCompress
    // writes a 4-byte length, a 2-byte zlib head and a 4-byte checksum.
    const QByteArray zlib = qCompress(plain, 9);
    // The CRC-32 a gzip trailer carries, taken bit by bit over the plain bytes, not the compressed
    // ones; the register starts as all ones and is inverted at the end.
    quint32 crc = 0xffffffffu;
    for (const char c : plain) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const auto littleEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        // Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    // Skips 4 + 2 bytes in front and drops 4 behind, 10 in all: of a 30-byte result, the 20 bytes
    // from offset 6 to 25 are kept.
    body += zlib.mid(6, zlib.size() - 10);
    body += littleEndian(crc);
    body += littleEndian(quint32(plain.size()));
    Response response = json(body);
    response.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return response;
}

TestHttpServer::Response TestHttpServer::Response::redirect(const QByteArray &location, int status)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), location));
    return response;
}

TestHttpServer::Response TestHttpServer::Response::validated(QByteArray body, const QByteArray &etag,
                                                             const QByteArray &lastModified)
{
    Response response = json(std::move(body));
    response.headers.append(qMakePair(QByteArray("ETag"), etag));
    if (!lastModified.isEmpty())
        response.headers.append(qMakePair(QByteArray("Last-Modified"), lastModified));
    response.honoursValidators = true;
    return response;
}

QByteArray TestHttpServer::Response::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

// Whether a server that keeps `response`'s validators would answer `request` 304.
bool notModified(const TestHttpServer::Response &response, const TestHttpServer::Request &request)
{
    if (!response.honoursValidators || response.status != 200)
        return false;
    const QByteArray etag = response.header("ETag");
    // When If-None-Match is present it decides alone, and a date that matches cannot turn a
    // differing tag into a 304. The value is compared whole, so a list of tags does not match.
    if (const auto match = request.headers.constFind("if-none-match"); match != request.headers.constEnd())
        return !etag.isEmpty() && match.value() == etag;
    const QByteArray lastModified = response.header("Last-Modified");
    const auto since = request.headers.constFind("if-modified-since");
    return since != request.headers.constEnd() && !lastModified.isEmpty() && since.value() == lastModified;
}

} // namespace

quint16 TestHttpServer::closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free one; a return value of 0 means that listening failed.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // A set-up that fails stops the test here, in every build, instead of
    // showing later as a confusing failure.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("The test server cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
    // Remembered because serverPort() gives 0 once the server is closed, while baseUrl() and a
    // later setLinkDown(false) still need the number.
    m_port = m_server.serverPort();
}

TestHttpServer::~TestHttpServer()
{
    // A copy of the keys, since abort() emits disconnected and that handler removes the socket
    // from m_pending during the loop.
    const auto sockets = m_pending.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

void TestHttpServer::route(const QByteArray &path, Response response)
{
    m_routes.insert(path, std::move(response));
}

QUrl TestHttpServer::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port()));
}

quint16 TestHttpServer::port() const
{
    return m_port;
}

int TestHttpServer::requestCount(const QByteArray &path) const
{
    int count = 0;
    for (const Request &request : m_requests) {
        // A request for "/a?x=1" counts towards "/a"; pass the path without a query, or nothing
        // matches.
        if (request.path.split('?').first() == path)
            ++count;
    }
    return count;
}

void TestHttpServer::onNewConnection()
{
    // Several clients may be waiting behind one signal, so the queue is emptied. An entry in
    // m_pending, even with an empty buffer, is also what openConnections() counts.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_pending.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::setLinkDown(bool down, bool refuseNew)
{
    m_linkDown = down;
    if (down && refuseNew) {
        m_server.close();
    } else if (!down && !m_server.isListening()) {
        // The same port again, so that addresses handed out before the link went down still work.
        m_server.listen(QHostAddress::LocalHost, m_port);
    }
    if (!down) {
        // The readyRead signals for bytes that came in meanwhile have already been spent, so each
        // open socket is read here by hand. m_linkDown has to be false by now, or onReadyRead()
        // would return at once.
        for (QTcpSocket *socket : m_pending.keys())
            onReadyRead(socket);
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // Left in the socket: a client that closes meanwhile takes it with it.
    if (m_linkDown)
        return;
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // Requests without a body are all this server expects; answer each head.
    for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);

        Request request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        m_requests.append(request);
        Q_EMIT requestReceived();

        const QByteArray path = request.path.split('?').first();
        Response response;
        if (auto it = m_routes.constFind(path); it != m_routes.constEnd()) {
            response = it.value();
            if (notModified(response, request)) {
                // Changes the local copy only; the route keeps its body and status for a request
                // without matching validators. The headers, the ETag among them, still go out.
                response.status = 304;
                response.reason = "Not Modified";
                response.body.clear();
                response.contentLength = false;
            }
        } else {
            response.status = 404;
            response.body = "not found";
        }
        answer(socket, response);
    }
}

void TestHttpServer::answer(QTcpSocket *socket, const Response &response)
{
    if (response.holdFor.count() > 0) {
        Response held = response;
        // Cleared in the copy, so that the second call goes on to the answer instead of waiting
        // again.
        held.holdFor = {};
        const QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.holdFor, this, [this, guard, held] {
            // The client may have hung up during the pause, and the socket may even be deleted by
            // then.
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                answer(guard, held);
        });
        return;
    }
    switch (response.behaviour) {
    case Behaviour::stall:
        // The socket stays open and in m_pending until the client gives up or the server is
        // destroyed.
        return;
    case Behaviour::closeAtOnce:
        socket->abort();
        return;
    case Behaviour::raw:
        socket->write(response.body);
        // Unlike abort(), this lets the queued bytes go out before the connection closes.
        socket->disconnectFromHost();
        return;
    default:
        break;
    }

    QByteArray reason = response.reason;
    if (reason.isEmpty())
        reason = response.status >= 200 && response.status < 300 ? "OK" : "Status";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // An endless body has no length to announce, so its end is the close of the connection. With
    // closeMidBody the full size is still announced, which is how the client can tell that bytes
    // are missing.
    if (response.contentLength && response.behaviour != Behaviour::endless)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    const bool keepAlive = response.keepAlive && response.behaviour == Behaviour::normal;
    head += keepAlive ? "\r\n" : "Connection: close\r\n\r\n";

    switch (response.behaviour) {
    case Behaviour::closeMidBody:
        socket->write(head + response.body.left(response.cutAfter));
        socket->flush();
        // abort() throws away what is still queued, so the part is flushed and given 20 ms to
        // leave. With the socket as context, the timer is dropped if the socket is deleted first.
        QTimer::singleShot(20, socket, [socket] { socket->abort(); });
        return;
    case Behaviour::drip:
        drip(socket, head + response.body, response);
        return;
    case Behaviour::endless:
        socket->write(head);
        stream(socket, response);
        return;
    default:
        // Two writes: a large body is not copied once more behind the head.
        socket->write(head);
        socket->write(response.body);
        // Counted when queued on the socket, which may be before the client has received the
        // bytes.
        m_bodyBytesSent += response.body.size();
        if (!keepAlive)
            socket->disconnectFromHost();
        return;
    }
}

void TestHttpServer::drip(QTcpSocket *socket, QByteArray rest, Response response)
{
    const QPointer<QTcpSocket> guard(socket);
    socket->write(rest.left(response.dripBytes));
    // dripBytes must be above zero, or the rest never shrinks. With 16, an answer of 40 bytes,
    // head included, goes out as 16, 16 and 8 with two pauses, and the connection closes right
    // after the last piece.
    rest.remove(0, response.dripBytes);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(response.dripPause, this, [this, guard, rest = std::move(rest), response] {
        if (guard)
            drip(guard, rest, response);
    });
}

void TestHttpServer::stream(QTcpSocket *socket, const Response &response)
{
    // Pieces of at least 64 KiB, topped up whenever the socket has written
    // most of what it holds, so a fast reader is never kept waiting.
    QByteArray piece = response.body.isEmpty() ? QByteArray(" ") : response.body;
    // Doubling keeps whole copies of the body: 100 bytes grow to 102400, and a single space to
    // exactly 65536.
    while (piece.size() < (64 << 10))
        piece += piece;
    // Shared, because connect() stores a copy of the lambda and both copies must advance the same
    // count.
    auto sent = std::make_shared<qint64>(0);
    const auto topUp = [socket, piece, sent, limit = response.endlessBytes] {
        if (*sent >= limit)
            return;
        // At most about four pieces are queued at a time, which bounds memory with a slow reader.
        // Whole pieces are written, so the total may pass the limit by less than one: a limit of
        // 100000 with 65536-byte pieces sends 131072.
        while (socket->bytesToWrite() < 4 * piece.size() && *sent < limit) {
            socket->write(piece);
            *sent += piece.size();
        }
        if (*sent >= limit)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}
