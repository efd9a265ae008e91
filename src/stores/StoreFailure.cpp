#include "stores/StoreFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <unistd.h>

namespace {

// access() rather than the permission bits: it also answers for root and
// for a file system mounted read-only.
bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

QString StoreFailure::writeReason(const QString &filePath)
{
    const QFileInfo file(filePath);
    // The nearest folder that is there: a missing one is made inside it.
    QString folder = file.absolutePath();
    while (!QFileInfo::exists(folder) && QDir(folder).cdUp())
        folder = QFileInfo(folder).absolutePath();

    if (file.exists() && !file.isFile())
        return QCoreApplication::translate("StoreFailure", "something else is in the settings file's place");
    if (!writable(folder) || QStorageInfo(folder).isReadOnly())
        return QCoreApplication::translate("StoreFailure", "the settings folder is read-only");
    if (file.exists() && !writable(filePath))
        return QCoreApplication::translate("StoreFailure", "the settings file is read-only");
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() == 0)
        return QCoreApplication::translate("StoreFailure", "the disk is full");
    return QCoreApplication::translate("StoreFailure", "the settings file could not be written");
}
