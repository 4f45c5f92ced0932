#include "autoempty/AutomaticEmptying.h"

#include <utility>

#include "platform/DateText.h"

quint64 scheduleIntervalForTitle(const QString &title)
{
    static const std::pair<const char *, quint64> table[] = {
        { "Daily", 86400 },
        { "3 Days", 259200 },
        { "Every Week", 604800 },
        { "Two Weeks", 1209600 },
        { "Monthly", 2592000 },
        { "Two Months", 5184000 },
    };
    for (const auto &[name, seconds] : table) {
        if (title == QLatin1String(name))
            return seconds;
    }
    return 0;
}

quint64 wholeSecondsElapsed(const QDateTime &last, const QDateTime &now)
{
    if (!last.isValid() || !now.isValid())
        return 0;
    const qint64 milliseconds = last.msecsTo(now);
    return milliseconds > 0 ? quint64(milliseconds / 1000) : 0;
}

bool scheduleIsDue(const QString &title, const QDateTime &last, const QDateTime &now)
{
    return scheduleIntervalForTitle(title) <= wholeSecondsElapsed(last, now);
}

QString lastCleanDateText(const QDateTime &date)
{
    const QString description = platform::standardDateDescription(date);
    return QStringLiteral("(%1)").arg(description.section(QLatin1Char(' '), 0, 0));
}
