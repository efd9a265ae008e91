#include "net/APIClientError.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString APIClientError::errorDescription() const
{
    switch (m_kind) {
    case Kind::serverStatus:
        return QCoreApplication::translate("APIClientError", "The Orvane ERP server returned status %1.")
            .arg(QString::number(m_statusCode));
    case Kind::invalidBaseURL:
        return QCoreApplication::translate("APIClientError", "The Orvane ERP server address is invalid.");
    case Kind::invalidResponse:
        return QCoreApplication::translate("APIClientError", "The Orvane ERP server returned an unreadable response.");
    }
    return QString();
}
