#include "JXCrashReport/TarvokPlaces.h"

#include <sys/stat.h>

#include "platform/PathCodec.h"

namespace tarvok {

QByteArray encodePath(const QString &path)
{
    return platform::encodePath(path);
}

QString decodePath(const QByteArray &bytes)
{
    return platform::decodePath(bytes);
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
