#pragma once

#include "net/FetchError.h"

#include <QString>

#include <optional>

// Who asked for a load: the user (F5, Reconnect), the start (as the user's
// in all that is said of it), the refresh timer, or the network coming back.
enum class LoadOrigin { user, timer, networkReturn, start };

// Whether the client started the load by itself, unasked: it is said only
// when it brings news.
inline bool isBackground(LoadOrigin origin)
{
    return origin == LoadOrigin::timer || origin == LoadOrigin::networkReturn;
}

// How one load ended, once it has assigned what it brought. What the window
// says of loads, and whatever else follows their outcome, reads this rather
// than counting loads itself.
struct LoadOutcome
{
    enum class Result {
        received,    // the backend sent a snapshot, now shown
        notModified, // the backend answered 304: the figures known for the address are current
        failed,      // no answer usable: `failure` says why
    };

    quint64 serial = 0; // grows with every load started: a newer outcome has a higher one
    LoadOrigin origin = LoadOrigin::user;
    QString address; // trimmed, as the load asked it
    Result result = Result::failed;
    std::optional<FetchError> failure;
    // The state was offline when the load began.
    bool wasOffline = false;

    // Nothing the user sees changed: a 304 while the figures shown were
    // already live.
    bool changedNothing() const { return result == Result::notModified && !wasOffline; }
    // The network stood in the way (refused, unreachable, a time-out).
    bool failedForTheNetwork() const { return failure && isNetworkFailure(*failure); }
};
