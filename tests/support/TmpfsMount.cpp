#include "tests/support/TmpfsMount.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>

namespace testsupport {

namespace {

// 0 when this process has a private mount namespace, else the error.
int privateNamespace()
{
    static const int error = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return errno;
        // Nothing mounted here travels back to the namespace the process came from.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return errno;
        return 0;
    }();
    return error;
}

// Mounts in the process's own namespace; false with the reason in `error`.
bool mountPrivately(const QByteArray &source, const QString &folder, const char *type,
    unsigned long flags, const QByteArray &options, QString *error)
{
    QDir().mkpath(folder);
    if (const int failure = privateNamespace()) {
        *error = QStringLiteral("no mount namespace: %1")
                     .arg(QString::fromLocal8Bit(strerror(failure)));
        return false;
    }
    if (mount(source.constData(), QFile::encodeName(folder).constData(), type, flags,
            options.isNull() ? nullptr : options.constData())
        != 0) {
        *error = QStringLiteral("cannot mount: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

} // namespace

PrivateMount::PrivateMount(const QByteArray &source, const QString &folder, const char *type,
    unsigned long flags, const QByteArray &options)
    : m_folder(folder)
{
    m_mounted = mountPrivately(source, folder, type, flags, options, &m_error);
}

PrivateMount::~PrivateMount()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

TmpfsMount::TmpfsMount(const QString &folder, const QString &size)
    : PrivateMount("tmpfs", folder, "tmpfs", 0, "size=" + size.toLatin1() + ",mode=0755")
{ }

RamfsMount::RamfsMount(const QString &folder)
    : PrivateMount("ramfs", folder, "ramfs", 0, "mode=0755")
{ }

BindMount::BindMount(const QString &source, const QString &folder)
    : PrivateMount(QFile::encodeName(source), folder, nullptr, MS_BIND, {})
{ }

} // namespace testsupport
