// The Chrome and Firefox cookie database readers' glue and the expiry date text.
#include "app/AppDelegate.h"
#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieDateText.h"
#include "cookies/CookieLimits.h"
#include "cookies/CookieStore.h"
#include "cookies/CookieStoreClearing.h"

void AppDelegate::commitDB(const QString &path)
{
    commitCookieDatabase(path);
}

namespace {

// Reads the database into records and tells what it found at the path.
CookieReadFinding readInto(WKCookFileNodeList &records, const QString &path, CookieBrowser browser)
{
    CookieDatabaseRead read = readCookieDatabase(path, browser);
    records.insert(records.end(), read.records.begin(), read.records.end());
    if (read.rowsLeftOut > 0)
        logCookiesLeftOut(path, read.rowsLeftOut);
    if (read.limitReached)
        logCookieLimitReached(path, read.records.size());
    return read.found;
}

} // namespace

void AppDelegate::ReadFirefoxCookDatabaseFileWithPath(const std::optional<QString> &path)
{
    currentScanFinding = std::make_unique<CookieReadFinding>();
    if (!path || path->isEmpty())
        return;
    *currentScanFinding = readInto(*cookArray, *path, CookieBrowser::Firefox);
}

void AppDelegate::ReadCookDatabaseFileWithPath(const QString &path)
{
    currentScanFinding = std::make_unique<CookieReadFinding>();
    if (path.isEmpty())
        return;
    *currentScanFinding = readInto(*cookArray, path, CookieBrowser::Chrome);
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
