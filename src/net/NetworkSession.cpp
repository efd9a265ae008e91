#include "net/NetworkSession.h"

#include "net/ReplyRegistry.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QThread>

#include <coroutine>
#include <optional>
#include <utility>

namespace {

// The manager a NetworkSession makes: an exchange finds through it the
// object that hands its outcome over.
class Manager : public QNetworkAccessManager
{
public:
    explicit Manager(NetworkSession &owner)
        : m_owner(&owner)
    {
    }
    NetworkSession *owner() const { return m_owner; }

private:
    NetworkSession *const m_owner;
};

NetworkSession *sharedSession = nullptr;
bool sharedEnded = false;

// Step 5 for the shared session, as a post routine of the application object.
// A caller resumed meanwhile that asks for the session gets none.
void endShared()
{
    sharedEnded = true;
    delete sharedSession;
    sharedSession = nullptr;
}

} // namespace

// One exchange between the thread that waits for it and the network thread.
struct NetworkSession::Handoff
{
    // Where reports for the waiting thread are queued: the object, which
    // lives there. Reports for a handoff already delivered are dropped when
    // they arrive, and those still queued when it goes are dropped with it.
    QPointer<NetworkSession> inbox;
    // The waiting thread's own.
    HttpExchange::Progress progress;

    // The network thread's own: going away aborts the exchange.
    std::unique_ptr<QObject> cancelToken;

    // Shared by both threads.
    QMutex mutex;
    std::optional<Result> result;
    bool delivered = false;
    std::coroutine_handle<> waiting;
    qint64 received = 0;
    std::optional<qint64> total;
    bool progressQueued = false;

    // On the waiting thread: resumes the caller once, when the outcome is in.
    static void deliver(const Shared &handoff)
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

    // On the network thread: the outcome, first come first kept. The report
    // is queued under the lock, so the waiting thread cannot see the outcome
    // before it is queued.
    static void finish(const Shared &handoff, Result result)
    {
        QMutexLocker lock(&handoff->mutex);
        if (handoff->result)
            return;
        handoff->result = std::move(result);
        QMetaObject::invokeMethod(
            handoff->inbox, [handoff] { deliver(handoff); }, Qt::QueuedConnection);
    }

    // On the waiting thread: the latest progress, however many pieces
    // arrived since the last report.
    static void reportProgress(const Shared &handoff)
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

    // Ends the handoff as unavailable when its start was dropped unrun: the
    // manager went away before the network thread came to it.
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

    static QCoro::Task<void> runThere(Shared handoff, Exchange exchange, QPointer<QNetworkAccessManager> session,
                                      QNetworkRequest request, qint64 maxBodySize, bool cancellable,
                                      bool reportsProgress)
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
};

NetworkSession::NetworkSession()
    : m_thread(new QThread)
{
    Q_ASSERT(QCoreApplication::instance());
    m_thread->setObjectName(QStringLiteral("network"));
    auto *made = new Manager(*this);
    made->moveToThread(m_thread);
    m_manager = made;
    // Direct: quitting must not wait for a turn of this thread's loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &NetworkSession::close, Qt::DirectConnection);
}

NetworkSession::~NetworkSession()
{
    close();
    if (m_manager) {
        QNetworkAccessManager *manager = m_manager;
        QMetaObject::invokeMethod(
            manager, [manager] { delete manager; }, Qt::BlockingQueuedConnection);
    }
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    // Whoever still waited heard of the end on the network thread.
    deliverEnded();
}

QNetworkAccessManager *NetworkSession::shared()
{
    if (!sharedSession) {
        if (sharedEnded)
            return nullptr;
        sharedSession = new NetworkSession;
        qAddPostRoutine(&endShared);
    }
    return sharedSession->manager();
}

void NetworkSession::start()
{
    if (m_started)
        return;
    m_started = true;
    m_thread->start();
}

void NetworkSession::close()
{
    start();
    // The replies are the network thread's to abort. Its callers here hear
    // of the ends at once, whether or not this thread's loop turns.
    if (m_manager && m_thread->isRunning()) {
        QNetworkAccessManager *manager = m_manager;
        QMetaObject::invokeMethod(
            manager, [manager] { ReplyRegistry::of(*manager).close(); }, Qt::BlockingQueuedConnection);
    }
    deliverEnded();
}

void NetworkSession::deliverEnded()
{
    const QList<Shared> handoffs = m_waiting;
    for (const Shared &handoff : handoffs)
        Handoff::deliver(handoff);
}

QCoro::Task<NetworkSession::Result> NetworkSession::across(Exchange exchange, QPointer<QNetworkAccessManager> session,
                                                           QNetworkRequest request, qint64 maxBodySize,
                                                           const QObject *cancelWith, HttpExchange::Progress progress)
{
    const auto *manager = dynamic_cast<const Manager *>(session.data());
    const QPointer<NetworkSession> owner(manager ? manager->owner() : nullptr);
    if (!owner || owner->thread() != QThread::currentThread())
        co_return HttpExchange::unavailableError();
    owner->start();
    auto handoff = std::make_shared<Handoff>();
    handoff->inbox = owner;
    handoff->progress = std::move(progress);
    const bool reportsProgress = bool(handoff->progress);
    const QPointer<const QObject> token(cancelWith);

    // The abort is queued to the network thread, where the token lives.
    QMetaObject::Connection cancelling;
    if (cancelWith) {
        cancelling = connect(cancelWith, &QObject::destroyed, owner, [handoff, session] {
            if (session)
                QMetaObject::invokeMethod(session, [handoff] { handoff->cancelToken.reset(); });
        });
    }

    owner->m_waiting.append(handoff);
    auto guard = std::make_shared<Handoff::StartGuard>();
    guard->handoff = handoff;
    QMetaObject::invokeMethod(session,
                              [guard, exchange, session, request = std::move(request), maxBodySize,
                               cancellable = cancelWith != nullptr, reportsProgress]() mutable {
                                  guard->started = true;
                                  Handoff::runThere(guard->handoff, exchange, session, std::move(request), maxBodySize,
                                                    cancellable, reportsProgress);
                              });
    guard.reset();

    Handoff::Delivered delivered(handoff);
    Result result = co_await delivered;
    // The object may be ending: its destructor resumes whoever still waits.
    if (owner)
        owner->m_waiting.removeOne(handoff);
    disconnect(cancelling);
    if (cancelWith && !token)
        co_return HttpExchange::cancelledError();
    co_return result;
}
