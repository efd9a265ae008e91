#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <coroutine>

class QNetworkAccessManager;
class QNetworkReply;

// The exchanges of one session still waiting for their answer, and whether
// the session still takes requests. Closing it aborts each of them while the
// session still lives: every operation waiting on one then finishes instead
// of staying suspended for good, and requests made through the session after
// that fail at once. Lives on the session's thread, the only one that reads
// its state or closes it, and goes away with the session.
//
// A session of the application's thread is closed when the application
// quits; one of the network thread is closed by its NetworkSession, which
// states the order of the whole teardown.
class ReplyRegistry : public QObject
{
    Q_OBJECT

public:
    // The registry of `session`, made on first use as its child.
    static ReplyRegistry &of(QNetworkAccessManager &session);

    // Keeps `reply` until it has finished.
    void watch(QNetworkReply *reply);

    // Awaits a reply: resumes the waiting operation when the reply has
    // finished, or when the session deletes it unfinished as the session
    // goes away (a wait on `finished` alone would never end then). The
    // registry is closing from then on: nothing the resumed operation asks
    // the dying session for may reach it.
    class Finished
    {
    public:
        Finished(ReplyRegistry &registry, QNetworkReply *reply);

        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const { }

    private:
        QPointer<ReplyRegistry> m_registry;
        QPointer<QNetworkReply> m_reply;
    };
    Finished finished(QNetworkReply *reply) { return Finished(*this, reply); }

    // Aborts every reply still running; requests after that fail at once,
    // for good.
    void close();
    bool isClosing() const { return m_closing; }

    // The kept connections may be dead (an exchange timed out, the system
    // reported a network change): they are dropped as soon as no exchange
    // runs, at the latest before the next one starts, so that it starts on
    // a fresh connection and a request written into a dead one never reaches
    // the backend once the link comes back.
    void renewConnections(QNetworkAccessManager &session);
    // Drops the kept connections when that is due and nothing runs.
    void renewIfDue(QNetworkAccessManager &session);

private:
    explicit ReplyRegistry(QNetworkAccessManager &session);

    QList<QPointer<QNetworkReply>> m_replies;
    bool m_closing = false;
    bool m_renewConnections = false;
};
