#pragma once

#include <QObject>

class QSocketNotifier;

// Makes SIGTERM, SIGHUP and SIGINT (a session that ends, `kill`, Ctrl+C in a
// terminal) quit the application as Ctrl+Q does, so that pending writes are
// done and the single-instance lock and socket are removed. The handler only
// wakes the event loop through a pipe; the quit runs there. A second signal
// finds the system's default action again and ends the process at once.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    // One per process; installs the handlers.
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

private:
    void received();

    QSocketNotifier *m_notifier = nullptr;
};
