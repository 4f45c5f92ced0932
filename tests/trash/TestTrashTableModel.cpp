#include <QApplication>
#include <QTest>
#include <QTimeZone>

#include "platform/PathCodec.h"
#include "tests/support/TestEnvironment.h"
#include "trash/QDTrashFileNode.h"
#include "trash/TrashTableModel.h"

using Column = TrashTableModel::Column;

namespace {
// What a row of cellTextOfEachColumn expects when the cell keeps what it showed.
const QVariant Nothing;
} // namespace

class TestTrashTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifiersAreTheInterfaceFilesAndNameTheirColumns()
    {
        QStringList identifiers;
        for (int column = 0; column < TrashTableModel::ColumnCount; ++column) {
            const QString identifier = TrashTableModel::identifier(Column(column));
            identifiers.append(identifier);
            QCOMPARE(TrashTableModel::columnNamed(identifier), std::optional(Column(column)));
        }
        QCOMPARE(identifiers, QStringList({ "Name", "Size", "Permisson", "Path", "Date" }));
    }

    void otherIdentifiersNameNoColumn_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("corrected spelling") << "Permission";
        QTest::newRow("other letter case") << "name";
        QTest::newRow("blank around") << " Name";
        QTest::newRow("empty") << "";
        QTest::newRow("another column") << "Kind";
    }

    void otherIdentifiersNameNoColumn()
    {
        QFETCH(QString, identifier);
        QCOMPARE(TrashTableModel::columnNamed(identifier), std::nullopt);
    }

    // Each row sets one field of a record (none when `value` is invalid) and asks one column for
    // its text: so a column that showed another column's field fails too.
    void cellTextOfEachColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("text");
        const QDateTime may12(QDate(2017, 5, 12), QTime(10, 11, 12), Qt::UTC);

        QTest::newRow("name") << "Name" << QVariant("report.txt") << QVariant("report.txt");
        QTest::newRow("name empty") << "Name" << QVariant(QStringLiteral("")) << QVariant("");
        QTest::newRow("name unset") << "Name" << Nothing << Nothing;
        QTest::newRow("name with a newline")
            << "Name" << QVariant("two\nlines.txt") << QVariant("two\ufffdlines.txt");
        QTest::newRow("name with a tab and a delete")
            << "Name" << QVariant("a\tb\x7f") << QVariant("a\ufffdb\ufffd");
        QTest::newRow("name not UTF-8")
            << "Name" << QVariant(platform::decodePath("caf\xe9.txt")) << QVariant("caf\ufffd.txt");

        QTest::newRow("size") << "Size" << QVariant("5.00bytes") << QVariant("5.00bytes");
        QTest::newRow("size of a folder") << "Size" << QVariant("--") << QVariant("--");
        QTest::newRow("size unset") << "Size" << Nothing << Nothing;

        QTest::newRow("permission")
            << "Permisson" << QVariant("420(rwrr)") << QVariant("420(rwrr)");
        QTest::newRow("permission unset") << "Permisson" << Nothing << Nothing;

        QTest::newRow("path") << "Path" << QVariant("/Users/u/Desktop/x")
                              << QVariant("/Users/u/Desktop/x");
        QTest::newRow("path of two characters") << "Path" << QVariant("/a") << QVariant("/a");
        QTest::newRow("path of one character") << "Path" << QVariant("a") << QVariant("--");
        QTest::newRow("path the root") << "Path" << QVariant("/") << QVariant("--");
        QTest::newRow("path unknown") << "Path" << QVariant("--") << QVariant("--");
        QTest::newRow("path empty") << "Path" << QVariant(QStringLiteral("")) << QVariant("--");
        QTest::newRow("path unset") << "Path" << Nothing << QVariant("--");
        QTest::newRow("path with a tab and a newline")
            << "Path" << QVariant("/Users/u/tab\there/two\nlines")
            << QVariant("/Users/u/tab\ufffdhere/two\ufffdlines");
        QTest::newRow("path not UTF-8")
            << "Path" << QVariant(platform::decodePath("/D\xff/in")) << QVariant("/D\ufffd/in");

        QTest::newRow("date") << "Date" << QVariant(may12) << QVariant("2017-05-12 10:11:12");
        QTest::newRow("date in another zone, shown in UTC")
            << "Date"
            << QVariant(QDateTime(QDate(2017, 5, 12), QTime(12, 11, 12), QTimeZone(2 * 3600)))
            << QVariant("2017-05-12 10:11:12");
        QTest::newRow("date unset") << "Date" << Nothing << Nothing;
    }

    void cellTextOfEachColumn()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, text);
        const std::optional<Column> shown = TrashTableModel::columnNamed(column);
        QVERIFY(shown);
        QDTrashFileNode record;
        if (value.isValid()) {
            switch (*shown) {
            case Column::Name:
                record.setTheFileName(value.toString());
                break;
            case Column::Size:
                record.setTheFileSize(value.toString());
                break;
            case Column::Permission:
                record.setTheFilePermission(value.toString());
                break;
            case Column::Path:
                record.setTheOrignalpath(value.toString());
                break;
            case Column::Date:
                record.setLastModifiedDate(value.toDateTime());
                break;
            }
        }
        const std::optional<QString> cell = TrashTableModel::cellText(record, *shown);
        QCOMPARE(cell, text.isValid() ? std::optional(text.toString()) : std::nullopt);
    }
};

DOVREL_TEST_MAIN(TestTrashTableModel)
#include "TestTrashTableModel.moc"
