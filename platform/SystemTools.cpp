#include "platform/SystemTools.h"

#include <sys/stat.h>

#include <QFile>
#include <QStandardPaths>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"

namespace platform {

bool isToolOnSearchPath(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

void runSecureRemove(const QString &path)
{
    if (isToolOnSearchPath(QStringLiteral("srm"))) {
        runTask(QStringLiteral("srm"), { path });
        return;
    }
    struct stat st
    {
    };
    if (::lstat(encodePath(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    if (S_ISREG(st.st_mode))
        runTask(QStringLiteral("shred"), { QStringLiteral("-u"), QStringLiteral("-z"), path });
    else
        FileManager::defaultManager().removeItemAtPath(path);
}

void runClearImmutableFlags(const QString &path)
{
    if (isToolOnSearchPath(QStringLiteral("chflags")))
        runTask(
            QStringLiteral("chflags"), { QStringLiteral("-R"), QStringLiteral("nouchg"), path });
    else
        runTask(QStringLiteral("chattr"), { QStringLiteral("-R"), QStringLiteral("-i"), path });
}

void runBackupDelete(const QString &path)
{
    if (isToolOnSearchPath(QStringLiteral("tmutil")))
        runTask(QStringLiteral("tmutil"), { QStringLiteral("delete"), path });
}

} // namespace platform
