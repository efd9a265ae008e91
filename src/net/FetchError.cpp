#include "net/FetchError.h"

#include <QCoreApplication>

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
                return QCoreApplication::translate("APIClientError", "The Orvane ERP server did not respond in time.");
            switch (e.tls) {
            case TransportError::Tls::none:
                break;
            case TransportError::Tls::untrustedAuthority:
                return QCoreApplication::translate(
                    "APIClientError",
                    "The Orvane ERP server's certificate is not from an authority this computer trusts.");
            case TransportError::Tls::expired:
                return QCoreApplication::translate(
                    "APIClientError",
                    "The Orvane ERP server's certificate has expired or is not valid yet. Check the computer's "
                    "date and time.");
            case TransportError::Tls::wrongHost:
                return QCoreApplication::translate(
                    "APIClientError",
                    "The Orvane ERP server's certificate is made out to another name than the one in the "
                    "address.");
            case TransportError::Tls::handshake:
                return QCoreApplication::translate(
                           "APIClientError", "A secure connection to the Orvane ERP server could not be set up: %1")
                    .arg(e.message);
            }
            switch (e.code) {
            case QNetworkReply::ConnectionRefusedError:
                return QCoreApplication::translate(
                    "APIClientError",
                    "The Orvane ERP server refused the connection. Check the address and that the server "
                    "is running.");
            case QNetworkReply::HostNotFoundError:
                return QCoreApplication::translate(
                    "APIClientError",
                    "The Orvane ERP server's name could not be found. Check the address and the network "
                    "connection.");
            case QNetworkReply::UnknownNetworkError:
                // Among them: the host or the network unreachable, in Qt's words.
                return QCoreApplication::translate("APIClientError", "The Orvane ERP server can't be reached: %1")
                    .arg(e.message);
            default:
                return e.message;
            }
        }
        QString operator()(const PeerJson::ReadError &e) const
        {
            return QCoreApplication::translate("APIClientError",
                                               "The Orvane ERP server sent data that can't be read: %1")
                .arg(e.message());
        }
    };
    return std::visit(Describe{}, error);
}

bool isNetworkFailure(const FetchError &error)
{
    const auto *transport = std::get_if<TransportError>(&error);
    if (!transport)
        return false;
    if (transport->timedOut)
        return true;
    switch (transport->code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}
