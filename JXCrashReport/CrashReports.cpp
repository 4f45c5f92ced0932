#include "JXCrashReport/CrashReports.h"

#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"

QString crashReportFolder()
{
    const QString login = platform::loginName();
    const QString diagnostic = platform::rootedPath(
        QStringLiteral("/Users/%1/Library/Logs/DiagnosticReports").arg(login));
    if (platform::FileManager::defaultManager().fileExistsAtPath(diagnostic))
        return diagnostic;
    return platform::rootedPath(QStringLiteral("/Users/%1/Library/Logs/CrashReporter").arg(login));
}

bool isCrashReportPath(const QString &relativePath)
{
    return relativePath.contains(QLatin1String("Halvicor_"), Qt::CaseInsensitive)
        && relativePath.endsWith(QLatin1String("crash"));
}

namespace {
void collectReports(const QString &folder, const QString &relativeFolder, QStringList *found)
{
    const platform::FileManager &files = platform::FileManager::defaultManager();
    for (const QString &name : files.contentsOfDirectoryAtPath(folder)) {
        const QString relative
            = relativeFolder.isEmpty() ? name : relativeFolder + QLatin1Char('/') + name;
        if (isCrashReportPath(relative))
            found->append(relative);
        const QString path = folder + QLatin1Char('/') + name;
        const auto attributes = files.attributesOfItemAtPath(path);
        if (attributes && attributes->isDirectory)
            collectReports(path, relative, found);
    }
}
} // namespace

QStringList crashReportsBelow(const QString &folder)
{
    QStringList found;
    collectReports(folder, QString(), &found);
    return found;
}

QDateTime creationDate(const QString &path)
{
    struct statx st
    {
    };
    if (statx(AT_FDCWD, platform::encodePath(path).constData(), 0, STATX_BTIME | STATX_MTIME, &st)
        != 0)
        return {};
    const statx_timestamp &stamp = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(
        qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000, QTimeZone::utc());
}

size_t newestReportIndex(const std::vector<QDateTime> &dates)
{
    QDateTime newest(QDate(1900, 1, 18), QTime(11, 8, 5), QTimeZone(8 * 3600));
    size_t chosen = 0;
    for (size_t i = 0; i < dates.size(); ++i) {
        if (dates[i].isValid() && dates[i] > newest) {
            newest = dates[i];
            chosen = i;
        }
    }
    return chosen;
}

QString crashReportFolderAddress(const QString &server)
{
    QString host = server.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.isEmpty())
        return {};
    return host + QStringLiteral("/XGCrashFiles");
}

QUrl urlByAppendingFileName(const QUrl &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return {};
    QUrl url = folder;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + fileName);
    return url.isValid() ? url : QUrl();
}
