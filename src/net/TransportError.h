#pragma once

#include <QNetworkReply>
#include <QString>

// A failure of the HTTP exchange itself: no connection, a time-out, a broken transfer.
struct TransportError
{
    // What the certificate check found when a secure connection failed.
    enum class Tls { none, untrustedAuthority, expired, wrongHost, handshake };

    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString message; // Qt's own words, kept as they are
    bool timedOut = false;
    Tls tls = Tls::none;
};
