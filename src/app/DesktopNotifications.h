#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// The desktop's notification server (org.freedesktop.Notifications): shows
// one notification of the application at a time, each replacing the one
// before rather than stacking, withdraws it, and passes on what the user did
// with it. Whether a server is there is asked once (its name owned, or
// activatable on demand) and followed as servers come and go; without one
// nothing is sent and nothing fails. Texts are shown as given: a server that
// reads markup in the body gets it escaped.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    explicit DesktopNotifications(QObject *parent = nullptr);
    DesktopNotifications(const QDBusConnection &bus, QObject *parent);

    // Unknown until the bus has answered; false without a session bus.
    std::optional<bool> isAvailable() const { return m_available; }

    struct Notice
    {
        QString summary;
        QString body;
        // Pairs of an action's key and its label; "default" is what a click
        // on the notification does.
        QStringList actions;
    };
    // Shows `notice` in place of the one shown before, if any.
    void show(const Notice &notice);
    // Withdraws the notification shown, if any.
    void withdraw();
    bool isShown() const { return m_id != 0 || m_pending; }

Q_SIGNALS:
    void availabilityChanged();
    // The user chose the action `key` of the notification shown.
    void actionInvoked(const QString &key);
    // The notification shown is gone (expired, dismissed or withdrawn).
    void closed();

private Q_SLOTS:
    void serverActionInvoked(uint id, const QString &key);
    void serverClosed(uint id, uint reason);

private:
    void ask();
    void setAvailable(bool available);
    void askCapabilities();
    void sent(QDBusPendingCallWatcher *call, quint64 serial);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    std::optional<bool> m_available;
    // The server's id of the notification shown; 0 for none.
    uint m_id = 0;
    // A Notify is on its way; a withdrawal meanwhile waits for its id.
    bool m_pending = false;
    bool m_withdrawWhenSent = false;
    quint64 m_serial = 0;
    // Until the server says otherwise, it may read markup in the body.
    bool m_bodyMarkup = true;
};
