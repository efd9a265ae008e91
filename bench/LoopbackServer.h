#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QUrl>

// An HTTP server on 127.0.0.1 that answers every request with one JSON body.
// It runs on a thread of its own, so that sending a large body costs the
// measured event loop nothing.
class LoopbackServer : public QThread
{
    Q_OBJECT

public:
    LoopbackServer();
    ~LoopbackServer() override;

    // Starts listening; false when no port could be had.
    bool listen();
    QUrl baseUrl() const;

    void setBody(QByteArray body);
    QByteArray body() const;

protected:
    void run() override;

private:
    mutable QMutex m_mutex;
    QByteArray m_body;
    quint16 m_port = 0;
    bool m_ready = false;
};
