#pragma once

#include <QTemporaryDir>
#include <QUrl>

// Points the per-user settings store at a fresh temporary directory for as
// long as the object lives, so a test reads and writes a real settings file
// that nobody else sees.
class TestSettings
{
public:
    TestSettings();
    ~TestSettings();

    // The settings file the application writes.
    QString filePath() const;
    QString directory() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The settings file of a child process whose XDG_CONFIG_HOME is `configHome`.
QString settingsFileUnder(const QString &configHome);

// Writes the settings file that points the application at `baseUrl` under
// `configHome`, to be a child process's XDG_CONFIG_HOME; false where it
// cannot be written.
bool writeSettingsForChild(const QString &configHome, const QUrl &baseUrl);
