#pragma once

#include "model/AppSnapshot.h"
#include "net/HttpValidators.h"
#include "stores/OwnerFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QThreadPool;

// The last snapshot received, kept in the user's cache folder so that it can
// be shown when the backend can't be reached: its body, the validators it
// came with, when it came, and for which address. The whole life of that
// file: reading it back, keeping a new one, keeping it again where it went
// missing, forgetting it.
//
// The file is the owner's alone (0600, in a folder no one else can write,
// 0700 when made here) and is replaced whole or not at all (OwnerFile); a
// folder or a file others can change, or a link in either place, is neither
// read nor written. Only a regular file within the ceiling of a snapshot is
// read back, and only when its header's length agrees with its size. It
// names its address by a keyed hash (AddressKey), never in the clear: an
// address may carry a password. Every file operation runs on one thread of
// its own, in the order asked, so that a removal never overtakes a write;
// the UI thread never waits for one. Making the object touches no file.
class KeptSnapshot : public QObject
{
    Q_OBJECT

public:
    // What names a kept snapshot.
    struct Header
    {
        QString address; // trimmed, as the load used it
        QDateTime receivedAt;
        HttpValidators validators;
    };

    // A kept file's content: the header and the body as the backend sent it.
    struct Record
    {
        QString address;
        QDateTime receivedAt;
        HttpValidators validators;
        QByteArray body;

        Header header() const { return Header{address, receivedAt, validators}; }
    };

    // The figures read back from the file.
    struct Restored
    {
        AppSnapshot snapshot;
        Header header;
    };

    // What a read of the file finds. `problem` names why a file that exists
    // was ignored; `refusal`, in words for Settings, why the place is not
    // used at all (see words()).
    struct ReadOutcome
    {
        std::optional<Record> record;
        QString problem;
        QString refusal;
    };

    explicit KeptSnapshot(QObject *parent = nullptr);

    // The figures kept for `address`, read off the UI thread (the file on
    // the kept file's thread, its body on the reader pool); none when there
    // are none. A file that is there but can't be used is logged and ignored.
    // A place refused (see words()) is also told through placeRefused.
    QCoro::Task<std::optional<Restored>> restore(QString address);
    // Replaces the kept file with `record`, a body as the backend sent it.
    // Ends with why it could not, in a user's words; none once it is kept.
    QCoro::Task<std::optional<QString>> keep(Record record) const;
    // Keeps `snapshot` under `header` unless the file already holds exactly
    // that (it may have been removed, damaged, or replaced by one of another
    // address meanwhile). The body is written anew from the snapshot, so no
    // copy of the body the backend sent needs to stay in memory. Ends as keep().
    QCoro::Task<std::optional<QString>> keepIfMissing(Header header, AppSnapshot snapshot) const;
    // Removes the kept file.
    void forget() const;

    // The file format and its operations, each run on the calling thread.
    // $XDG_CACHE_HOME/<organisation>/<application>/last-snapshot
    static QString filePath();
    // Replaces the kept file with `record`; false, with `problem` set to the
    // reason in a user's words, where it can't.
    static bool write(const Record &record, QString *problem = nullptr);
    // The same with the body written from `snapshot`.
    static bool write(const Header &header, const AppSnapshot &snapshot, QString *problem = nullptr);
    // The kept record for `address`; none when there is no file, or it is
    // unreadable, truncated, of another version or of another address.
    static ReadOutcome read(const QString &address);
    // Whether the file is whole and holds a snapshot named by `header`;
    // reads the header alone.
    static bool holds(const Header &header);
    // Removes the kept file (a link in its place, never what it points at);
    // true when none is left, else false with `problem` in a user's words.
    static bool remove(QString *problem = nullptr);
    // A refusal or a failure of the kept file, as a sentence for Settings:
    // "The folder for offline figures can be changed by other users; nothing
    // is kept there."
    static QString words(const OwnerFile::Problem &problem);
    // The one thread the operations above run on when they are handed off.
    static QThreadPool *pool();

Q_SIGNALS:
    // A read found the folder or the file not the user's alone: why, in a
    // user's words.
    void placeRefused(const QString &words);
};
