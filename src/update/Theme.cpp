#include "update/Theme.h"

#include "update/PackageInfo.h"

using namespace Qt::StringLiterals;

QString Theme::appName()
{
    return u"Orvane ERP"_s;
}

QColor Theme::accent()
{
    static const QColor colour = QColor::fromRgb(244, 81, 30);
    return colour;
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
    if (it == metadata->constEnd() || it->typeId() != QMetaType::QString)
        return fallback;
    return it->toString();
}
