#include "state/NetworkWatch.h"

#include "net/NetworkReachability.h"

#include <QTimer>

NetworkWatch::NetworkWatch(NetworkReachability *reachability, Reactions reactions, QObject *parent)
    : QObject(parent)
    , m_reachability(reachability)
    , m_reactions(std::move(reactions))
{
    connect(reachability, &NetworkReachability::reachabilityChanged, this, [this] { m_reactions.renewConnections(); });
    connect(reachability, &NetworkReachability::cameBack, this, &NetworkWatch::networkCameBack);
}

std::optional<bool> NetworkWatch::isReported() const
{
    if (!m_reachability)
        return std::nullopt;
    return m_reachability->isReported();
}

// Once, and only for a load the network stood in the way of; a load started
// meanwhile decides instead. A watch replaced meanwhile still asks.
void NetworkWatch::networkCameBack()
{
    const std::optional<quint64> serial = m_reactions.reloadWanted();
    if (!serial)
        return;
    const auto delay = m_reactions.returnDelay ? m_reactions.returnDelay() : std::chrono::milliseconds(0);
    QTimer::singleShot(delay, parent(), [reloadWanted = m_reactions.reloadWanted, reload = m_reactions.reload, serial] {
        if (reloadWanted() == serial)
            reload();
    });
}
