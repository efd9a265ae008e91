#pragma once

#include "base/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

// Files that belong to the user alone, kept in folders that may be shared
// (a cache folder under a home others can reach, a folder another user
// planted, a link to somewhere else), opened the way OpenSSH opens ~/.ssh:
//
// - each folder below a base the user chose is opened without following a
//   link (O_NOFOLLOW | O_DIRECTORY) and checked after opening (fstat): it is
//   the user's and no one else can write it; a folder made here is 0700, and
//   no folder that was there already is changed;
// - a file is opened relative to its folder, without following a link and
//   without waiting (a FIFO, a device), and read only when it is a regular
//   file of the user's that no one else can write, no larger than a ceiling
//   the caller gives;
// - a file is replaced by a temporary file in the same folder, synced and
//   renamed over it, never written through; a link or another user's file in
//   its place is refused, not replaced.
//
// Every refusal is a value (Problem) that says what was refused and why.
// Blocking calls: run them off the UI thread.
namespace OwnerFile {

enum class Refusal {
    missing,       // nothing there (a read finds nothing; not a fault)
    link,          // a symbolic link where a folder or the file belongs
    wrongKind,     // something else there: a file for a folder, a FIFO or a device for a file
    notOwnersOnly, // another user's, or others can write it
    tooLarge,      // the file is larger than the caller's ceiling
    failed,        // the system refused an operation: `error` says why
};

struct Problem
{
    Refusal refusal = Refusal::failed;
    bool atFolder = false; // the folder was refused, not the file
    QString path;          // of what was refused
    int error = 0;         // errno, for Refusal::failed

    // Why, in a user's words, as a clause: "other users can change the
    // folder /var/cache/x", "no space left on the device".
    QString reason() const;
};

// A file opened for reading, checked; its size as it was when it was opened.
class Reader
{
public:
    Reader(int fd, qint64 size, QString path);
    Reader(Reader &&other) noexcept;
    Reader &operator=(Reader &&other) noexcept;
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    ~Reader();

    qint64 size() const { return m_size; }
    const QString &path() const { return m_path; }
    // `length` bytes from `offset`, not beyond the size; fewer where the file
    // ends early (it was cut short since it was opened).
    Expected<QByteArray, Problem> read(qint64 offset, qint64 length) const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
    QString m_path;
};

// An opened folder, checked; the files in it are opened relative to it.
class Folder
{
public:
    enum class Create { no, yes };

    // `base` (which the user chose, as XDG_CACHE_HOME: followed when it is
    // a link) and then each of `below`, one folder inside the other, never
    // followed. `base` may be the user's or root's; others may write it only
    // when it is sticky (as /tmp). Create::yes makes the missing folders
    // below `base`, each 0700.
    static Expected<Folder, Problem> open(const QString &base, const QStringList &below, Create create);

    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder();

    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const;

    // The file `name`, opened for reading when it is the user's alone and no
    // larger than `ceiling` bytes; Refusal::missing when there is none.
    Expected<Reader, Problem> openToRead(const QString &name, qint64 ceiling) const;
    // Its whole content, under the same checks.
    Expected<QByteArray, Problem> read(const QString &name, qint64 ceiling) const;

    // Puts bytes into a replacement; false once a write failed.
    using Put = std::function<bool(QByteArrayView)>;

    // Replaces `name` with what `content` puts, whole or not at all; a
    // `content` that returns false gives the replacement up. None on success.
    std::optional<Problem> replace(const QString &name, const std::function<bool(const Put &)> &content) const;
    // The same with `parts`, one after the other.
    std::optional<Problem> replace(const QString &name, std::initializer_list<QByteArrayView> parts) const;
    // Makes `name` with `parts` unless something is there already: then
    // Refusal::failed with EEXIST, and what is there stays. Whole or not at all.
    std::optional<Problem> create(const QString &name, std::initializer_list<QByteArrayView> parts) const;
    // Removes `name`; none when it is gone (also when it was never there).
    // A link in its place is removed, not what it points to.
    std::optional<Problem> remove(const QString &name) const;

private:
    Folder(int fd, QString path);
    std::optional<Problem> checkReplaceable(const QByteArray &name) const;
    enum class Finish { replace, create };
    std::optional<Problem> write(const QString &name, const std::function<bool(const Put &)> &content,
                                 Finish finish) const;

    int m_fd = -1;
    QString m_path;
};

} // namespace OwnerFile
