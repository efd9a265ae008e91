#include "net/ReplyRegistry.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <memory>
#include <utility>

ReplyRegistry &ReplyRegistry::of(QNetworkAccessManager &session)
{
    if (auto *existing = session.findChild<ReplyRegistry *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ReplyRegistry(session);
}

ReplyRegistry::ReplyRegistry(QNetworkAccessManager &session)
    : QObject(&session)
{
    // Direct: quitting must not wait for another turn of the loop.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == thread())
        connect(app, &QCoreApplication::aboutToQuit, this, &ReplyRegistry::close, Qt::DirectConnection);
}

void ReplyRegistry::watch(QNetworkReply *reply)
{
    m_replies.removeIf([](const QPointer<QNetworkReply> &r) { return !r || r->isFinished(); });
    m_replies.append(reply);
}

ReplyRegistry::Finished::Finished(ReplyRegistry &registry, QNetworkReply *reply)
    : m_registry(&registry)
    , m_reply(reply)
{
}

bool ReplyRegistry::Finished::await_ready() const
{
    return !m_reply || m_reply->isFinished();
}

void ReplyRegistry::Finished::await_suspend(std::coroutine_handle<> waiting)
{
    auto resumed = std::make_shared<bool>(false);
    QNetworkReply *reply = m_reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [waiting, resumed] {
        if (!std::exchange(*resumed, true))
            waiting.resume();
    });
    // The session deletes its replies before its other children: the
    // registry is still there to be told.
    QObject::connect(reply, &QObject::destroyed, m_registry, [waiting, resumed, registry = m_registry] {
        if (std::exchange(*resumed, true))
            return;
        if (registry)
            registry->m_closing = true;
        waiting.resume();
    });
}

void ReplyRegistry::close()
{
    Q_ASSERT(thread() == QThread::currentThread());
    m_closing = true;
    const auto replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void ReplyRegistry::renewConnections(QNetworkAccessManager &session)
{
    m_renewConnections = true;
    // On the next turn of the loop: the exchange that asks may still hold its reply.
    QMetaObject::invokeMethod(
        this,
        [this, manager = QPointer<QNetworkAccessManager>(&session)] {
            if (manager)
                renewIfDue(*manager);
        },
        Qt::QueuedConnection);
}

void ReplyRegistry::renewIfDue(QNetworkAccessManager &session)
{
    m_replies.removeIf([](const QPointer<QNetworkReply> &r) { return !r || r->isFinished(); });
    // Dropping the cache also ends the session's connection thread, which
    // running exchanges still use: they go first.
    if (!m_renewConnections || !m_replies.isEmpty())
        return;
    m_renewConnections = false;
    session.clearConnectionCache();
}
