#include "cookies/CookieDateText.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace {

qint64 floorDivide(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

} // namespace

std::optional<std::u32string> cookieDateText(qint64 secondsSince1970)
{
    if (secondsSince1970 < qint64(std::numeric_limits<time_t>::min())
        || secondsSince1970 > qint64(std::numeric_limits<time_t>::max()))
        return std::nullopt;
    const time_t time = time_t(secondsSince1970);
    struct tm local;
    if (!localtime_r(&time, &local))
        return std::nullopt;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d",
        local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
    if (length < 0 || length > 16)
        return std::nullopt;
    return std::u32string(text, text + length);
}

QString cookieDateString(const std::optional<std::u32string> &text)
{
    if (!text)
        return QStringLiteral("Unkown Date");
    const std::u32string &units = *text;
    const size_t end = units.find(U'\0');
    return QString::fromUcs4(
        units.data(), qsizetype(end == std::u32string::npos ? units.size() : end));
}

qint64 secondsFromChromeTime(qint64 microsecondsSince1601)
{
    constexpr qint64 SecondsFrom1601To1970 = 11644473600LL;
    return floorDivide(microsecondsSince1601, 1000000) - SecondsFrom1601To1970;
}

qint64 secondsFromFirefoxExpiry(qint64 expiry, qint64 userVersion)
{
    return userVersion >= 16 ? floorDivide(expiry, 1000) : expiry;
}
