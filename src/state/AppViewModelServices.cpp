/*
 * Supplies the services production runs with, and renews connections on the network sessions they
 * use.
 */
#include "state/AppViewModel.h"

#include "net/HttpExchange.h"
#include "net/NetworkSession.h"

#include <QRandomGenerator>

AppViewModel::Services AppViewModel::Services::production()
{
    return Services{NetworkSession::shared(), APIClient::defaultTimeout, UpdateService::Config::production(), [] {
                        // The upper bound is exclusive, so the added 1 lets the full spread be
                        // drawn.
                        return std::chrono::milliseconds(
                            QRandomGenerator::global()->bounded(qint64(networkReturnSpread.count()) + 1));
                    }};
}

void AppViewModel::Services::renewConnections() const
{
    HttpExchange::renewConnections(session);
    // A session shared by both is renewed only once.
    if (updates.session != session)
        HttpExchange::renewConnections(updates.session);
}
