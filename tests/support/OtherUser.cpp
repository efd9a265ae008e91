/*
 * Finds or creates the test account and hands files to it. The constructor leaves a reason in
 * m_whyNot wherever it gives up, and that is what isThere() tests. Check it before give(): until
 * the lookup succeeds, the stored ids are 0, which is root.
 */
#include "OtherUser.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char name[] = "orvane-test-other";

} // namespace

OtherUser::OtherUser()
{
    if (::geteuid() != 0) {
        m_whyNot = u"only root can give a file to another user, and this test runs as uid %1"_s.arg(::geteuid());
        return;
    }
    if (!::getpwnam(name)) {
        // With folders given, findExecutable() searches those and not PATH.
        const QString useradd = QStandardPaths::findExecutable(u"useradd"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        if (useradd.isEmpty()) {
            m_whyNot = u"there is no useradd to make another user with"_s;
            return;
        }
        QProcess made;
        made.start(
            useradd,
            {u"--system"_s, u"--no-create-home"_s, u"--shell"_s, u"/usr/sbin/nologin"_s, QString::fromLatin1(name)});
        // Another test may have made it meanwhile: what counts is that it is there.
        if (!made.waitForFinished(30000) || !::getpwnam(name)) {
            m_whyNot = u"useradd could not make the user %1: %2"_s.arg(
                QString::fromLatin1(name), QString::fromLocal8Bit(made.readAllStandardError()));
            return;
        }
    }
    // getpwnam() returns storage that later calls may overwrite, so the ids are copied at once.
    const passwd *user = ::getpwnam(name);
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
    if (m_uid == ::geteuid())
        m_whyNot = u"the other user has the test's own uid"_s;
}

bool OtherUser::give(const QString &path) const
{
    // Changes a link itself, not what it points at.
    if (::fchownat(AT_FDCWD, QFile::encodeName(path).constData(), m_uid, m_gid, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    qWarning("Can't give %s to the other user: %s", qPrintable(path), std::strerror(errno));
    return false;
}
