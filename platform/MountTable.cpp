#include "platform/MountTable.h"

#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"

namespace platform {

namespace {

std::mutex s_fstabMutex;
QString s_fstabPath; // guarded by s_fstabMutex; empty: /etc/fstab

QString fstabPath()
{
    std::lock_guard lock(s_fstabMutex);
    return s_fstabPath.isEmpty() ? QStringLiteral("/etc/fstab") : s_fstabPath;
}

// Whether something is mounted on the folder at `point`: it is the root of a mount. A folder that
// is missing, or cannot be looked at, has nothing mounted.
bool isMounted(const QString &point)
{
    const qsizetype slash = point.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : point.left(slash);
    const QByteArray name = encodePath(point.mid(slash + 1));
    const int fd = ::open(encodePath(parent).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool mounted = entryIsMountPoint(fd, name);
    ::close(fd);
    return mounted;
}

} // namespace

QByteArray unescapeMountPath(const QByteArray &field)
{
    const auto isOctal = [](char d) { return d >= '0' && d <= '7'; };
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size() && isOctal(field.at(i + 1))
            && isOctal(field.at(i + 2)) && isOctal(field.at(i + 3))) {
            const int value = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8
                + (field.at(i + 3) - '0');
            if (value <= 0xFF) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QStringList parseFstabMountPoints(const QByteArray &fstab)
{
    QStringList points;
    for (const QByteArray &line : fstab.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields.at(0).startsWith('#'))
            continue;
        const QByteArray point = unescapeMountPath(fields.at(1));
        if (!point.startsWith('/') || (fields.size() > 2 && fields.at(2) == "swap"))
            continue;
        const QString cleaned = QDir::cleanPath(decodePath(point));
        if (!points.contains(cleaned))
            points.append(cleaned);
    }
    return points;
}

QString unmountedFstabMountPointOf(const QString &path)
{
    QFile file(fstabPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // No table of mounts is ever long: a file larger than this is not one.
    const QByteArray table = file.read(1 << 20);
    const QString location = QDir::cleanPath(path);
    for (const QString &point : parseFstabMountPoints(table)) {
        if (point == QLatin1String("/"))
            continue;
        const bool within = location == point || location.startsWith(point + QLatin1Char('/'));
        if (within && !isMounted(point))
            return point;
    }
    return {};
}

void setFstabPathForTesting(const QString &path)
{
    std::lock_guard lock(s_fstabMutex);
    s_fstabPath = path;
}

} // namespace platform
