/*
 * Turns whichever failure a fetch ended with into the text shown to the user, picking the wording
 * by the type the variant holds.
 */
#include "net/FetchError.h"

#include <QCoreApplication>

QString errorMessage(const FetchError &error)
{
    struct Describe
    {
        QString operator()(const APIClientError &e) const { return e.errorDescription(); }
        QString operator()(const TransportError &e) const
        {
            // Qt calls a transfer time-out "Operation canceled", which would tell
            // the user they cancelled something.
            if (e.timedOut)
                return QCoreApplication::translate("APIClientError", "The Orvane ERP server did not respond in time.");
            return e.message;
        }
        QString operator()(const PeerJson::ReadError &e) const
        {
            return QCoreApplication::translate("APIClientError",
                                               "The Orvane ERP server sent data that can't be read: %1")
                .arg(e.message());
        }
    };
    // There is no catch-all overload, so an unrelated type added to FetchError stops this from
    // compiling until Describe handles it.
    return std::visit(Describe{}, error);
}
