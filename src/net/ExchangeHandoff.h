#pragma once

#include "base/Expected.h"
#include "net/FetchError.h"
#include "net/HttpExchange.h"

#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QObject;

// Runs an exchange on the thread its session lives on and hands the answer
// to the waiting thread whole: the body arrives, piece by piece, on the
// session's thread, and the waiting thread only hears of its progress (at most
// one report queued at a time) and then of the outcome.
namespace ExchangeHandoff {

using Result = Expected<HttpExchange::Answer, FetchError>;
// An exchange as it runs on its session's own thread.
using Exchange = QCoro::Task<Result> (*)(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                         qint64 maxBodySize, const QObject *cancelWith,
                                         HttpExchange::Progress progress);

// Runs `exchange` on `session`'s thread and resumes the caller on its own
// thread with the outcome. `cancelWith` and `progress` belong to the caller's
// thread: when `cancelWith` goes away the exchange is aborted there, and
// `progress` is called here.
QCoro::Task<Result> across(Exchange exchange, QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                           qint64 maxBodySize, const QObject *cancelWith, HttpExchange::Progress progress);

// Resumes, on this thread, every caller whose exchange has already ended
// elsewhere. Their outcomes are otherwise delivered by this thread's event
// loop; a teardown that closes a session on another thread after that loop
// has stopped calls this so that no caller stays suspended.
void deliverEnded();

} // namespace ExchangeHandoff
