#include "cookies/CookieStore.h"

#include "platform/Localization.h"

QString cookieFileHoldsNoCookiesMessage()
{
    return platform::localizedString(QStringLiteral("This file holds no cookies Dovrel can read."));
}

QString cookieReadMessage(const CookieStore &store, bool foundCookies)
{
    if (foundCookies || store.found.finding == CookieStoreFinding::Store)
        return QString();
    if (store.found.finding == CookieStoreFinding::Missing
        && store.source != CookieSource::OpenedFile) {
        const QString browser = store.source == CookieSource::Safari ? QStringLiteral("Safari")
            : store.source == CookieSource::Chrome                   ? QStringLiteral("Chrome")
                                                                     : QStringLiteral("Firefox");
        return platform::localizedString(QStringLiteral("No cookie store was found for %1."))
            .arg(browser);
    }
    return cookieFileHoldsNoCookiesMessage();
}
