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

} // namespace

TmpfsMount::TmpfsMount(const QString &folder, const QString &size)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    if (const int error = privateNamespace()) {
        m_error
            = QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(strerror(error)));
        return;
    }
    const QByteArray options = "size=" + size.toLatin1() + ",mode=0755";
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
        != 0) {
        m_error = QStringLiteral("cannot mount: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_mounted = true;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

BindMount::BindMount(const QString &source, const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    if (const int error = privateNamespace()) {
        m_error
            = QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(strerror(error)));
        return;
    }
    if (mount(QFile::encodeName(source).constData(), QFile::encodeName(folder).constData(), nullptr,
            MS_BIND, nullptr)
        != 0) {
        m_error = QStringLiteral("cannot bind: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_mounted = true;
}

BindMount::~BindMount()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

} // namespace testsupport
