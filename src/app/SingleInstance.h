#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one running application per settings file, so that two processes
// never write the one setting at the same time.
//
// The first process takes a lock file in the user's runtime directory and
// listens on a local socket beside it. A later start finds the lock taken,
// asks the running process over the socket to bring its window forward, and
// ends. A lock left behind by a process that died is recognised as stale
// (its process is gone) and taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role { primary, secondary, unreachable };

    // key names the instance; use keyForSettingsFile() in the application.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands the activation to the running process. Waits
    // at most timeoutMs for a running process that is still starting up to
    // answer; unreachable means one holds the lock but never answered.
    Role start(int timeoutMs = 3000);

    // The instance's name for a settings file: per user, per file.
    static QString keyForSettingsFile(const QString &settingsFile);

    QString lockFilePath() const;
    QString serverName() const;

Q_SIGNALS:
    // Another start of the application asked for the window.
    void activationRequested();

private:
    bool listen();

    QString m_key;
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
