#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QTimer;
namespace QKeychain {
class Job;
}

// Where the backend address goes when it carries a password: the desktop's
// secret store (the Secret Service, through QtKeychain) where one answers,
// otherwise a settings file of its own that only its owner may read. Never
// the settings file, which others may read. One entry: the whole address.
//
// The two places hold one address at a time, the newest. The owner-only file
// exists only while it holds something newer than the secret store (a write
// the secret store failed or did not answer in time, or one made at quit),
// so a read takes the file first when it is there; the next answer of the
// secret store takes the file's address over and removes the file.
//
// The secret store is asked asynchronously, one job at a time; writes that
// come meanwhile wait, and only the newest is written once the job ends.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    enum class Place {
        secretService, // the desktop's secret store, the file when it fails
        fileOnly,      // the owner-only file only
    };

    // A secret store that has not answered in this time counts as failed
    // for the job it was given.
    static constexpr std::chrono::milliseconds secretServiceTimeout = std::chrono::seconds(5);
    // Keystrokes closer together than this make one write.
    static constexpr std::chrono::milliseconds writePause = std::chrono::milliseconds(400);

    // The owner-only file lives beside `settingsFile`.
    explicit SecretStore(const QString &settingsFile, Place place = Place::secretService, QObject *parent = nullptr);
    // What the secret store has not confirmed yet goes to the file.
    ~SecretStore() override;

    // Starts reading. Returns the answer at once when the owner-only file
    // holds it, or when there is nothing to ask; otherwise returns nothing
    // and emits readFinished when the secret store answers or its time is up.
    std::optional<std::optional<QString>> read();
    bool isReading() const { return m_reading != nullptr; }

    // The newest address to keep; nothing removes the one kept. Returns at
    // once: the owner-only file is written now, the secret store after a
    // pause in which no newer write came.
    void write(const std::optional<QString> &address);
    // Writes without the pause (an address moved out of the settings file).
    void writeNow(const std::optional<QString> &address);

    // Everything is where it belongs: no write waits or runs.
    bool isSettled() const;
    // Why the newest address is kept nowhere; none while it is kept.
    const std::optional<QString> &problem() const { return m_problem; }

    // Where the last read or write that was kept went.
    bool usedSecretService() const { return m_usedSecretService; }
    QString filePath() const { return m_filePath; }

Q_SIGNALS:
    void readFinished(const std::optional<QString> &address);
    // The problem came, went or changed.
    void problemChanged();
    // isSettled() became true.
    void settled();

private:
    std::optional<std::optional<QString>> readFile() const;
    bool writeFile(const std::optional<QString> &address);
    bool removeFile();
    void storeWanted();
    void jobFinished(QKeychain::Job *job, quint64 serial);
    void jobTimedOut();
    // Keeps the newest in the owner-only file, for as long as the secret
    // store has not confirmed it.
    void keepInFile();
    void setProblem(std::optional<QString> problem);
    void checkSettled();

    QString m_filePath;
    Place m_place;
    bool m_usedSecretService = false;
    std::optional<QString> m_problem;

    QPointer<QObject> m_reading; // the job asking

    QTimer *m_readTimeout;

    std::optional<QString> m_wanted; // the newest address, nothing for none
    quint64 m_wantedSerial = 0;      // 0 until something was written
    quint64 m_keychainSerial = 0;    // of the newest write the secret store confirmed
    quint64 m_fileSerial = 0;        // of the address the file holds, 0 when it holds none
    QTimer *m_pause;
    QPointer<QObject> m_job; // the job writing
    quint64 m_jobSerial = 0;
    QTimer *m_jobTimeout;
};
