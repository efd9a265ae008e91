#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

// The exchanges of one session still waiting for their answer. When the
// application quits, or is torn down without its loop quitting, each of them
// is aborted while the session still lives: every operation waiting on one
// then finishes instead of staying suspended for good, and requests made
// through the session after that fail at once. Lives on the session's thread,
// the only one that reads its state, and goes away with the session.
class ReplyRegistry : public QObject
{
    Q_OBJECT

public:
    // The registry of `session`, made on first use as its child.
    static ReplyRegistry &of(QNetworkAccessManager &session);

    // Keeps `reply` until it has finished.
    void watch(QNetworkReply *reply);

    // Aborts every reply still running; requests after that fail at once.
    // Called from another thread, it waits until the session's thread has
    // done so.
    void close();
    bool isClosing() const { return m_closing; }

    // The kept connections may be dead (an exchange timed out, the system
    // reported a network change): the next exchange that finds no other
    // running starts on a fresh connection.
    void renewConnections() { m_renewConnections = true; }
    // Drops the kept connections when that is due and nothing runs.
    void renewIfDue(QNetworkAccessManager &session);

    // Accepts requests again after `close`, for a session that is reused
    // once the application has been told to quit (tests do).
    void reopen() { m_closing = false; }

private:
    explicit ReplyRegistry(QNetworkAccessManager &session);

    QList<QPointer<QNetworkReply>> m_replies;
    bool m_closing = false;
    bool m_renewConnections = false;
};
