#include "update/PackageInfo.h"

#include "update/BuildInfo.h"

using namespace Qt::StringLiterals;

const QVariantMap *PackageInfo::metadata()
{
    static const QVariantMap table{
        {QString::fromLatin1(shortVersionKey), QString::fromLatin1(ORVANE_VERSION)},
    };
    return &table;
}
