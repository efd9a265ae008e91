/*
 * Turns the system's reachability reports into two signals: each change is passed on at once,
 * while a return waits for quiet. takeReport records the newest state and restarts a single-shot
 * timer as long as an absence is pending; settle, run by the timeout, judges by that recorded
 * state. Without a backend that supports reachability, nothing is connected and the timer never
 * starts.
 */
#include "net/NetworkReachability.h"

#include <utility>

NetworkReachability::NetworkReachability(QObject *parent)
    : QObject(parent)
{
    m_calm.setSingleShot(true);
    m_calm.setInterval(calm);
    connect(&m_calm, &QTimer::timeout, this, &NetworkReachability::settle);
    // Qt keeps one backend per process, loaded (or found missing) once; a
    // second object shares it.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *information = loaded ? QNetworkInformation::instance() : nullptr;
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    m_information = information;
    m_last = information->reachability();
    // Starting without a usable network counts as an absence, so the first connection after that
    // is told as a return.
    m_wentAway = !isUsable(m_last);
    connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkReachability::takeReport);
}

NetworkReachability::Reachability NetworkReachability::reachability() const
{
    return m_information ? m_information->reachability() : Reachability::Unknown;
}

bool NetworkReachability::isUsable(Reachability reachability)
{
    return reachability == Reachability::Local || reachability == Reachability::Site
        || reachability == Reachability::Online;
}

void NetworkReachability::takeReport(Reachability current)
{
    const Reachability previous = std::exchange(m_last, current);
    if (current == previous)
        return;
    Q_EMIT reachabilityChanged(current);
    if (!isUsable(current))
        m_wentAway = true;
    // Every report starts the calm again; the return is told once it holds.
    if (m_wentAway)
        m_calm.start();
}

void NetworkReachability::settle()
{
    // Down at 0 ms, up at 300: the timeout comes at 1300. If still down then, the absence stays
    // pending until a later report restarts the timer.
    if (!m_wentAway || !isUsable(m_last))
        return;
    m_wentAway = false;
    Q_EMIT cameBack();
}
