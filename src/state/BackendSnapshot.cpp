#include "state/BackendSnapshot.h"

HttpValidators validatorsToSend(const std::optional<SnapshotSource> &known, const QString &address)
{
    if (!known || known->address != address)
        return {};
    return known->validators;
}
