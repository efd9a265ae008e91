/*
 * Suspends a coroutine until its reply ends, and marks the thread while a reply's destruction is
 * what resumes it.
 */
#include "net/ReplyFinished.h"

#include <QNetworkReply>

#include <memory>
#include <utility>

namespace {

// Operations resumed from inside a dying session, on this thread.
thread_local int abandoned = 0;

} // namespace

ReplyFinished::ReplyFinished(QNetworkReply *reply)
    : m_reply(reply)
{
}

bool ReplyFinished::await_ready() const
{
    return !m_reply || m_reply->isFinished();
}

void ReplyFinished::await_suspend(std::coroutine_handle<> waiting)
{
    // Shared by both handlers: a finished reply is destroyed later too, and resuming the same
    // handle again then would be undefined behaviour.
    auto resumed = std::make_shared<bool>(false);
    QNetworkReply *reply = m_reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [waiting, resumed] {
        if (!std::exchange(*resumed, true))
            waiting.resume();
    });
    QObject::connect(reply, &QObject::destroyed, [waiting, resumed] {
        if (std::exchange(*resumed, true))
            return;
        // Raised just until the operation suspends again or ends; a count, not a flag, so nested
        // resumptions keep it above zero.
        ++abandoned;
        waiting.resume();
        --abandoned;
    });
}

bool ReplyFinished::resumingFromTeardown()
{
    return abandoned > 0;
}
