#include "trash/TrashTableModel.h"

#include <QStringList>

#include <iterator>

#include "platform/DateText.h"
#include "platform/PathCodec.h"
#include "trash/QDTrashFileNode.h"

namespace {
// In Column's order. "Permisson" is spelled so in the interface file, and stays so.
const char *const Identifiers[] = { "Name", "Size", "Permisson", "Path", "Date" };
static_assert(std::size(Identifiers) == TrashTableModel::ColumnCount);

std::optional<QString> unlessNull(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}
} // namespace

QString TrashTableModel::identifier(Column column)
{
    return QString::fromLatin1(Identifiers[int(column)]);
}

std::optional<TrashTableModel::Column> TrashTableModel::columnNamed(const QString &identifier)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (identifier == QLatin1String(Identifiers[column]))
            return Column(column);
    }
    return std::nullopt;
}

std::optional<QString> TrashTableModel::cellText(const QDTrashFileNode &record, Column column)
{
    switch (column) {
    case Column::Name: {
        const QString name = record.theFileName();
        return name.isNull() ? std::nullopt : std::optional<QString>(trashCellText(name));
    }
    case Column::Size:
        return unlessNull(record.theFileSize());
    case Column::Permission:
        return unlessNull(record.theFilePermission());
    case Column::Path: {
        const QString location = record.theOrignalpath();
        return location.size() < 2 ? QStringLiteral("--") : trashCellText(location);
    }
    case Column::Date: {
        const QDateTime date = record.lastModifiedDate();
        return date.isValid() ? std::optional<QString>(trashTableDateText(date)) : std::nullopt;
    }
    }
    return std::nullopt;
}

QString trashCellText(const QString &text)
{
    QString shown = platform::displayName(text);
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

QString trashTableDateText(const QDateTime &date)
{
    const QString description = platform::standardDateDescription(date);
    const QStringList pieces = description.split(QLatin1Char(' '));
    if (pieces.size() == 3)
        return pieces.at(0) + QLatin1Char(' ') + pieces.at(1);
    return description;
}
