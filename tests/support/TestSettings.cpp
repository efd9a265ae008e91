#include "TestSettings.h"

#include "identity/AppIdentity.h"

#include <QSettings>

TestSettings::TestSettings()
{
    if (!m_dir.isValid())
        qFatal("No temporary directory for the settings: %s", qPrintable(m_dir.errorString()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

TestSettings::~TestSettings() = default;

QString TestSettings::filePath() const
{
    return QSettings(AppIdentity::settingsOrganization, AppIdentity::settingsApplication).fileName();
}
