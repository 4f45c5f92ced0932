#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// A file system mounted on a folder for a test, in a mount namespace of the process's own (taken
// on first use by the calling thread, which should be the main thread before workers start), so
// that it never shows outside the test and goes with the process whatever happens. It is unmounted
// when the object goes. Needs the right to mount: as root in most containers; mounted() says
// whether it worked.
class PrivateMount
{
public:
    ~PrivateMount();
    PrivateMount(const PrivateMount &) = delete;
    PrivateMount &operator=(const PrivateMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }
    QString error() const { return m_error; }

protected:
    PrivateMount(const QByteArray &source, const QString &folder, const char *type,
        unsigned long flags, const QByteArray &options);

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// A small tmpfs, so that a test can move items across a real device boundary.
class TmpfsMount : public PrivateMount
{
public:
    TmpfsMount(const QString &folder, const QString &size = QStringLiteral("8m"));
};

// A ramfs: a file system that keeps no extended attributes and no ACLs.
class RamfsMount : public PrivateMount
{
public:
    explicit RamfsMount(const QString &folder);
};

// A folder bound over another (a bind mount, on the same device).
class BindMount : public PrivateMount
{
public:
    BindMount(const QString &source, const QString &folder);
};

} // namespace testsupport
