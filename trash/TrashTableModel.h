#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QDTrashFileNode;

// The trash table's columns and what a cell of each shows of its row's record: the text only; the
// view code makes the cells and gives the "Name" cell its icon.
class TrashTableModel
{
public:
    enum class Column { Name, Size, Permission, Path, Date };
    static constexpr int ColumnCount = 5;

    // The column's identifier in the interface file.
    static QString identifier(Column column);
    // The column an identifier names; none for any other identifier (its cell shows nothing).
    static std::optional<Column> columnNamed(const QString &identifier);

    // The text of the record's cell in the column; none where the record has no value for it
    // (the cell keeps what it showed). "Name": the display name as shown (trashCellText). "Size"
    // and "Permisson": the size and permission texts. "Path": the put-back location as shown, or
    // "--" when it is shorter than 2 characters ("/" too). "Date": the modification date as
    // trashTableDateText gives it.
    static std::optional<QString> cellText(const QDTrashFileNode &record, Column column);
};

// A name or path as a table cell shows it on its one line: bytes that are not UTF-8 and control
// characters (a newline or a tab in a name) as the replacement character, so that "two\nlines"
// shows as "two�lines" and not as "twolines", a name it is not. (Common fonts have that
// character, where most lack the Control Pictures symbols.)
QString trashCellText(const QString &text);

// The trash table's date text: the date's standard description without its zone offset when it
// splits into exactly three blank-separated pieces, else the whole description.
QString trashTableDateText(const QDateTime &date);
