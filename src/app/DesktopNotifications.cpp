/*
 * Talks to the notification server over D-Bus without blocking on its method calls: each is sent
 * asynchronously and its answer arrives in a watcher's callback. ask() finds out whether a server
 * can be reached and ends in setAvailable(), which also has askCapabilities() decide how bodies
 * are sent. show() sends a notice, and sent() stores the id the server gives it. withdraw() and
 * both server signals work by that id, so m_id, m_pending and m_serial must change together as
 * calls and answers overlap.
 */
#include "app/DesktopNotifications.h"

#include "identity/AppIdentity.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString interface = u"org.freedesktop.Notifications"_s;
// A server that does not answer by then is taken as none.
constexpr int callTimeoutMs = 5000;

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // Without a bus the answer is already known, so it is set directly and no watcher is made. No
    // signal is needed, since nothing can be connected to an object still under construction.
    if (!m_bus.isConnected()) {
        m_available = false;
        return;
    }
    m_bus.connect(service, path, interface, u"ActionInvoked"_s, this, SLOT(serverActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, u"NotificationClosed"_s, this, SLOT(serverClosed(uint, uint)));
    // Follows NameOwnerChanged for the server's name.
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // A server gone takes its notification with it.
                if (newOwner.isEmpty())
                    m_id = 0;
                // Asked again even when the owner has gone, because the bus may still be able to
                // start a server on demand.
                ask();
            });
    ask();
}

// Owned now, or started by the bus when first called.
void DesktopNotifications::ask()
{
    const QDBusMessage owned = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                              u"org.freedesktop.DBus"_s, u"NameHasOwner"_s)
        << service;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(owned, callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<bool> reply = *finished;
        // An error and a plain "no" are treated alike: both lead to the second question, and only
        // its answer can make the server unavailable.
        if (!reply.isError() && reply.value()) {
            setAvailable(true);
            return;
        }
        const QDBusMessage activatable = QDBusMessage::createMethodCall(
            u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
            u"ListActivatableNames"_s);
        auto *next = new QDBusPendingCallWatcher(m_bus.asyncCall(activatable, callTimeoutMs), this);
        connect(next, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *listed) {
            listed->deleteLater();
            const QDBusPendingReply<QStringList> names = *listed;
            setAvailable(!names.isError() && names.value().contains(service));
        });
    });
}

void DesktopNotifications::setAvailable(bool available)
{
    // Comes before the check for a change on purpose: when one server takes over from another,
    // availability stays true but the capabilities may differ.
    if (available)
        askCapabilities();
    // m_available starts empty, which equals neither true nor false, so the first answer is
    // announced even when it is false.
    if (m_available == available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged();
}

// A server that reads markup in the body would take a text of the backend's
// for markup: such a body is sent escaped.
void DesktopNotifications::askCapabilities()
{
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(service, path, interface, u"GetCapabilities"_s);
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(capabilities, callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        // A failed call counts as markup support, so the body stays escaped: "a < b" is sent as "a
        // &lt; b".
        m_bodyMarkup = reply.isError() || reply.value().contains(u"body-markup"_s);
    });
}

void DesktopNotifications::show(const Notice &notice)
{
    // Only a known false stops the notice. While availability is still unknown the comparison does
    // not hold, and the notice is sent.
    if (!m_bus.isConnected() || m_available == false)
        return;
    QVariantMap hints;
    hints.insert(u"desktop-entry"_s, QString(AppIdentity::appId));
    hints.insert(u"image-path"_s, QString(AppIdentity::appId));
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    // The order and types are those of the Notify method. m_id tells the server which notification
    // to replace, 0 asking for a new one, and the final -1 leaves the expiry time to the server.
    notify << QString(AppIdentity::displayName) << m_id << QString(AppIdentity::appId) << notice.summary
           << (m_bodyMarkup ? notice.body.toHtmlEscaped() : notice.body) << notice.actions << hints << -1;
    // With two quick calls numbered 1 and 2, the answer to 1 no longer equals m_serial and is
    // dropped by sent(). A new notice also cancels a withdrawal still waiting for the earlier one.
    const quint64 serial = ++m_serial;
    m_pending = true;
    m_withdrawWhenSent = false;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(notify, callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, serial](QDBusPendingCallWatcher *finished) { sent(finished, serial); });
}

void DesktopNotifications::sent(QDBusPendingCallWatcher *call, quint64 serial)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    // Only the newest Notify's answer names what is shown.
    if (serial != m_serial)
        return;
    m_pending = false;
    // After a failed Notify nothing counts as shown, and a withdrawal that was waiting finds id 0
    // and sends nothing.
    m_id = reply.isError() ? 0 : reply.value();
    // m_pending must already be false here, or withdraw() would only set the flag again and return
    // without closing anything.
    if (m_withdrawWhenSent) {
        m_withdrawWhenSent = false;
        withdraw();
    }
}

void DesktopNotifications::withdraw()
{
    if (m_pending) {
        m_withdrawWhenSent = true;
        return;
    }
    if (m_id == 0)
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(service, path, interface, u"CloseNotification"_s);
    close << m_id;
    m_bus.asyncCall(close, callTimeoutMs);
    // Cleared without waiting for the server's answer, so a second withdrawal does nothing and the
    // next notice asks for a new notification.
    m_id = 0;
}

void DesktopNotifications::serverActionInvoked(uint id, const QString &key)
{
    // The server's signals can concern other applications' notifications too, so only the id held
    // here is passed on.
    if (id != 0 && id == m_id)
        Q_EMIT actionInvoked(key);
}

void DesktopNotifications::serverClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    if (id == 0 || id != m_id)
        return;
    // Cleared before the signal, so that a slot calling show() from it does not try to replace the
    // notification that has just gone.
    m_id = 0;
    Q_EMIT closed();
}
