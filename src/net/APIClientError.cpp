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

QString errorMessage(const FetchError &error)
{
    struct Describe
    {
        QString operator()(const APIClientError &e) const { return e.errorDescription(); }
        QString operator()(const TransportError &e) const
        {
            // Qt calls a transfer time-out "Operation canceled", which would tell
            // the user they cancelled something.
            if (e.timedOut)
                return QCoreApplication::translate("APIClientError",
                                                   "The Orvane ERP server did not respond in time.");
            return e.message;
        }
        QString operator()(const PeerJson::ReadError &e) const
        {
            return QCoreApplication::translate("APIClientError", "The Orvane ERP server sent data that can't be read: %1")
                .arg(e.message());
        }
    };
    return std::visit(Describe{}, error);
}
