/*
 * Runs the script as a child process from construction until destruction, which kills it.
 */
#include "BusStandIn.h"

BusStandIn::BusStandIn(const QString &script, const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments(QStringList{script} + arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

BusStandIn::~BusStandIn()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool BusStandIn::waitUntilReady()
{
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return false;
    }
    // Any other first line counts as not ready. Later lines stay unread for process().
    return m_process.readLine().trimmed() == "ready";
}
