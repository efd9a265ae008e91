#pragma once

#include "net/SecretStore.h"

#include <QObject>
#include <QString>

#include <memory>

class QSettings;

// The backend address, kept in the per-user settings store under "erpBaseURL".
// The text is kept exactly as typed; trimming and parsing happen only when a
// load derives its client from it.
//
// An address with a password ("https://user:password@host") is the one
// exception: the settings file, which others may read, keeps it without the
// password, and the whole address goes to the SecretStore. Reading puts the
// two together again.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    static QString defaultBaseURL();
    static QString storeKey();

    // Reads the store once; nothing is written until the first assignment
    // (except that an address stored with its password in the clear by an
    // older version is moved to the secret store at once).
    explicit AppSettings(QObject *parent = nullptr);
    AppSettings(SecretStore::Place secrets, QObject *parent = nullptr);
    ~AppSettings() override;

    QString baseURL() const { return m_baseURL; }

    // Announces, stores, then writes the store and flushes it to disk, every
    // time, also when the value is unchanged, so the last keystroke survives
    // the process being killed right after it.
    void setBaseURL(const QString &baseURL);

    // Where the last address with a password went.
    const SecretStore &secrets() const { return m_secrets; }

Q_SIGNALS:
    // Emitted before the new value is stored. Carries no data.
    void objectWillChange();

private:
    void persist();

    std::unique_ptr<QSettings> m_store;
    SecretStore m_secrets;
    QString m_baseURL;
    bool m_secretMayBeStored = false;
};
