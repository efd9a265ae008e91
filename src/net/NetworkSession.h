#pragma once

#include "base/Expected.h"
#include "net/FetchError.h"
#include "net/HttpExchange.h"

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;
class QThread;

// The network thread: a thread of its own, the QNetworkAccessManager that
// lives on it, the replies of that manager (its ReplyRegistry) and the
// hand-over of each exchange's progress and outcome to the thread that
// waits for it. The application has one, `shared()`; a test may make its
// own. Callers wait on the thread that made the object (the UI thread) and
// never block on the network thread.
//
// The one order, from the start to the end of the process:
//
//  1. Start. The object makes the thread, named "network", and moves a
//     fresh manager onto it; `shared()` does so on first use, with Qt's
//     default settings, and registers step 5 as a post routine of the
//     application object. The thread itself starts with the first exchange
//     (or with step 4 when none ran), not while the window is being built;
//     what is queued to the manager before waits for it.
//  2. Hand-over. `HttpExchange::get` sees the manager lives on another
//     thread and calls `across`: the exchange is started on the network
//     thread, where the reply is registered with the ReplyRegistry and its
//     body arrives piece by piece. The waiting thread hears only of the
//     progress (at most one report queued at a time, carrying the latest
//     figures) and then of the outcome, first come first kept. An exchange
//     whose start is dropped unrun (the manager went away before the network
//     thread came to it) ends as unavailable.
//  3. Cancel. When a caller's `cancelWith` goes away (a load started later
//     deletes the earlier one's token), the abort is queued to the network
//     thread, the reply is aborted there at once and the caller resumes with
//     a cancelled error (TransportError::Kind::cancelled); a body that
//     arrived meanwhile is not read. A request the client gave up on is
//     never sent later: an exchange that timed out has its connection closed
//     at once, not kept, and after a network change the system reported
//     (`HttpExchange::renewConnections`) the next exchange starts on a fresh
//     connection, since a request written into a dead one must not reach the
//     backend once the link comes back.
//  4. Application quit. `aboutToQuit` reaches `close` directly: on the
//     network thread (this thread waits for it) every running reply is
//     aborted and the manager refuses new requests for good; then every
//     caller whose exchange has ended is resumed here at once, so no load or
//     update check stays suspended although this thread's loop no longer
//     turns.
//  5. Process end. `Shutdown::finish` first waits for Qt's global pool (an
//     export being written, snapshots being freed). If the reader pool is
//     still reading a snapshot nobody will see, it flushes the output and
//     ends the process at once with `_Exit` rather than wait seconds for the
//     read; nothing below runs then, and no request can be sent later, since
//     the sockets go with the process. Otherwise `main` returns and the
//     application object is destroyed. The object is deleted on the thread
//     that made it (`shared()`'s as a post routine of the application
//     object): it closes as in step 4 (for a teardown whose loop never
//     quit), deletes the manager on the network thread (a reply it deletes
//     unfinished resumes its operation there, which finds the registry
//     closed: nothing it asks for next reaches the dying manager), stops and
//     joins the thread, and resumes any caller still waiting, which finds no
//     session any more. The manager goes while the application object still exists:
//     as it ends, the thread closes the connections it kept, and closing a
//     TLS connection asks for the application object (Qt warns "invalid
//     nullptr parameter" on every exit that followed an https request
//     otherwise).
class NetworkSession : public QObject
{
    Q_OBJECT

public:
    using Result = Expected<HttpExchange::Answer, FetchError>;
    // An exchange as it runs on the network thread.
    using Exchange = QCoro::Task<Result> (*)(QPointer<QNetworkAccessManager> session, QNetworkRequest request,
                                             qint64 maxBodySize, const QObject *cancelWith,
                                             HttpExchange::Progress progress);

    NetworkSession();
    // Step 5.
    ~NetworkSession() override;

    NetworkSession(const NetworkSession &) = delete;
    NetworkSession &operator=(const NetworkSession &) = delete;

    // The manager on the network thread; none once the object is ending.
    QNetworkAccessManager *manager() const { return m_manager; }

    // The manager of the process-wide network thread, made on first use
    // (step 1) and kept until the application object goes away (step 5);
    // none after that.
    static QNetworkAccessManager *shared();

    // Step 2: runs `exchange` on the thread of `session`, a manager made by
    // a NetworkSession, and resumes the caller on the thread that made that
    // object with the outcome. `cancelWith` and `progress` belong to the
    // caller's thread: when `cancelWith` goes away the exchange is aborted
    // (step 3), and `progress` is called there. A caller on any other thread
    // is refused as unavailable.
    static QCoro::Task<Result> across(Exchange exchange, QPointer<QNetworkAccessManager> session,
                                      QNetworkRequest request, qint64 maxBodySize, const QObject *cancelWith,
                                      HttpExchange::Progress progress);

    // Step 4. Called again, or after the loop stopped, it does the same: a
    // closed session stays closed (a test that needs an open one makes a
    // new object).
    void close();

private:
    struct Handoff;
    using Shared = std::shared_ptr<Handoff>;

    // Resumes every caller whose exchange has ended, without waiting for
    // this thread's loop to deliver the outcome.
    void deliverEnded();
    // Starts the network thread once.
    void start();

    QThread *m_thread = nullptr;
    bool m_started = false;
    QPointer<QNetworkAccessManager> m_manager;
    // The hand-overs whose callers still wait.
    QList<Shared> m_waiting;
};
