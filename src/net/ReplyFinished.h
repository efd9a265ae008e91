#pragma once

#include <QPointer>

#include <coroutine>

class QNetworkReply;

// Awaits a reply: resumes the waiting operation when the reply has finished,
// or when it is destroyed unfinished. A session deletes its replies without
// finishing them when it goes away, and a wait on `finished` alone would
// never end then.
class ReplyFinished
{
public:
    explicit ReplyFinished(QNetworkReply *reply);

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const { }

    // True while an operation runs that was resumed from inside a session's
    // teardown: nothing it asks for next may reach a session.
    static bool resumingFromTeardown();

private:
    QPointer<QNetworkReply> m_reply;
};
