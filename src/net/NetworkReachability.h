#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// What the system says about the network: whether it is reachable, and when
// that changes. The one place the application asks; everything that reacts to
// the network going or coming back listens here.
//
// The system's reports come through Qt's network information backends
// (NetworkManager on most Linux desktops). Where none loads (no NetworkManager
// on the system bus, no plugin), nothing is ever reported: isReported() is
// false, reachability() stays Unknown and no signal is emitted.
class NetworkReachability : public QObject
{
    Q_OBJECT

public:
    using Reachability = QNetworkInformation::Reachability;

    // A return counts once the reports have been calm this long: a network
    // that flaps (a weak radio, a VPN reconnecting) comes back once.
    static constexpr std::chrono::milliseconds calm = std::chrono::seconds(1);

    // Loads the platform's default backend once for the process. Loading asks
    // the system bus: construct it after the window is on screen.
    explicit NetworkReachability(QObject *parent = nullptr);

    // Whether the system reports the network's state at all.
    bool isReported() const { return m_information != nullptr; }
    Reachability reachability() const;
    // Reachability the system calls usable for a backend: a local network or more.
    static bool isUsable(Reachability reachability);

Q_SIGNALS:
    // The system reported a change.
    void reachabilityChanged(QNetworkInformation::Reachability reachability);
    // The system reported the network usable again after it was not, and
    // then nothing else for `calm`: once for any number of flaps before.
    void cameBack();

private:
    void takeReport(Reachability current);
    void settle();

    QNetworkInformation *m_information = nullptr;
    Reachability m_last = Reachability::Unknown;
    // Whether the network was reported unusable since the last return.
    bool m_wentAway = false;
    QTimer m_calm;
};
