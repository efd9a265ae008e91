#pragma once

#include <QString>

#include <optional>

// Where the backend address goes when it carries a password: the desktop's
// secret store (the Secret Service, through QtKeychain) where one answers,
// otherwise a settings file of its own that only its owner may read. Never
// the settings file, which others may read. One entry: the whole address.
//
// Every call finishes before it returns (the secret store is asked over
// D-Bus, with a time-out), so that a keystroke's address is kept when the
// next one comes. Once the secret store has failed, only the file is used
// for the rest of the process.
class SecretStore
{
public:
    enum class Place {
        secretService, // the desktop's secret store, the file when it fails
        fileOnly,      // the owner-only file only
    };

    // The owner-only file lives beside `settingsFile`.
    SecretStore(const QString &settingsFile, Place place = Place::secretService);

    std::optional<QString> read();
    // False when neither place kept it.
    bool write(const QString &address);
    void clear();

    // Where the last successful read or write went.
    bool usedSecretService() const { return m_usedSecretService; }
    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
    bool m_secretServiceFailed = false;
    bool m_usedSecretService = false;
};
