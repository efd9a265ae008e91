#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class NetworkReachability;

// Follows what the system reports about the network on behalf of the state.
// After a network change kept connections may be dead (a VPN that dropped):
// they are renewed, so that the next load starts on a fresh one and names an
// outage at once instead of waiting for its time-out. When the network is
// reported back, one load is asked for, after a moment of this client's own,
// and only while the state still wants it.
class NetworkWatch : public QObject
{
    Q_OBJECT

public:
    struct Reactions
    {
        std::function<void()> renewConnections;
        // The moment to wait once the network is back; none loads at once.
        std::function<std::chrono::milliseconds()> returnDelay;
        // The serial of the last load started while the network's return
        // should load again, none while it should not: the load is asked for
        // only if the serial is still the same after the delay.
        std::function<std::optional<quint64>()> reloadWanted;
        std::function<void()> reload;
    };

    // The reactions' context is the parent: they end with it.
    NetworkWatch(NetworkReachability *reachability, Reactions reactions, QObject *parent);

    // Whether the system reports the network's state; none once the
    // reachability is gone.
    std::optional<bool> isReported() const;

private:
    void networkCameBack();

    QPointer<NetworkReachability> m_reachability;
    Reactions m_reactions;
};
