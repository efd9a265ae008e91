#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

// What the application is called, which version it is and which colour marks it.
namespace Theme {

QString appName();

// sRGB 244, 81, 30: a deep orange. Created once; every caller gets the same colour.
QColor accent();

// The running version from the package metadata, worked out anew on every
// read: the text exactly as stored, or "1.0.0" when there is no metadata, no
// such key, or a value that isn't text.
QString currentVersion();
QString currentVersion(const QVariantMap *metadata);

} // namespace Theme
