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

void runClearImmutableFlags(const QString &path, int folderDescriptor)
{
    const bool chflags = isToolOnSearchPath(QStringLiteral("chflags"));
    const QString tool = chflags ? QStringLiteral("chflags") : QStringLiteral("chattr");
    const QStringList arguments = chflags
        ? QStringList { QStringLiteral("-R"), QStringLiteral("nouchg"), path }
        : QStringList { QStringLiteral("-R"), QStringLiteral("-i"), path };
    if (folderDescriptor >= 0)
        runTaskInFolder(folderDescriptor, tool, arguments);
    else
        runTask(tool, arguments);
}

void runBackupDelete(const QString &path)
{
    if (isToolOnSearchPath(QStringLiteral("tmutil")))
        runTask(QStringLiteral("tmutil"), { QStringLiteral("delete"), path });
}

} // namespace platform
