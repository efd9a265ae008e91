/*
 * Keeps a TestHttpServer on a second thread and passes each call to it through m_onThread,
 * blocking the caller until it has run. The calls must come from another thread than m_thread, or
 * they would deadlock.
 */
#include "TestHttpServerThread.h"

#include <QMetaObject>

TestHttpServerThread::TestHttpServerThread()
{
    m_thread.setObjectName(QStringLiteral("TestHttpServer"));
    m_onThread.moveToThread(&m_thread);
    m_thread.start();
    // Made on its thread, so that its sockets belong to that thread's event loop.
    QMetaObject::invokeMethod(
        &m_onThread,
        [this] {
            m_server = new TestHttpServer;
            m_baseUrl = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
}

TestHttpServerThread::~TestHttpServerThread()
{
    // Before quit(), because a blocking call needs the thread's event loop still running to carry
    // it out.
    QMetaObject::invokeMethod(
        &m_onThread, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TestHttpServerThread::route(const QByteArray &path, TestHttpServer::Response response)
{
    QMetaObject::invokeMethod(
        &m_onThread, [this, &path, &response] { m_server->route(path, std::move(response)); },
        Qt::BlockingQueuedConnection);
}

qint64 TestHttpServerThread::bodyBytesSent()
{
    qint64 sent = 0;
    QMetaObject::invokeMethod(
        &m_onThread, [this, &sent] { sent = m_server->bodyBytesSent(); }, Qt::BlockingQueuedConnection);
    return sent;
}
