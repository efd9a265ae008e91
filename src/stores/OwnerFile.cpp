/*
 * Opens folders and files step by step from a base folder, refusing links, wrong kinds and places
 * other users can change. Folder::open() yields a descriptor, and later operations name files
 * relative to it, so a path swapped afterwards can't redirect them. Reading goes through a Reader
 * bounded by the size seen at opening. Writing fills a temporary file in the same folder, syncs
 * it, then renames or links it to its final name. Failures come back as a Problem, which reason()
 * puts into words.
 */
#include "stores/OwnerFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

OwnerFile::Problem refused(OwnerFile::Refusal refusal, bool atFolder, QString path, int error = 0)
{
    return OwnerFile::Problem{refusal, atFolder, std::move(path), error};
}

// ENOENT alone becomes `missing`, which lets callers treat an absent file or folder as nothing
// there instead of as an error.
OwnerFile::Problem failed(QString path, int error, bool atFolder = false)
{
    return refused(error == ENOENT ? OwnerFile::Refusal::missing : OwnerFile::Refusal::failed, atFolder,
                   std::move(path), error);
}

bool othersMayWrite(const struct stat &st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Refuses what is not the user's alone: of another user, or writable by others.
bool isOwnersOnly(const struct stat &st)
{
    // Only ownership and write permission count: the user's own file passes with mode 0644 and is
    // refused with 0664.
    return st.st_uid == ::geteuid() && !othersMayWrite(st);
}

// Leaves -1 behind, so a second call, or the destructor of an object moved from, closes nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// A folder's name is one name: no separators, nothing that climbs.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') && !name.contains(QChar(0));
}

