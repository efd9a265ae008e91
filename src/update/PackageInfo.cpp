#include "update/PackageInfo.h"

#include "identity/AppIdentity.h"

using namespace Qt::StringLiterals;

const QVariantMap *PackageInfo::metadata()
{
    // Built on the first call and kept until the program ends; callers don't own it.
    static const QVariantMap table{
        {QString::fromLatin1(shortVersionKey), QString(AppIdentity::buildVersion)},
    };
    return &table;
}
