#include "net/ExchangeHandoff.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace ExchangeHandoff {
namespace {

// One exchange between the thread that waits for it and the session's thread.
struct Handoff
{
    // Where reports for the waiting thread are queued; lives on that thread.
    QObject *inbox = nullptr;
    // The waiting thread's own.
    HttpExchange::Progress progress;

    // The session's thread's own: going away aborts the exchange.
    std::unique_ptr<QObject> cancelToken;

    // Shared by both threads.
    QMutex mutex;
    std::optional<Result> result;
    bool delivered = false;
    std::coroutine_handle<> waiting;
    qint64 received = 0;
    std::optional<qint64> total;
    bool progressQueued = false;
};

using Shared = std::shared_ptr<Handoff>;

// The handoffs this thread waits for, for `deliverEnded`.
QList<Shared> &waitedFor()
{
    thread_local QList<Shared> handoffs;
    return handoffs;
}

// Each waiting thread's inbox. Reports for a handoff already delivered are
// dropped when they arrive, so the inbox outlives every handoff.
QObject *inboxOfThisThread()
{
    thread_local std::unique_ptr<QObject> inbox = std::make_unique<QObject>();
    return inbox.get();
}

// On the waiting thread: resumes the caller once, when the outcome is in.
void deliver(const Shared &handoff)
{
    std::coroutine_handle<> waiting;
    {
        QMutexLocker lock(&handoff->mutex);
        if (!handoff->result || handoff->delivered || !handoff->waiting)
            return;
        handoff->delivered = true;
        waiting = std::exchange(handoff->waiting, {});
    }
    waiting.resume();
}

// On the session's thread: the outcome, first come first kept. The report is
// queued under the lock, so the waiting thread cannot see the outcome before
// it is queued.
void finish(const Shared &handoff, Result result)
{
    QMutexLocker lock(&handoff->mutex);
    if (handoff->result)
        return;
    handoff->result = std::move(result);
    QMetaObject::invokeMethod(
        handoff->inbox, [handoff] { deliver(handoff); }, Qt::QueuedConnection);
}

// On the waiting thread: the latest progress, however many pieces arrived
// since the last report.
void reportProgress(const Shared &handoff)
{
    qint64 received = 0;
    std::optional<qint64> total;
    {
        QMutexLocker lock(&handoff->mutex);
        handoff->progressQueued = false;
        if (handoff->delivered)
            return;
        received = handoff->received;
        total = handoff->total;
    }
    handoff->progress(received, total);
}

// Ends the handoff as "not available" when its start was dropped unrun: the
// session went away before its thread came to it.
struct StartGuard
{
    Shared handoff;
    bool started = false;
    ~StartGuard()
    {
        if (!started)
            finish(handoff, HttpExchange::unavailableError());
    }
};

QCoro::Task<void> runThere(Shared handoff, Exchange exchange, QPointer<QNetworkAccessManager> session,
                           QNetworkRequest request, qint64 maxBodySize, bool cancellable, bool reportsProgress)
{
    if (cancellable)
        handoff->cancelToken = std::make_unique<QObject>();
    HttpExchange::Progress progress;
    if (reportsProgress) {
        progress = [handoff](qint64 received, std::optional<qint64> total) {
            QMutexLocker lock(&handoff->mutex);
            handoff->received = received;
            handoff->total = total;
            if (std::exchange(handoff->progressQueued, true))
                return;
            QMetaObject::invokeMethod(
                handoff->inbox, [handoff] { reportProgress(handoff); }, Qt::QueuedConnection);
        };
    }
    QCoro::Task<Result> running = exchange(std::move(session), std::move(request), maxBodySize,
                                           handoff->cancelToken.get(), std::move(progress));
    Result result = co_await running;
    handoff->cancelToken.reset();
    finish(handoff, std::move(result));
}

// Resumes the waiting coroutine with the outcome, at once when it is in.
class Delivered
{
public:
    explicit Delivered(Shared handoff)
        : m_handoff(std::move(handoff))
    {
    }

    bool await_ready() const { return false; }
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        QMutexLocker lock(&m_handoff->mutex);
        if (m_handoff->result) {
            m_handoff->delivered = true;
            return false;
        }
        m_handoff->waiting = waiting;
        return true;
    }
    Result await_resume()
    {
        QMutexLocker lock(&m_handoff->mutex);
        return std::move(*m_handoff->result);
    }

private:
    Shared m_handoff;
};

} // namespace

QCoro::Task<Result> across(Exchange exchange, QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                           qint64 maxBodySize, const QObject *cancelWith, HttpExchange::Progress progress)
{
    if (!session)
        co_return HttpExchange::unavailableError();
    auto handoff = std::make_shared<Handoff>();
    handoff->inbox = inboxOfThisThread();
    handoff->progress = std::move(progress);
    const bool reportsProgress = bool(handoff->progress);
    const QPointer<const QObject> token(cancelWith);

    // The abort is queued to the session's thread, where the token lives.
    QMetaObject::Connection cancelling;
    if (cancelWith) {
        cancelling = QObject::connect(cancelWith, &QObject::destroyed, handoff->inbox, [handoff, session] {
            if (session)
                QMetaObject::invokeMethod(session, [handoff] { handoff->cancelToken.reset(); });
        });
    }

    waitedFor().append(handoff);
    auto guard = std::make_shared<StartGuard>();
    guard->handoff = handoff;
    QMetaObject::invokeMethod(session,
                              [guard, exchange, session, request = std::move(request), maxBodySize,
                               cancellable = cancelWith != nullptr, reportsProgress]() mutable {
                                  guard->started = true;
                                  runThere(guard->handoff, exchange, session, std::move(request), maxBodySize,
                                           cancellable, reportsProgress);
                              });
    guard.reset();

    Delivered delivered(handoff);
    Result result = co_await delivered;
    waitedFor().removeOne(handoff);
    QObject::disconnect(cancelling);
    if (cancelWith && !token)
        co_return HttpExchange::cancelledError();
    co_return result;
}

void deliverEnded()
{
    const QList<Shared> handoffs = waitedFor();
    for (const Shared &handoff : handoffs)
        deliver(handoff);
}

} // namespace ExchangeHandoff
