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
    }
    return session;
}
