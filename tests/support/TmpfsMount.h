#pragma once

#include <QString>

namespace testsupport {

// A small tmpfs mounted on a folder, so that a test can move items across a real device
// boundary. The mount is made in a mount namespace of the process's own (taken on first use by
// the calling thread, which should be the main thread before workers start), so it never shows
// outside the test and goes with the process whatever happens. Needs the right to mount: as
// root in most containers; mounted() says whether it worked.
class TmpfsMount
{
public:
    TmpfsMount(const QString &folder, const QString &size = QStringLiteral("8m"));
    ~TmpfsMount();

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// A ramfs mounted on a folder, in the same mount namespace of the process's own as TmpfsMount:
// a file system that keeps no extended attributes and no ACLs.
class RamfsMount
{
public:
    explicit RamfsMount(const QString &folder);
    ~RamfsMount();

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// A folder bound over another (a bind mount, on the same device), in the same mount namespace of
// the process's own as TmpfsMount.
class BindMount
{
public:
    BindMount(const QString &source, const QString &folder);
    ~BindMount();

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

} // namespace testsupport
