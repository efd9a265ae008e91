#pragma once

#include <QTemporaryDir>
#include <QUrl>

// Points the per-user settings store, and the state folder ($XDG_STATE_HOME),
// at a fresh temporary directory for as long as the object lives, so a test
// reads and writes real settings and state files that nobody else sees.
class TestSettings
{
public:
    TestSettings();
    ~TestSettings();

    // The settings file the application writes.
    QString filePath() const;
    QString directory() const { return m_dir.path(); }
    // What XDG_STATE_HOME names meanwhile.
    QString stateDirectory() const { return m_dir.path() + QStringLiteral("/state"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_stateHomeBefore;
    bool m_hadStateHome = false;
};

// The settings file of a child process whose XDG_CONFIG_HOME is `configHome`.
QString settingsFileUnder(const QString &configHome);

// Writes the settings file that points the application at `baseUrl` under
// `configHome`, to be a child process's XDG_CONFIG_HOME; false where it
// cannot be written.
bool writeSettingsForChild(const QString &configHome, const QUrl &baseUrl);
