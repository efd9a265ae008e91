#pragma once

#include <QString>

// Makes a folder read-only for this process while the object lives, as a
// managed desktop's settings folder is: by its permissions when the test runs
// as a user other than root (whom permissions don't stop), and by a read-only
// bind mount in a mount namespace of the test's own when it runs as root.
// Where neither works, whyNot() says why, for the test to skip with.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    QString whyNot() const { return m_whyNot; }

    // Writable again, before the object ends.
    void release();

private:
    QString m_path;
    bool m_readOnly = false;
    bool m_mounted = false;
    QString m_whyNot;
};
