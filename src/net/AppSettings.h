#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSettings;

// The backend address, kept in the per-user settings store under "erpBaseURL".
// The text is kept exactly as typed; trimming and parsing happen only when a
// load derives its client from it.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    static QString defaultBaseURL();
    static QString storeKey();

    // Reads the store once; nothing is written until the first assignment.
    explicit AppSettings(QObject *parent = nullptr);
    ~AppSettings() override;

    QString baseURL() const { return m_baseURL; }

    // Announces, stores, then writes the store and flushes it to disk, every
    // time, also when the value is unchanged, so the last keystroke survives
    // the process being killed right after it.
    void setBaseURL(const QString &baseURL);

Q_SIGNALS:
    // Emitted before the new value is stored. Carries no data.
    void objectWillChange();

private:
    std::unique_ptr<QSettings> m_store;
    QString m_baseURL;
};
