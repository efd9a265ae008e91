#pragma once

#include <QString>
#include <QVariantMap>

// What the application is called and which version it is. The colour that
// marks it is drawn by the screens (ui/style/Accent.h).
namespace Theme {

QString appName();

// The running version from the package metadata, worked out anew on every
// read: the text exactly as stored, or "1.0.0" when there is no metadata, no
// such key, or a value that isn't text.
QString currentVersion();
QString currentVersion(const QVariantMap *metadata);

} // namespace Theme
