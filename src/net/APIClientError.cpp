#include "net/APIClientError.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

// When a backend asked to be tried again, as the user's clock reads it: the
// time alone today, with the date on another day.
QString retryTime(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    const QLocale locale;
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == QDate::currentDate())
        return time;
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + time;
}

} // namespace

QString APIClientError::errorDescription() const
{
    switch (m_kind) {
    case Kind::serverStatus: {
        QString said;
        if (m_number == 503)
            said = QCoreApplication::translate("APIClientError",
                                               "The Orvane ERP server is unavailable or under maintenance (status "
                                               "503).");
        else if (m_number == 429)
            said = QCoreApplication::translate("APIClientError",
                                               "The Orvane ERP server is busy and asks for fewer requests (status "
                                               "429).");
        else
            return QCoreApplication::translate("APIClientError", "The Orvane ERP server returned status %1.")
                .arg(QString::number(m_number));
        if (m_retryAt)
            said += u' '
                + QCoreApplication::translate("APIClientError", "It asked to be tried again at %1.")
                      .arg(retryTime(*m_retryAt));
        return said;
    }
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
    case Kind::headersTooLarge:
        return QCoreApplication::translate("APIClientError", "The server's answer headers are too large.");
    }
    return QString();
}
