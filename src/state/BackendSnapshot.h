#pragma once

#include "model/AppSnapshot.h"
#include "net/HttpValidators.h"
#include "stores/KeptSnapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Where a backend's snapshot came from: the address as the load asked it
// (trimmed), the validators that name its version there, and when it was
// received (from the backend, not from the kept file).
struct SnapshotSource
{
    QString address;
    HttpValidators validators;
    QDateTime receivedAt;

    friend bool operator==(const SnapshotSource &, const SnapshotSource &) = default;
};

// The last snapshot a backend sent for the address in use, and where it came
// from. It outlives a failed load: while sample data stand in for it
// (`shown` false) its validators still go with the next load, and a 304
// shows it again.
struct BackendSnapshot
{
    AppSnapshot snapshot;
    SnapshotSource source;
    bool shown = true;

    // The snapshot kept for `address` (trimmed), as received then.
    static BackendSnapshot fromKept(KeptSnapshot::Restored kept, const QString &address);
};

// The validators that go with a load of `address` (trimmed): those of the
// backend's snapshot known for that very address, shown or not; none for a
// first load, for another address (another spelling included: the validators
// name a version at the address that gave them) or when it sent none.
HttpValidators validatorsToSend(const std::optional<SnapshotSource> &known, const QString &address);
