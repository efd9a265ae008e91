#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A stand-in for one of the desktop's services: a Python script that takes
// its name on the test's session bus (dbus-run-session), prints "ready" once
// it answers, and runs until this is destroyed. What it prints after that is
// the test's to read from `process()`.
class BusStandIn
{
public:
    explicit BusStandIn(const QString &script, const QStringList &arguments = {});
    ~BusStandIn();
    BusStandIn(const BusStandIn &) = delete;
    BusStandIn &operator=(const BusStandIn &) = delete;

    // Whether the stand-in said it is ready within ten seconds.
    bool waitUntilReady();

protected:
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};
