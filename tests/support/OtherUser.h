#pragma once

#include <QString>

#include <sys/types.h>

// Another user of this machine, for files and folders that are not the test
// user's: a system account made for the tests (useradd) when the test runs
// as root, who alone can hand a file to someone else. Where that is not
// possible, whyNot() says why, for the test to skip with.
class OtherUser
{
public:
    OtherUser();

    bool isThere() const { return m_whyNot.isEmpty(); }
    QString whyNot() const { return m_whyNot; }
    uid_t uid() const { return m_uid; }

    // Hands `path` (never a link's target) to the other user; false with a
    // warning where that fails.
    bool give(const QString &path) const;

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_whyNot;
};
