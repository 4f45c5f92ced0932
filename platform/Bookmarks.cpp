#include "platform/Bookmarks.h"

#include <QVariantMap>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/PathCodec.h"
#include "platform/PropertyList.h"

namespace platform {

namespace {

const QString kKind = QStringLiteral("DovrelBookmark");

bool statPath(const QByteArray &path, struct stat *info, QString *error)
{
    if (::stat(path.constData(), info) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(strerror(errno));
    return false;
}

} // namespace

QByteArray bookmarkDataForPath(const QString &path, unsigned options, QString *error)
{
    const QByteArray bytes = encodePath(path);
    struct stat info;
    if (!isSystemPath(path) || !statPath(bytes, &info, error))
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("Kind"), kKind);
    map.insert(QStringLiteral("Path"), bytes);
    map.insert(QStringLiteral("Device"), quint64(info.st_dev));
    map.insert(QStringLiteral("Inode"), quint64(info.st_ino));
    map.insert(QStringLiteral("SecurityScope"), (options & BookmarkCreationWithSecurityScope) != 0);
    return serializePropertyList(map, PropertyListFormat::Binary);
}

QString resolveBookmarkData(const QByteArray &data, unsigned options, bool *isStale, QString *error)
{
    Q_UNUSED(options);
    if (isStale)
        *isStale = false;
    const QVariantMap map = parsePropertyList(data).toMap();
    const QVariant path = map.value(QStringLiteral("Path"));
    const QVariant device = map.value(QStringLiteral("Device"));
    const QVariant inode = map.value(QStringLiteral("Inode"));
    if (map.value(QStringLiteral("Kind")).toString() != kKind
        || path.typeId() != QMetaType::QByteArray || path.toByteArray().isEmpty()
        || device.typeId() != QMetaType::ULongLong || inode.typeId() != QMetaType::ULongLong) {
        if (error)
            *error = QStringLiteral("The bookmark data is not valid.");
        return {};
    }
    struct stat info;
    if (!statPath(path.toByteArray(), &info, error))
        return {};
    if (quint64(info.st_dev) != device.toULongLong()
        || quint64(info.st_ino) != inode.toULongLong()) {
        if (error)
            *error = QStringLiteral("The bookmarked item has been replaced.");
        return {};
    }
    return decodePath(path.toByteArray());
}

bool startAccessingSecurityScopedResource(const QString &path)
{
    Q_UNUSED(path);
    return true;
}

void stopAccessingSecurityScopedResource(const QString &path)
{
    Q_UNUSED(path);
}

} // namespace platform
