#include "cookies/CookieDateText.h"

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

int writeCookieDateText(qint64 secondsSince1970, char (&out)[17])
{
    if (secondsSince1970 < qint64(std::numeric_limits<time_t>::min())
        || secondsSince1970 > qint64(std::numeric_limits<time_t>::max()))
        return -1;
    const time_t time = time_t(secondsSince1970);
    struct tm local;
    if (!localtime_r(&time, &local))
        return -1;
    // "%02d-%02d-%04d %02d:%02d", written out by hand: this runs once for every cookie.
    const int year = local.tm_year + 1900;
    if (year > 9999 || year < -999)
        return -1; // more than 16 characters
    const auto two = [](char *at, int value) {
        at[0] = char('0' + value / 10);
        at[1] = char('0' + value % 10);
    };
    two(out, local.tm_mon + 1);
    out[2] = '-';
    two(out + 3, local.tm_mday);
    out[5] = '-';
    const int digits = year < 0 ? -year : year;
    out[6] = year < 0 ? '-' : char('0' + digits / 1000);
    out[7] = char('0' + digits / 100 % 10);
    two(out + 8, digits % 100);
    out[10] = ' ';
    two(out + 11, local.tm_hour);
    out[13] = ':';
    two(out + 14, local.tm_min);
    out[16] = 0;
    return 16;
}

std::optional<std::u32string> cookieDateText(qint64 secondsSince1970)
{
    char text[17];
    const int length = writeCookieDateText(secondsSince1970, text);
    if (length < 0)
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

qint64 secondsFromChromeTime(qint64 microseconds, qint64 metaVersion)
{
    constexpr qint64 SecondsFrom1601To1970 = 11644473600LL;
    const bool since1970 = metaVersion > 0 && metaVersion <= 3 && microseconds > 0
        && microseconds < SecondsFrom1601To1970 * 1000000;
    return floorDivide(microseconds, 1000000) - (since1970 ? 0 : SecondsFrom1601To1970);
}

qint64 secondsFromFirefoxExpiry(qint64 expiry, qint64 userVersion)
{
    return userVersion >= 16 ? floorDivide(expiry, 1000) : expiry;
}
