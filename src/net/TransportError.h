#pragma once

#include <QNetworkReply>
#include <QString>

// A failure of the HTTP exchange itself: no connection, a time-out, a broken transfer.
struct TransportError
{
    // What the certificate check found when a secure connection failed.
    enum class Tls { none, untrustedAuthority, expired, wrongHost, handshake };
    // Whether the exchange failed, or was given up by the client: a caller
    // that no longer waits for it cancelled it (its message only says so).
    enum class Kind { failed, cancelled };

    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString message; // Qt's own words, kept as they are
    bool timedOut = false;
    Tls tls = Tls::none;
    Kind kind = Kind::failed;
};
