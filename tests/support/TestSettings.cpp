#include "TestSettings.h"

#include "identity/AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

TestSettings::TestSettings()
{
    if (!m_dir.isValid())
        qFatal("No temporary directory for the settings: %s", qPrintable(m_dir.errorString()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    m_hadStateHome = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    m_stateHomeBefore = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", stateDirectory().toUtf8());
}

TestSettings::~TestSettings()
{
    if (m_hadStateHome)
        qputenv("XDG_STATE_HOME", m_stateHomeBefore);
    else
        qunsetenv("XDG_STATE_HOME");
}

QString TestSettings::filePath() const
{
    // Named, not asked of a QSettings: one made here would read the file
    // before the test's store does, and the store would not see it damaged.
    return settingsFileUnder(m_dir.path());
}

QString settingsFileUnder(const QString &configHome)
{
    // Where QSettings keeps the application's settings under XDG_CONFIG_HOME.
    return configHome + u"/"_s + AppIdentity::settingsOrganization + u"/"_s + AppIdentity::settingsApplication
        + u".conf"_s;
}

bool writeSettingsForChild(const QString &configHome, const QUrl &baseUrl)
{
    if (!QDir(configHome).mkpath(AppIdentity::settingsOrganization))
        return false;
    QFile settings(settingsFileUnder(configHome));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    return settings.write("[General]\nerpBaseURL=" + baseUrl.toString().toUtf8() + "\n") > 0 && settings.flush();
}
