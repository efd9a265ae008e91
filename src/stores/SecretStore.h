#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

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
// The secret store is asked asynchronously, one job at a time, each job one
// await with its time-out; writes that come meanwhile wait, and only the
// newest is written once the job ends. The rules, and the tests that hold
// them: docs/password-store.md.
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

    // The address kept, none when none is (or the secret store did not
    // answer in time). Done at once when the owner-only file holds it, or
    // when there is nothing to ask.
    QCoro::Task<std::optional<QString>> read();

    // The newest address to keep; nothing removes the one kept. Returns at
    // once: the owner-only file is written now, the secret store after a
    // pause in which no newer write came.
    void write(const std::optional<QString> &address);
    // Writes without the pause (an address moved out of the settings file).
    void writeNow(const std::optional<QString> &address);

    // Everything is where it belongs: no read, pause or job is under way.
    bool isSettled() const;
    // Why the newest address is kept nowhere; none while it is kept.
    const std::optional<QString> &problem() const { return m_problem; }

    // Where the last read or write that was kept went.
    bool usedSecretService() const { return m_usedSecretService; }
    QString filePath() const { return m_filePath; }

Q_SIGNALS:
    // The problem came, went or changed.
    void problemChanged();

private:
    void want(const std::optional<QString> &address);
    void storeAfterPause(quint64 serial);
    // Writes the newest to the secret store unless a job already does: the
    // job under way takes the newest up when it ends.
    void storeNewest();
    QCoro::Task<> storeInSecretService();
    // Keeps the newest in the owner-only file, for as long as the secret
    // store has not confirmed it.
    void keepInFile();
    std::optional<std::optional<QString>> readFile() const;
    bool writeFile(const std::optional<QString> &address);
    bool removeFile();
    void setProblem(std::optional<QString> problem);

    QString m_filePath;
    Place m_place;
    bool m_usedSecretService = false;
    std::optional<QString> m_problem;

    std::optional<QString> m_wanted; // the newest address, nothing for none
    quint64 m_wantedSerial = 0;      // 0 until something was written
    quint64 m_triedSerial = 0;       // of the newest write a job was given
    quint64 m_keychainSerial = 0;    // of the newest write the secret store confirmed
    quint64 m_fileSerial = 0;        // of the address the file holds, 0 when it holds none
    quint64 m_pausedSerial = 0;      // of the write whose keystroke pause is not over, 0 for none
    int m_pauses = 0;                // keystroke pauses not yet over
    bool m_reading = false;
    bool m_storing = false; // a job is under way
    bool m_lateJob = false; // ... and has not answered within its time
};
