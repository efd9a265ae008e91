#include "net/NetworkSession.h"

#include "net/ExchangeHandoff.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace {

QPointer<QNetworkAccessManager> session;
QThread *sessionThread = nullptr;

// Gone while the application object still is. As the session's thread ends
// it closes the connections it kept, and closing a TLS connection asks for
// the application object: after it, Qt warns "invalid nullptr parameter" on
// every exit that followed an https request.
void endSession()
{
    if (session)
        QMetaObject::invokeMethod(
            session, [] { delete session.data(); }, Qt::BlockingQueuedConnection);
    if (sessionThread) {
        sessionThread->quit();
        sessionThread->wait();
        delete sessionThread;
        sessionThread = nullptr;
    }
    // Whoever still waited heard of the end on the session's thread.
    ExchangeHandoff::deliverEnded();
}

} // namespace

QNetworkAccessManager *NetworkSession::shared()
{
    if (!session) {
        Q_ASSERT(QCoreApplication::instance());
        if (!sessionThread) {
            sessionThread = new QThread;
            sessionThread->setObjectName(QStringLiteral("network"));
            sessionThread->start();
            qAddPostRoutine(&endSession);
        }
        auto *made = new QNetworkAccessManager;
        made->moveToThread(sessionThread);
        session = made;
    }
    return session;
}
