/*
 * Keeps a cached yes or no about the panel by asking the bus anew after each change; the signals
 * only prompt the question. With a bus, construction and each change lead to ask(), whose reply
 * reaches answered(), which stores the presence and, the first time, emits settled(). Nothing
 * blocks, so the cached value lags until the reply arrives.
 */
#include "ui/wiring/PanelHost.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

PanelHost::PanelHost(QObject *parent)
    : PanelHost(QDBusConnection::sessionBus(), parent)
{
}

PanelHost::PanelHost(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected()) {
        // Queued, so the creator can connect to settled() before it is emitted.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_settled = true;
                Q_EMIT settled();
            },
            Qt::QueuedConnection);
        return;
    }
    // A panel that starts, ends or restarts changes the watcher's owner.
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PanelHost::hostsChanged);
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(watcherService, watcherPath, watcherInterface, QLatin1StringView(signal), this,
                      SLOT(hostsChanged()));
    ask();
}

void PanelHost::hostsChanged()
{
    ask();
}

void PanelHost::ask()
{
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath, u"org.freedesktop.DBus.Properties"_s,
                                                      u"Get"_s);
    get << QString(watcherInterface) << u"IsStatusNotifierHostRegistered"_s;
    // With questions 2 and 3 both in flight, the reply to 2 finds m_question at 3 and is dropped.
    const quint64 question = ++m_question;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher *finished) { answered(finished, question); });
}

void PanelHost::answered(QDBusPendingCallWatcher *call, quint64 question)
{
    call->deleteLater();
    if (question != m_question)
        return;
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // No watcher, or one that can't say, is no panel.
    const QVariant value = reply.isValid() ? reply.value().variant() : QVariant();
    // The type is checked because toBool() would also take a text such as "yes" for true.
    setPresent(value.typeId() == QMetaType::Bool && value.toBool());
    // Presence is stored first, so slots on settled() read the answer.
    if (!std::exchange(m_settled, true))
        Q_EMIT settled();
}

void PanelHost::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    Q_EMIT presenceChanged();
}
