#include "app/DockCount.h"

#include "identity/AppIdentity.h"
#include "state/NewEntries.h"

#include <QDBusMessage>
#include <QVariantMap>

using namespace Qt::StringLiterals;

DockCount::DockCount(NewEntries *entries, QObject *parent)
    : DockCount(entries, QDBusConnection::sessionBus(), parent)
{
}

DockCount::DockCount(NewEntries *entries, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_entries(entries)
    , m_bus(bus)
{
    connect(entries, &NewEntries::countsChanged, this, &DockCount::countsChanged);
}

DockCount::~DockCount()
{
    // A dock keeps the last number it was sent after the application has gone.
    if (m_sent.value_or(0) > 0)
        send(0);
}

QString DockCount::appUri()
{
    return u"application://"_s + AppIdentity::appId + u".desktop"_s;
}

void DockCount::countsChanged()
{
    const int count = m_entries->total();
    // A number once sent is not sent again; the first is sent even when it is
    // none, to clear what an earlier run may have left.
    if (m_sent != count)
        send(count);
}

void DockCount::send(int count)
{
    m_sent = count;
    if (!m_bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(objectPath, interface, u"Update"_s);
    update << appUri()
           << QVariantMap{{u"count"_s, QVariant::fromValue(qint64(count))}, {u"count-visible"_s, count > 0}};
    m_bus.send(update);
}
