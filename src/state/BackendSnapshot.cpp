/*
 * Picks the validators a load sends and rebuilds a backend snapshot from a kept one.
 */
#include "state/BackendSnapshot.h"

HttpValidators validatorsToSend(const std::optional<SnapshotSource> &known, const QString &address)
{
    if (!known || known->address != address)
        return {};
    return known->validators;
}

BackendSnapshot BackendSnapshot::fromKept(KeptSnapshot::Restored kept, const QString &address)
{
    // The flag shown keeps its default, true.
    return {std::move(kept.snapshot), {address, std::move(kept.header.validators), kept.header.receivedAt}};
}
