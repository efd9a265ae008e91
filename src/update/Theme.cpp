/*
 * Gives the display name and the version, the latter from the compiled-in table or one the caller
 * passes.
 */
#include "update/Theme.h"

#include "identity/AppIdentity.h"
#include "update/PackageInfo.h"

using namespace Qt::StringLiterals;

QString Theme::appName()
{
    return AppIdentity::displayName;
}

QString Theme::currentVersion()
{
    return currentVersion(PackageInfo::metadata());
}

QString Theme::currentVersion(const QVariantMap *metadata)
{
    const QString fallback = u"1.0.0"_s;
    if (!metadata)
        return fallback;
    const auto it = metadata->constFind(QString::fromLatin1(PackageInfo::shortVersionKey));
    // The type is checked first because toString would turn a stored number 2 into "2".
    if (it == metadata->constEnd() || it->typeId() != QMetaType::QString)
        return fallback;
    return it->toString();
}
