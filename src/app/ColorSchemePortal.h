#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

// The desktop's light or dark preference, as the settings portal publishes
// it for every toolkit (GNOME and KDE both do): the key "color-scheme" of the
// namespace "org.freedesktop.appearance", read once at start and followed as
// it changes (once asked to). Qt 6.4 does not follow it itself. Where no portal answers, or
// it answers with anything but a known number, the preference stays unknown.
class ColorSchemePortal : public QObject
{
    Q_OBJECT

public:
    // The portal's own numbers.
    enum class Scheme { noPreference = 0, dark = 1, light = 2 };

    // Asks the portal on `bus` (the session bus unless given) without
    // waiting for the answer.
    explicit ColorSchemePortal(QObject *parent = nullptr);
    ColorSchemePortal(const QDBusConnection &bus, QObject *parent);

    Scheme scheme() const { return m_scheme; }
    // Subscribes to the portal's changes and asks once more. The
    // subscription waits on the bus's answer, the first question does not.
    void followChanges();

    // A value as the portal sends it (wrapped in one or two variants) read
    // as a scheme; nothing for anything else.
    static std::optional<Scheme> schemeFrom(const QVariant &value);

Q_SIGNALS:
    void schemeChanged();

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void answered(QDBusPendingCallWatcher *call, const QString &method);
    void setScheme(Scheme scheme);

    QDBusConnection m_bus;
    Scheme m_scheme = Scheme::noPreference;
    // A change seen before the first answer is newer than that answer.
    bool m_changed = false;
    bool m_following = false;
};
