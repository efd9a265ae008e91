/*
 * Answers each HTTP request on a loopback port with the current body, then closes the connection.
 * listen() starts the thread and polls until run() has published its port, or 0 on failure. run()
 * then serves from its own event loop until the destructor quits that loop and waits for the
 * thread. The body crosses between threads under the mutex, so it can be replaced while the server
 * runs.
 */
#include "LoopbackServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer()
{
    quit();
    wait();
}

bool LoopbackServer::listen()
{
    // Cleared before start(), or the loop below could accept the result of an earlier run.
    m_ready = false;
    start();
    // The thread reports its port (or 0) through m_port once it listens.
    while (true) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_ready)
                return m_port != 0;
        }
        QThread::msleep(1);
    }
}

QUrl LoopbackServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

void LoopbackServer::setBody(QByteArray body)
{
    QMutexLocker lock(&m_mutex);
    m_body = std::move(body);
}

QByteArray LoopbackServer::body() const
{
    QMutexLocker lock(&m_mutex);
    return m_body;
}

void LoopbackServer::run()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which serverPort() then tells.
    const bool listening = server.listen(QHostAddress::LocalHost, 0);
    {
        QMutexLocker lock(&m_mutex);
        m_port = listening ? server.serverPort() : 0;
        m_ready = true;
    }
    if (!listening)
        return;

    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // One buffer per connection, kept alive by the lambda, since the headers may arrive in
            // several reads.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                // Copied once, so that Content-Length and the bytes sent agree even if setBody()
                // runs in between.
                const QByteArray answer = body();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: "
                              + QByteArray::number(answer.size()) + "\r\n\r\n");
                socket->write(answer);
                // Closes only after the pending bytes are written.
                socket->disconnectFromHost();
            });
        }
    });
    exec();
}
