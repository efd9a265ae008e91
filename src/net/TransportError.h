#pragma once

#include <QNetworkReply>
#include <QString>

// A failure of the HTTP exchange itself: no connection, a time-out, a broken transfer.
struct TransportError
{
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString message;
    bool timedOut = false;
};
