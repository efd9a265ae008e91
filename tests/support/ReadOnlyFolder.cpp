/*
 * Takes write access to a folder away and gives it back in release(), which the destructor also
 * calls. Two flags record how far the constructor got, and release() picks the matching way back
 * from them.
 */
#include "ReadOnlyFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString systemError(const char *what)
{
    return QString::fromLatin1(what) + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

// The test's own mount namespace, once: mounts made in it are not seen by
// the rest of the machine.
bool privateMounts(QString *whyNot)
{
    // Worked out on the first call only; a failure is remembered and given to later callers too.
    static const QString failure = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return systemError("no mount namespace of its own (unshare)");
        // A new namespace can still share mount events with the old one; without this step the
        // bind mount could spread to it.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return systemError("mounts cannot be made private");
        return QString();
    }();
    *whyNot = failure;
    return failure.isEmpty();
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path)
    : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() != 0) {
        m_readOnly = ::chmod(native.constData(), 0555) == 0;
        if (!m_readOnly)
            m_whyNot = systemError("chmod");
        return;
    }
    if (!privateMounts(&m_whyNot))
        return;
    // Binding the folder onto itself makes it a mount of its own, which the remount below can then
    // turn read-only.
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_whyNot = systemError("bind mount");
        return;
    }
    // Set before the remount, so that release() unmounts if that fails.
    m_mounted = true;
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_whyNot = systemError("read-only remount");
        release();
        return;
    }
    m_readOnly = true;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

void ReadOnlyFolder::release()
{
    const QByteArray native = QFile::encodeName(m_path);
    if (m_mounted)
        ::umount2(native.constData(), MNT_DETACH);
    else if (m_readOnly)
        ::chmod(native.constData(), 0755);
    // Cleared so that a second release() does nothing.
    m_mounted = false;
    m_readOnly = false;
}
