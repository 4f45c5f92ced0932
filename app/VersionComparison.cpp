#include "app/VersionComparison.h"

#include <limits>

qint32 leadingInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The C library's white space: blank, tab, newline, vertical tab, form feed, return.
    while (i < n
        && (text.at(i) == QLatin1Char(' ')
            || (text.at(i) >= QLatin1Char('\t') && text.at(i) <= QLatin1Char('\r'))))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 value = 0;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > limit)
            value = limit; // enough to know it is out of range, and no overflow
    }
    if (negative)
        return value >= limit ? std::numeric_limits<qint32>::min() : qint32(-value);
    return value >= limit ? std::numeric_limits<qint32>::max() : qint32(value);
}

QList<qint32> versionComponents(const QString &version)
{
    QList<qint32> components;
    const QStringList pieces = version.split(QLatin1Char('.'));
    for (const QString &piece : pieces)
        components.append(leadingInteger(piece));
    return components;
}

bool isNewerVersion(const QString &first, const QString &second)
{
    const QList<qint32> a = versionComponents(first);
    const QList<qint32> b = versionComponents(second);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint32 x = a.value(i, 0);
        const qint32 y = b.value(i, 0);
        if (x != y)
            return x > y;
    }
    return false;
}
