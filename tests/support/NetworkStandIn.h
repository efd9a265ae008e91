#pragma once

#include <QProcess>
#include <QStringList>
#include <QtGlobal>

// The stand-in NetworkManager that with-network-standin.sh starts on a
// private system bus; tests run without it skip what needs it.
namespace NetworkStandIn {

inline constexpr char skipReason[] =
    "needs a network-state backend: run under tests/support/with-network-standin.sh (dbus-daemon, python3-dbus)";

inline bool isRunning()
{
    return qEnvironmentVariableIsSet("ORVANE_TEST_NETWORK_STANDIN");
}

// NetworkManager's global states.
enum State : uint { disconnected = 20, connectedGlobal = 70 };

// Makes the stand-in report `state`, as NetworkManager does when the network goes or comes back.
inline bool setState(State state)
{
    QProcess send;
    // The bus DBUS_SYSTEM_BUS_ADDRESS names: the stand-in's.
    send.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--system"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.NetworkManager"),
                QStringLiteral("/org/freedesktop/NetworkManager"), QStringLiteral("org.orvane.StandIn.SetState"),
                QStringLiteral("uint32:%1").arg(uint(state))});
    return send.waitForFinished(10000) && send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
}

} // namespace NetworkStandIn
