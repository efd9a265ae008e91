#pragma once

#include <QVariantMap>

// The metadata of the running build, read by key like an application
// package's information table. This platform has no package to read it from,
// so the build compiles the table in.
namespace PackageInfo {

// The key of the user-visible short version.
inline constexpr char shortVersionKey[] = "CFBundleShortVersionString";

// The compiled-in table; never null in a normal build.
const QVariantMap *metadata();

} // namespace PackageInfo
