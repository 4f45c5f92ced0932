#include "JXCrashReport/CrashReports.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTimeZone>

#include "platform/FileManager.h"

QString crashReportFolder()
{
    const QString login = platform::loginName();
    const QString diagnostic
        = platform::rootedPath(QStringLiteral("/Users/%1/Library/Logs/DiagnosticReports").arg(login));
    if (platform::FileManager::defaultManager().fileExistsAtPath(diagnostic))
        return diagnostic;
    return platform::rootedPath(QStringLiteral("/Users/%1/Library/Logs/CrashReporter").arg(login));
}

bool isCrashReportPath(const QString &relativePath)
{
    return relativePath.contains(QLatin1String("Halvicor_"), Qt::CaseInsensitive)
        && relativePath.endsWith(QLatin1String("crash"));
}

QStringList crashReportsBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const qsizetype prefix = folder.size() + 1;
    while (it.hasNext()) {
        const QString relative = it.next().mid(prefix);
        if (isCrashReportPath(relative))
            found.append(relative);
    }
    return found;
}

QDateTime creationDate(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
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
