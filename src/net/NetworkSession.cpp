#include "net/NetworkSession.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

QNetworkAccessManager *NetworkSession::shared()
{
    static QPointer<QNetworkAccessManager> session;
    if (!session) {
        Q_ASSERT(QCoreApplication::instance());
        session = new QNetworkAccessManager(QCoreApplication::instance());
        // Gone while the application object still is. As the session's
        // thread ends it closes the connections it kept, and closing a TLS
        // connection asks for the application object: after it, Qt warns
        // "invalid nullptr parameter" on every exit that followed an https
        // request.
        qAddPostRoutine([] { delete session; });
    }
    return session;
}
