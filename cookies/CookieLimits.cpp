#include "cookies/CookieLimits.h"

#include "platform/Log.h"

void logCookieLimitReached(const QString &path, size_t kept)
{
    platform::log(QStringLiteral("Read only the first %1 cookies of \"%2\": a read keeps no more")
                      .arg(kept)
                      .arg(path));
}

void logCookiesLeftOut(const QString &path, size_t count)
{
    platform::log(QStringLiteral("Left out %1 of the cookies of \"%2\": their values are longer "
                                 "than %3 bytes")
                      .arg(count)
                      .arg(path)
                      .arg(CookieValueLimit));
}
