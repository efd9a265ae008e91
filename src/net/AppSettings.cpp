#include "net/AppSettings.h"

#include "identity/AppIdentity.h"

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
    : QObject(parent)
    , m_store(std::make_unique<QSettings>(AppIdentity::settingsOrganization, AppIdentity::settingsApplication))
{
    // A value that isn't text (a list, say, from a hand-edited file) counts as
    // no value. An unreadable file reads as empty: the default applies.
    const QVariant stored = m_store->value(storeKey());
    m_baseURL = stored.typeId() == QMetaType::QString ? stored.toString() : defaultBaseURL();
}

AppSettings::~AppSettings() = default;

void AppSettings::setBaseURL(const QString &baseURL)
{
    Q_EMIT objectWillChange();
    m_baseURL = baseURL;
    // A store that can't be written costs the persistence and nothing else.
    m_store->setValue(storeKey(), m_baseURL);
    m_store->sync();
}
