#include "cookies/CookieLocations.h"

#include "platform/FileManager.h"

namespace {

QString userPath(const QString &relative)
{
    return platform::rootedPath(
        QStringLiteral("/Users/%1/%2").arg(platform::loginName(), relative));
}

bool exists(const QString &path)
{
    return platform::FileManager::defaultManager().fileExistsAtPath(path);
}

} // namespace

QString safariCookieFilePath()
{
    const QString path = userPath(QStringLiteral("Library/Cookies/Cookies.binarycookies"));
    if (exists(path))
        return path;
    return userPath(QStringLiteral(
        "Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies"));
}

QString chromeCookieFilePath()
{
    const QString profile
        = userPath(QStringLiteral("Library/Application Support/Google/Chrome/Default"));
    const QString path = profile + QStringLiteral("/Cookies");
    const QString network = profile + QStringLiteral("/Network/Cookies");
    if (!exists(path) && exists(network))
        return network;
    return path;
}

QString firefoxProfilesPath()
{
    return userPath(QStringLiteral("Library/Application Support/Firefox/Profiles"));
}

std::optional<QString> firefoxCookieFilePath()
{
    const QString profiles = firefoxProfilesPath();
    const QStringList entries
        = platform::FileManager::defaultManager().contentsOfDirectoryAtPath(profiles);
    for (const QString &entry : entries) {
        if (!entry.startsWith(QLatin1Char('.')))
            return QStringLiteral("%1/%2/cookies.sqlite").arg(profiles, entry);
    }
    return std::nullopt;
}

QString cookieOpenPanelFolder()
{
    return userPath(QStringLiteral("Documents"));
}

QString cookieExportFolder()
{
    return userPath(QStringLiteral("Downloads/com.Quarnix.Norvane"));
}
