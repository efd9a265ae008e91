#pragma once

#include "TestHttpServer.h"

#include <QThread>

// A TestHttpServer on a thread of its own, so that answering (a large body,
// say) costs the calling thread's event loop nothing. Routes are set from the
// calling thread; each call returns once the server has taken it.
class TestHttpServerThread
{
public:
    TestHttpServerThread();
    ~TestHttpServerThread();

    TestHttpServerThread(const TestHttpServerThread &) = delete;
    TestHttpServerThread &operator=(const TestHttpServerThread &) = delete;

    void route(const QByteArray &path, TestHttpServer::Response response);
    QUrl baseUrl() const { return m_baseUrl; }
    // Body bytes the server has written so far.
    qint64 bodyBytesSent();

private:
    QThread m_thread;
    QObject m_onThread;                 // moved to m_thread: where calls to the server run
    TestHttpServer *m_server = nullptr; // made, used and deleted on m_thread
    QUrl m_baseUrl;
};
