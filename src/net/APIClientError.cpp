#include "net/APIClientError.h"

#include <QCoreApplication>
#include <QLocale>

QString APIClientError::errorDescription() const
{
    switch (m_kind) {
    case Kind::serverStatus:
        return QCoreApplication::translate("APIClientError", "The Orvane ERP server returned status %1.")
            .arg(QString::number(m_number));
    case Kind::invalidBaseURL:
        return QCoreApplication::translate("APIClientError", "The Orvane ERP server address is invalid.");
    case Kind::unsupportedScheme:
        return QCoreApplication::translate("APIClientError",
                                           "The Orvane ERP server address must start with http:// or https://.");
    case Kind::invalidResponse:
        return QCoreApplication::translate("APIClientError", "The Orvane ERP server returned an unreadable response.");
    case Kind::responseTooLarge:
        return QCoreApplication::translate("APIClientError",
                                           "The Orvane ERP server sent more than %1. Check that the address leads to "
                                           "the Orvane ERP server and not to another service.")
            .arg(QLocale().formattedDataSize(m_number, 0, QLocale::DataSizeTraditionalFormat));
    }
    return QString();
}
