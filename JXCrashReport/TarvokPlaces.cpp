#include "JXCrashReport/TarvokPlaces.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"

namespace tarvok {

QByteArray encodePath(const QString &path)
{
    return platform::encodePath(path);
}

QString decodePath(const QByteArray &bytes)
{
    return platform::decodePath(bytes);
}

QString homeTrashPath()
{
    return platform::rootedPath(QStringLiteral("/Users/%1/.Trash").arg(platform::loginName()));
}

QStringList trashVolumes(const QStringList &mountedVolumes)
{
    // The start-up volume never qualifies, even where the system root lies below a "/Volumes/".
    const QString root = platform::systemRoot();
    const QString startupVolume = root.isEmpty() ? QStringLiteral("/") : root;
    QStringList volumes;
    for (const QString &volume : mountedVolumes) {
        if (volume != startupVolume
            && volume.contains(QLatin1String("/Volumes/"), Qt::CaseInsensitive))
            volumes.append(volume);
    }
    return volumes;
}

QString volumeTrashRoot(const QString &volume)
{
    return QStringLiteral("%1/.Trashes").arg(volume);
}

QStringList volumeUserTrashes(const QString &volume)
{
    return { QStringLiteral("%1/.Trashes/501").arg(volume),
        QStringLiteral("%1/.Trashes/502").arg(volume) };
}

quint64 folderSize(const QString &path)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    if (files.fileExistsAtPath(path, &isDirectory) && isDirectory) {
        const platform::TaskResult result = platform::runTask(QStringLiteral("/usr/bin/du"),
            { QStringLiteral("-k"), QStringLiteral("-d"), QStringLiteral("0"), path });
        quint64 blocks = 0;
        for (const char c : result.standardOutput) {
            if (c < '0' || c > '9' || blocks > (~quint64(0) / 1024 - 9) / 10)
                break;
            blocks = blocks * 10 + quint64(c - '0');
        }
        return blocks * 1024;
    }
    const auto attributes = files.attributesOfItemAtPath(path);
    return attributes ? attributes->size : 0;
}

uid_t loginUid()
{
    const QByteArray name = encodePath(platform::loginName());
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd *result = nullptr;
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result) == 0 && result)
        return result->pw_uid;
    return getuid();
}

int openUsableTrashFolder(const QString &folder, uid_t user, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return -1;
    };
    const QString root = platform::systemRoot();
    const QString base = root.isEmpty() ? QStringLiteral("/") : root;
    if (!folder.startsWith(root + QLatin1Char('/')))
        return refuse(QStringLiteral("not below the system root"));
    const QStringList components
        = folder.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return refuse(QStringLiteral("not a trash folder"));

    // Walk down from the root through descriptors, refusing every link on the way.
    int fd = ::open(encodePath(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QStringLiteral("the system root cannot be opened"));
    struct stat st
    {
    };
    for (const QString &component : components) {
        if (component == QLatin1String("..") || component == QLatin1String(".")) {
            ::close(fd);
            return refuse(QStringLiteral("a \".\" or \"..\" on the way"));
        }
        const QByteArray name = encodePath(component);
        if (fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ::close(fd);
            return refuse(QStringLiteral("missing"));
        }
        if (S_ISLNK(st.st_mode)) {
            ::close(fd);
            return refuse(QStringLiteral("a symbolic link on the way"));
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return refuse(QStringLiteral("not a folder"));
        }
        const int next
            = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0)
            return refuse(QStringLiteral("cannot be opened"));
        fd = next;
    }
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return refuse(QStringLiteral("cannot be examined"));
    }
    if (st.st_uid != user && st.st_uid != 0) {
        ::close(fd);
        return refuse(QStringLiteral("owned by another user"));
    }
    return fd;
}

bool isUsableTrashFolder(const QString &folder, uid_t user, QString *why)
{
    const int fd = openUsableTrashFolder(folder, user, why);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

ConfinedArguments confineToTrashEntries(
    const QStringList &arguments, const QStringList &trashFolders)
{
    ConfinedArguments result;
    for (const QString &argument : arguments) {
        auto refuse = [&](const char *reason) {
            result.refused.append(QStringLiteral("%1: %2").arg(argument, QLatin1String(reason)));
        };
        if (!argument.startsWith(QLatin1Char('/'))) {
            refuse("not an absolute path");
            continue;
        }
        if (argument.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
            refuse("holds a \"..\" component");
            continue;
        }
        const qsizetype slash = argument.lastIndexOf(QLatin1Char('/'));
        const QString folder = argument.left(slash);
        const QString name = argument.mid(slash + 1);
        if (name.isEmpty() || name == QLatin1String(".") || !trashFolders.contains(folder)) {
            refuse("not an entry of a trash folder");
            continue;
        }
        struct stat st
        {
        };
        if (::lstat(encodePath(argument).constData(), &st) != 0) {
            refuse("does not exist");
            continue;
        }
        if (!result.accepted.contains(argument))
            result.accepted.append(argument);
    }
    return result;
}

} // namespace tarvok