// Opens `name` inside `dirFd` as a folder, never following a link; checks it.
Expected<int, OwnerFile::Problem> openBelow(int dirFd, const QString &name, const QString &path,
                                            OwnerFile::Folder::Create create)
{
    using OwnerFile::Refusal;
    const QByteArray native = encoded(name);
    // Remembers whether the folder is new, since only then is its mode corrected below; one that
    // was already there keeps its mode and is just checked.
    bool made = false;
    if (create == OwnerFile::Folder::Create::yes) {
        // EEXIST is no failure: whatever has the name, even a link or a file, is judged by the
        // open that follows.
        if (::mkdirat(dirFd, native.constData(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            return failed(path, errno, true);
    }
    const int fd = ::openat(dirFd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved because the fstatat below may overwrite errno. That second look is there to tell a
        // link from some other non-folder, which the error code of the open doesn't do reliably.
        const int error = errno;
        struct stat st;
        if (::fstatat(dirFd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return refused(Refusal::link, true, path);
            if (!S_ISDIR(st.st_mode))
                return refused(Refusal::wrongKind, true, path);
        }
        return failed(path, error, true);
    }
    struct stat st;
    // Checked on the open descriptor, so the answer is about the very folder that is handed back.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(path, error, true);
    }
    // A folder made here is the user's; the umask may have taken bits away, never added any.
    if (made && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) == 0)
        st.st_mode = (st.st_mode & ~07777) | 0700;
    if (!isOwnersOnly(st)) {
        ::close(fd);
        return refused(Refusal::notOwnersOnly, true, path);
    }
    return fd;
}

// Reads until `length` bytes are in or the file ends: how many, or -errno.
qint64 readFully(int fd, char *into, qint64 offset, qint64 length)
{
    qint64 done = 0;
    // pread may return less than asked, so it continues at offset + done; a signal's EINTR just
    // repeats the call.
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// On false, errno still holds the cause, which the caller must take before another system call.
bool writeFully(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, data, size_t(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        left -= put;
    }
    return true;
}

// The leading dot hides the file in ordinary listings, and 64 random bits keep writers from
// meeting on one name; O_EXCL in write() refuses the name should it exist after all.
QByteArray temporaryName(const QByteArray &name)
{
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".new";
}

} // namespace

namespace OwnerFile {

QString Problem::reason() const
{
    switch (refusal) {
    case Refusal::missing:
        return (atFolder ? QCoreApplication::translate("OwnerFile", "the folder %1 is not there")
                         : QCoreApplication::translate("OwnerFile", "%1 is not there"))
            .arg(path);
    case Refusal::link:
        return QCoreApplication::translate("OwnerFile", "%1 is a link to another place").arg(path);
    case Refusal::wrongKind:
        return (atFolder ? QCoreApplication::translate("OwnerFile", "%1 is not a folder")
                         : QCoreApplication::translate("OwnerFile", "%1 is not an ordinary file"))
            .arg(path);
    case Refusal::notOwnersOnly:
        return (atFolder ? QCoreApplication::translate("OwnerFile", "other users can change the folder %1")
                         : QCoreApplication::translate("OwnerFile", "other users can change %1"))
            .arg(path);
    case Refusal::tooLarge:
        return QCoreApplication::translate("OwnerFile", "%1 is larger than this application reads back").arg(path);
    case Refusal::failed:
        // Leaves the switch for the general wording below, built from the stored errno.
        break;
    }
    // The system's own words: a caller that names a place says it better.
    return path + u": "_s + QString::fromLocal8Bit(::strerror(error));
}

Reader::Reader(int fd, qint64 size, QString path)
    : m_fd(fd)
    , m_size(size)
    , m_path(std::move(path))
{
}

// The descriptor has one owner: the source is left with -1 and its destructor closes nothing.
Reader::Reader(Reader &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_path(std::move(other.m_path))
{
}

Reader &Reader::operator=(Reader &&other) noexcept
{
    // Assigning to itself would otherwise close the descriptor and then keep -1.
    if (this != &other) {
        closeFd(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_path = std::move(other.m_path);
    }
    return *this;
}

Reader::~Reader()
{
    closeFd(m_fd);
}

// May return fewer bytes than asked: with a size of 100, offset 80 and length 50 give 20 bytes,
// and an offset of 100 or more gives none. The offset must not be negative. It is passed on each
// call and no file position is kept.
Expected<QByteArray, Problem> Reader::read(qint64 offset, qint64 length) const
{
    // Never more than the size checked at opening, whatever the file has become since.
    length = qBound<qint64>(0, length, m_size - qMin(offset, m_size));
    QByteArray bytes(length, Qt::Uninitialized);
    const qint64 got = readFully(m_fd, bytes.data(), offset, length);
    if (got < 0)
        return failed(m_path, int(-got));
    // The file may have shrunk since it was opened; the uninitialised tail must not be handed out.
    bytes.truncate(got);
    return bytes;
}

Folder::Folder(int fd, QString path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

Folder::Folder(Folder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        closeFd(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Folder::~Folder()
{
    closeFd(m_fd);
}

QString Folder::filePath(const QString &name) const
{
    return m_path + u'/' + name;
}

// Walks from the base down through `below`, holding one descriptor at a time, and returns a Folder
// that owns the last one. The base may be reached through links; the names below it may not.
Expected<Folder, Problem> Folder::open(const QString &base, const QStringList &below, Create create)
{
    if (base.isEmpty())
        return failed(base, ENOENT, true);
    QString path = base;
    if (create == Create::yes) {
        // The base is the user's choice and is made the way the desktop
        // makes it (its missing parents too), 0700.
        const QByteArray native = encoded(base);
        struct stat st;
        // stat follows links, so a base that is a link to an existing folder is left as it is.
        if (::stat(native.constData(), &st) != 0 && errno == ENOENT) {
            QByteArray partial;
            // For "/home/u/.cache" the pieces are "", "home", "u" and ".cache": the empty first
            // one is skipped, then "/home", "/home/u" and the whole path are looked at, and the
            // missing ones made. EEXIST is accepted because another process may have made the
            // folder in between.
            for (const QByteArray &piece : native.split('/')) {
                partial += piece;
                if (!partial.isEmpty() && ::stat(partial.constData(), &st) != 0
                    && (errno != ENOENT || (::mkdir(partial.constData(), 0700) != 0 && errno != EEXIST)))
                    return failed(base, errno, true);
                partial += '/';
            }
        }
    }
    int fd = ::open(encoded(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(base, errno, true);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(base, error, true);
    }
    // Root may own the base, as with a shared temporary folder. One that others can write passes
    // only with the sticky bit, which stops them from renaming or removing entries that aren't
    // theirs: 1777 passes, 0777 doesn't.
    const bool ownerFits = st.st_uid == ::geteuid() || st.st_uid == 0;
    if (!ownerFits || (othersMayWrite(st) && (st.st_mode & S_ISVTX) == 0)) {
        ::close(fd);
        return refused(Refusal::notOwnersOnly, true, base);
    }
    for (const QString &name : below) {
        path += u'/' + name;
        // A name with a slash or ".." could leave the checked chain of folders, so it is refused
        // before any system call sees it.
        if (!isPlainName(name)) {
            ::close(fd);
            return refused(Refusal::wrongKind, true, path);
        }
        // Opened relative to the parent's descriptor, which can be closed straight after: the
        // child's descriptor stands on its own.
        Expected<int, Problem> next = openBelow(fd, name, path, create);
        ::close(fd);
        if (!next)
            return std::move(next).error();
        fd = next.value();
    }
    return Folder(fd, path);
}

Expected<Reader, Problem> Folder::openToRead(const QString &name, qint64 ceiling) const
{
    const QString path = filePath(name);
    const QByteArray native = encoded(name);
    // Looked at before opening, so that opening a device or a FIFO can't do anything.
    struct stat before;
    if (::fstatat(m_fd, native.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(path, errno);
    if (S_ISLNK(before.st_mode))
        return refused(Refusal::link, false, path);
    if (!S_ISREG(before.st_mode))
        return refused(Refusal::wrongKind, false, path);
    // The name may have changed since the look above: O_NOFOLLOW fails on a link, and O_NONBLOCK
    // keeps the open from waiting on a FIFO.
    const int fd = ::openat(m_fd, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == ELOOP ? refused(Refusal::link, false, path) : failed(path, error);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(path, error);
    }
    std::optional<Problem> problem;
    // Device and inode must match the first look; otherwise another file took the name between the
    // two calls.
    if (!S_ISREG(st.st_mode) || st.st_dev != before.st_dev || st.st_ino != before.st_ino)
        problem = refused(Refusal::wrongKind, false, path);
    else if (!isOwnersOnly(st))
        problem = refused(Refusal::notOwnersOnly, false, path);
    else if (st.st_size > ceiling)
        problem = refused(Refusal::tooLarge, false, path);
    if (problem) {
        ::close(fd);
        return *std::move(problem);
    }
    return Reader(fd, st.st_size, path);
}

// Reads the whole file into memory, so the ceiling also bounds the allocation.
Expected<QByteArray, Problem> Folder::read(const QString &name, qint64 ceiling) const
{
    Expected<Reader, Problem> reader = openToRead(name, ceiling);
    if (!reader)
        return std::move(reader).error();
    return reader.value().read(0, reader.value().size());
}

// None when the name is free or holds the user's own regular file. Write permission for others is
// not refused here, unlike in openToRead(), because the old file is not reused: a new one with its
// own mode takes its place.
std::optional<Problem> Folder::checkReplaceable(const QByteArray &name) const
{
    const QString path = filePath(QFile::decodeName(name));
    struct stat st;
    if (::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(failed(path, errno));
    if (S_ISLNK(st.st_mode))
        return refused(Refusal::link, false, path);
    if (!S_ISREG(st.st_mode))
        return refused(Refusal::wrongKind, false, path);
    if (st.st_uid != ::geteuid())
        return refused(Refusal::notOwnersOnly, false, path);
    return std::nullopt;
}

std::optional<Problem> Folder::replace(const QString &name, const std::function<bool(const Put &)> &content) const
{
    // The answer can be out of date by the time of the rename, but a rename replaces a link itself
    // and never writes through it.
    if (std::optional<Problem> problem = checkReplaceable(encoded(name)))
        return problem;
    return write(name, content, Finish::replace);
}

// Has `content` write through `put` into a temporary file, then gives that file its final name. It
// must lie in the same folder, as a rename is atomic only within one file system.
std::optional<Problem> Folder::write(const QString &name, const std::function<bool(const Put &)> &content,
                                     Finish finish) const
{
    const QByteArray native = encoded(name);
    const QByteArray temporary = temporaryName(native);
    const QString temporaryPath = filePath(QFile::decodeName(temporary));
    // 0600 from the start: not a byte is ever readable by others.
    const int fd = ::openat(m_fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(m_path, errno, true);
    int error = 0;
    // Keeps the errno of a failed write, since `content` may make other calls before it returns.
    const auto put = [fd, &error](QByteArrayView bytes) {
        if (writeFully(fd, bytes))
            return true;
        error = errno;
        return false;
    };
    const auto abandon = [&](int why) {
        ::close(fd);
        ::unlinkat(m_fd, temporary.constData(), 0);
        return failed(temporaryPath, why);
    };
    // Where `content` gives up without a failed write there is no errno to report, and ECANCELED
    // stands in.
    if (!content(put))
        return abandon(error != 0 ? error : ECANCELED);
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file with missing content.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Not left to abandon(), which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlinkat(m_fd, temporary.constData(), 0);
        return failed(temporaryPath, why);
    }
    // A new name is linked, which fails where one is there; a replacement is renamed over.
    const bool finished = finish == Finish::replace
        ? ::renameat(m_fd, temporary.constData(), m_fd, native.constData()) == 0
        : ::linkat(m_fd, temporary.constData(), m_fd, native.constData(), 0) == 0;
    // Taken before the unlinkat below can overwrite it.
    const int why = errno;
    // After a link the file has two names, so the temporary one goes on success too; after a
    // successful rename it no longer exists.
    if (!finished || finish == Finish::create)
        ::unlinkat(m_fd, temporary.constData(), 0);
    if (!finished)
        return refused(Refusal::failed, false, filePath(name), why);
    // The rename itself reaches the disk with the folder.
    ::fsync(m_fd);
    return std::nullopt;
}

namespace {

// The captured list only refers to the caller's array, so the function returned must be used
// within the call that received `parts`, as both users below do.
std::function<bool(const Folder::Put &)> putting(std::initializer_list<QByteArrayView> parts)
{
    return [parts](const Folder::Put &put) {
        for (const QByteArrayView part : parts) {
            if (!put(part))
                return false;
        }
        return true;
    };
}

} // namespace

std::optional<Problem> Folder::replace(const QString &name, std::initializer_list<QByteArrayView> parts) const
{
    return replace(name, putting(parts));
}

// Skips checkReplaceable(): linkat fails on any existing name, links included, so nothing there is
// overwritten.
std::optional<Problem> Folder::create(const QString &name, std::initializer_list<QByteArrayView> parts) const
{
    return write(name, putting(parts), Finish::create);
}

// Removes the name itself, so a link goes and its target stays. A file already gone is success; a
// folder under that name is a failure.
std::optional<Problem> Folder::remove(const QString &name) const
{
    if (::unlinkat(m_fd, encoded(name).constData(), 0) == 0 || errno == ENOENT)
        return std::nullopt;
    return failed(filePath(name), errno);
}

} // namespace OwnerFile
