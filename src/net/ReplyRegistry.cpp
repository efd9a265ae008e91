#include "net/ReplyRegistry.h"

#include "net/ExchangeHandoff.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <utility>

namespace {

// Every registry alive, for the teardown that runs without the loop having
// quit: only a plain function can be called then.
QList<QPointer<ReplyRegistry>> &registries()
{
    static QList<QPointer<ReplyRegistry>> all;
    return all;
}

void closeAll()
{
    const auto all = registries();
    for (const QPointer<ReplyRegistry> &registry : all) {
        if (registry)
            registry->close();
    }
}

} // namespace

ReplyRegistry &ReplyRegistry::of(QNetworkAccessManager &session)
{
    if (auto *existing = session.findChild<ReplyRegistry *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ReplyRegistry(session);
}

ReplyRegistry::ReplyRegistry(QNetworkAccessManager &session)
    : QObject(&session)
{
    QList<QPointer<ReplyRegistry>> &all = registries();
    all.removeIf([](const QPointer<ReplyRegistry> &r) { return !r; });
    // Registered once, however many registries come and go.
    qRemovePostRoutine(&closeAll);
    qAddPostRoutine(&closeAll);
    all.append(this);
    // Direct: quitting must not wait for a turn of the session's own thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ReplyRegistry::close, Qt::DirectConnection);
}

void ReplyRegistry::watch(QNetworkReply *reply)
{
    m_replies.removeIf([](const QPointer<QNetworkReply> &r) { return !r || r->isFinished(); });
    m_replies.append(reply);
}

void ReplyRegistry::close()
{
    if (thread() != QThread::currentThread()) {
        // The replies are the session's thread's to abort. Its callers here
        // hear of the ends at once, whether or not this thread's loop turns.
        if (thread()->isRunning())
            QMetaObject::invokeMethod(this, &ReplyRegistry::close, Qt::BlockingQueuedConnection);
        ExchangeHandoff::deliverEnded();
        return;
    }
    m_closing = true;
    const auto replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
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
