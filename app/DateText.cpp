#include "app/DateText.h"

#include <QStringList>

QString standardDateDescription(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString lastCleanDateText(const QDateTime &date)
{
    const QString description = standardDateDescription(date);
    return QStringLiteral("(%1)").arg(description.section(QLatin1Char(' '), 0, 0));
}

QString trashTableDateText(const QDateTime &date)
{
    const QString description = standardDateDescription(date);
    const QStringList pieces = description.split(QLatin1Char(' '));
    if (pieces.size() == 3)
        return pieces.at(0) + QLatin1Char(' ') + pieces.at(1);
    return description;
}
