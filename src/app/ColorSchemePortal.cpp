#include "app/ColorSchemePortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.portal.Desktop"_s;
const QString path = u"/org/freedesktop/portal/desktop"_s;
const QString interface = u"org.freedesktop.portal.Settings"_s;
const QString appearance = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;
// ReadOne came with the second version of the interface; Read, which wraps
// the value once more, is what older portals offer.
const QString readOne = u"ReadOne"_s;
const QString readOld = u"Read"_s;
// A portal that does not answer by then is taken as none.
constexpr int callTimeoutMs = 2000;

} // namespace

ColorSchemePortal::ColorSchemePortal(QObject *parent)
    : ColorSchemePortal(QDBusConnection::sessionBus(), parent)
{
}

ColorSchemePortal::ColorSchemePortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (m_bus.isConnected())
        read(readOne);
}

void ColorSchemePortal::followChanges()
{
    if (!m_bus.isConnected() || std::exchange(m_following, true))
        return;
    // The slot's argument type is looked up by its name, which only a
    // registered type has: unregistered, the connection fails and no change
    // would ever arrive.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(service, path, interface, u"SettingChanged"_s, this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    // A change made before the subscription is in this answer.
    read(readOne);
}

std::optional<ColorSchemePortal::Scheme> ColorSchemePortal::schemeFrom(const QVariant &value)
{
    QVariant inner = value;
    // Read wraps the value in a variant of its own; more than that is no
    // answer the portal gives.
    for (int depth = 0; depth < 2 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    if (inner.typeId() != QMetaType::UInt)
        return std::nullopt;
    switch (inner.toUInt()) {
    case 0:
        return Scheme::noPreference;
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return std::nullopt;
    }
}

void ColorSchemePortal::read(const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message << appearance << colorSchemeKey;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(message, callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *finished) { answered(finished, method); });
}

void ColorSchemePortal::answered(QDBusPendingCallWatcher *call, const QString &method)
{
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (method == readOne && reply.errorName() == u"org.freedesktop.DBus.Error.UnknownMethod"_s)
            read(readOld);
        return;
    }
    if (m_changed || reply.arguments().size() != 1)
        return;
    if (const std::optional<Scheme> scheme = schemeFrom(reply.arguments().constFirst()))
        setScheme(*scheme);
}

void ColorSchemePortal::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != appearance || key != colorSchemeKey)
        return;
    m_changed = true;
    if (const std::optional<Scheme> scheme = schemeFrom(value.variant()))
        setScheme(*scheme);
}

void ColorSchemePortal::setScheme(Scheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT schemeChanged();
}
