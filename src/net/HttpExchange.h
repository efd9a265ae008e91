#pragma once

#include "base/Expected.h"
#include "net/FetchError.h"
#include "net/HttpValidators.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace HttpExchange {

// How much of a body has arrived, and how much the answer announced when it
// did (for a compressed answer, both count what travels).
using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;

// A 2xx answer: its whole body and the validators that name it; or, to a
// conditional request, 304 Not Modified, without a body.
struct Answer
{
    QByteArray body;
    HttpValidators validators;
    bool notModified = false;
    // What the answer said of keeping it and how it travelled, as sent
    // ("Cache-Control", "Content-Encoding"); empty when it said nothing.
    QByteArray cacheControl;
    QByteArray contentEncoding;

    // The answer's Cache-Control says "no-store": no copy of it is to be kept
    // on disk. ("private" and the others allow a copy of the user's own.)
    bool forbidsStoring() const;
};

// Sends one GET through `session` and waits for the whole answer without
// blocking the thread. Classifies the outcome as the clients need it:
//  - an address without the scheme http or https is never sent
//    (unsupportedScheme), since Qt would answer a file: or data: address with
//    a made-up status 200; nor is one without a host (invalidBaseURL);
//  - a body longer than `maxBodySize`, announced or sent, aborts the exchange
//    at once (responseTooLarge);
//  - a failure before an HTTP status arrived (or while the body was coming)
//    is a TransportError; a transfer time-out is marked as such, since Qt
//    reports it as "Operation canceled", and a failed TLS handshake carries
//    what the certificate check found;
//  - an answer without an HTTP status is invalidResponse;
//  - a status outside 200-299 is serverStatus, whether or not Qt calls it an error
//    (for 429 and 503 with when the backend asked to be tried again, if it did),
//    except 304 to a request that carries If-None-Match or If-Modified-Since:
//    that is an Answer marked notModified;
//  - those validators go only to the origin (scheme, host, port) of the
//    request: a redirect elsewhere is asked afresh without them, where a 304
//    is serverStatus like any other;
//  - a compressed body may unpack at any ratio: the ceiling bounds what it
//    unpacks to, and a body that can't be unpacked says so;
//  - when `cancelWith` is given and goes away before the answer is in, the
//    exchange is aborted at once and ends as cancelled;
//  - `progress`, when given, hears of every piece of the body as it arrives.
// The body is collected as it arrives (BoundedBody), on the thread the
// session lives on: when that is not the caller's, the exchange runs there and
// the caller hears only of its progress and its outcome (NetworkSession).
QCoro::Task<Expected<Answer, FetchError>> get(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                              qint64 maxBodySize, const QObject *cancelWith = nullptr,
                                              Progress progress = {});

// The next exchange through `session` starts on a fresh connection: the
// system reported a network change, and the kept ones may be dead. Callable
// from any thread. An exchange that timed out does the same by itself.
void renewConnections(QPointer<QNetworkAccessManager> session);

// What `get` reports when the session is gone or closing.
FetchError unavailableError();
// What `get` reports for an exchange whose `cancelWith` went away.
FetchError cancelledError();

} // namespace HttpExchange
