#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

class QTcpSocket;

// A small scriptable HTTP/1.1 server on 127.0.0.1 with a free port, for
// testing the clients against real sockets. Each path answers with a canned
// response, which may also misbehave on purpose.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    enum class Behaviour {
        normal,       // status line, headers, body
        stall,        // accept the request and never answer
        drip,         // send the whole answer in small pieces with pauses
        closeMidBody, // send the head and the first `cutAfter` bytes of the body, then close
        closeAtOnce,  // close the connection without a byte
        raw,          // send `body` as it is, with no HTTP framing, then close
        endless,      // send the head, then `body` over and over until the peer closes
                      // (or `endlessBytes` are sent)
    };

    struct Response
    {
        int status = 200;
        QByteArray reason; // "OK" etc. when empty
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool contentLength = true; // send a Content-Length header
        Behaviour behaviour = Behaviour::normal;
        qsizetype dripBytes = 16;                // piece size for `drip`
        std::chrono::milliseconds dripPause{50}; // pause between pieces for `drip`
        qsizetype cutAfter = 0;                  // body bytes sent before `closeMidBody`
        qint64 endlessBytes = qint64(8) << 30;   // where `endless` gives up
        std::chrono::milliseconds holdFor{0};    // a pause before anything is answered
        bool keepAlive = false;                  // `normal` only: the connection stays open for the next request
        // Answer 304 without a body to a request whose If-None-Match names
        // the "ETag" header above, or whose If-Modified-Since repeats the
        // "Last-Modified" one, as a static file server does.
        bool honoursValidators = false;

        static Response json(QByteArray body, int status = 200);
        // A body sent with "Content-Encoding: deflate" (a zlib stream).
        static Response deflated(const QByteArray &plain);
        // A body sent with "Content-Encoding: gzip".
        static Response gzipped(const QByteArray &plain);
        static Response redirect(const QByteArray &location, int status = 302);
        // A JSON body with an "ETag" (and a "Last-Modified" when given) that
        // later requests are answered 304 for.
        static Response validated(QByteArray body, const QByteArray &etag, const QByteArray &lastModified = {});
        QByteArray header(const QByteArray &name) const;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;                       // with the query, as sent
        QHash<QByteArray, QByteArray> headers; // names lower-cased
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // The answer for a path (without query); unknown paths answer 404.
    void route(const QByteArray &path, Response response);

    // A port on 127.0.0.1 that nobody listens on: taken from the system, then freed.
    static quint16 closedPort();

    // http://127.0.0.1:<port>
    QUrl baseUrl() const;
    quint16 port() const;

    // The link to the client drops (a VPN that went down) or comes back.
    // While it is down nothing that clients send is read, and nothing is
    // answered; with `refuseNew` new connections are refused as well. What
    // a client sent meanwhile on a connection it has since closed is gone;
    // on one it still holds open it arrives when the link comes back.
    void setLinkDown(bool down, bool refuseNew = false);

    // Connections the clients hold open.
    int openConnections() const { return int(m_pending.size()); }

    const QList<Request> &requests() const { return m_requests; }
    int requestCount(const QByteArray &path) const;
    // Body bytes of answers written so far (heads not counted).
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Response &response);
    void drip(QTcpSocket *socket, QByteArray rest, Response response);
    void stream(QTcpSocket *socket, const Response &response);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    bool m_linkDown = false;
    quint16 m_port = 0; // kept while the link is down and nothing listens
    qint64 m_bodyBytesSent = 0;
};
