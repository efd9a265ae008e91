/*
 * Builds one placeholder snapshot on the first call and returns that same object ever after.
 */
#include "model/AppSnapshot.h"

using namespace Qt::StringLiterals;

const AppSnapshot &AppSnapshot::empty()
{
    static const AppSnapshot snapshot{
        .ownerName = QString(),
        .headline = u"Run operations end to end."_s,
        .metrics = {},
        .items = {},
    };
    return snapshot;
}
