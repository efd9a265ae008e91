#pragma once

#include "net/HttpValidators.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class QThreadPool;

// The last snapshot received, kept in the user's cache folder so that it can
// be shown when the backend can't be reached: its raw body as the backend
// sent it, the validators it came with, when it came, and for which address.
//
// The file is the owner's alone (0600, in a 0700 folder) and is replaced
// whole or not at all. It names its address by a hash, never in the clear: an
// address may carry a password. Every file operation runs on one thread of
// its own, in the order asked, so that a removal never overtakes a write.
namespace KeptSnapshot {

struct Record
{
    QString address; // trimmed, as the load used it
    QDateTime receivedAt;
    HttpValidators validators;
    QByteArray body;
};

// What a read finds. `problem` names why a file that exists was ignored.
struct ReadOutcome
{
    std::optional<Record> record;
    QString problem;
};

// $XDG_CACHE_HOME/<organisation>/<application>/last-snapshot
QString filePath();

// Replaces the kept file with `record`; false, with `problem` set, where it can't.
bool write(const Record &record, QString *problem = nullptr);
// The kept record for `address`; none when there is no file, or it is
// unreadable, truncated, of another version or of another address.
ReadOutcome read(const QString &address);
// Removes the kept file; true when none is left.
bool remove();

// The one thread the operations above run on when they are handed off.
QThreadPool *pool();

} // namespace KeptSnapshot
