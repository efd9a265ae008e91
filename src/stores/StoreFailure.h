#pragma once

#include <QString>

// Why a settings file was not kept or not read, in words a user can act on.
namespace StoreFailure {

// Why writing `filePath` failed: the folder or the file read-only, the disk
// full, something else in the file's place, or, when none of these shows,
// that it could not be written.
QString writeReason(const QString &filePath);

} // namespace StoreFailure
