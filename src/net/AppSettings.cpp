#include "net/AppSettings.h"

#include "identity/AppIdentity.h"
#include "net/AddressSecret.h"

#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

QString AppSettings::defaultBaseURL()
{
    return u"http://127.0.0.1:8086"_s;
}

QString AppSettings::storeKey()
{
    return u"erpBaseURL"_s;
}

AppSettings::AppSettings(QObject *parent)
    : AppSettings(SecretStore::Place::secretService, parent)
{
}

AppSettings::AppSettings(SecretStore::Place secrets, QObject *parent)
    : QObject(parent)
    , m_store(std::make_unique<QSettings>(AppIdentity::settingsOrganization, AppIdentity::settingsApplication))
    , m_secrets(m_store->fileName(), secrets)
{
    // A value that isn't text (a list, say, from a hand-edited file) counts as
    // no value. An unreadable file reads as empty: the default applies.
    const QVariant stored = m_store->value(storeKey());
    m_baseURL = stored.typeId() == QMetaType::QString ? stored.toString() : defaultBaseURL();
    // Only an address with a user can have left a secret behind: others never
    // ask the secret store anything.
    m_secretMayBeStored = AddressSecret::hasUser(m_baseURL) || QFile::exists(m_secrets.filePath());
    if (!AddressSecret::split(m_baseURL).password.isEmpty()) {
        // A password in the clear, from before passwords were kept apart.
        persist();
    } else if (AddressSecret::hasUser(m_baseURL)) {
        // The secret belongs to this address only while the file still
        // names it; an address changed by hand since does not get it.
        const std::optional<QString> secret = m_secrets.read();
        if (secret && AddressSecret::split(*secret).address == m_baseURL)
            m_baseURL = *secret;
    }
}

AppSettings::~AppSettings() = default;

void AppSettings::setBaseURL(const QString &baseURL)
{
    Q_EMIT objectWillChange();
    m_baseURL = baseURL;
    persist();
}

void AppSettings::persist()
{
    // A store that can't be written costs the persistence and nothing else.
    const AddressSecret::Parts parts = AddressSecret::split(m_baseURL);
    if (!parts.password.isEmpty()) {
        m_secrets.write(m_baseURL);
        m_secretMayBeStored = true;
    } else if (m_secretMayBeStored) {
        m_secrets.clear();
        m_secretMayBeStored = false;
    }
    m_store->setValue(storeKey(), parts.address);
    m_store->sync();
}
