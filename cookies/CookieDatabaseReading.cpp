// The Chrome and Firefox cookie database readers' glue and the expiry date text.
#include "app/AppDelegate.h"
#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieDateText.h"
#include "cookies/CookieStoreClearing.h"

void AppDelegate::commitDB(const QString &path)
{
    commitCookieDatabase(path);
}

void AppDelegate::ReadFirefoxCookDatabaseFileWithPath(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return;
    CookieDatabaseRead read = readCookieDatabase(*path, CookieBrowser::Firefox);
    cookArray->insert(cookArray->end(), read.records.begin(), read.records.end());
}

void AppDelegate::ReadCookDatabaseFileWithPath(const QString &path)
{
    if (path.isEmpty())
        return;
    CookieDatabaseRead read = readCookieDatabase(path, CookieBrowser::Chrome);
    cookArray->insert(cookArray->end(), read.records.begin(), read.records.end());
}

QString AppDelegate::GetNSStringDate(const std::optional<std::u32string> &text)
{
    return cookieDateString(text);
}

std::optional<std::u32string> AppDelegate::GetDateTime_fileType(qint64 seconds, char fileType)
{
    Q_UNUSED(fileType); // every caller passes 0
    return cookieDateText(seconds);
}
