// What the cookie table's cells show of each record.
#include <QApplication>
#include <QTest>

#include "cookies/CookieTableController.h"
#include "cookies/WKCookFileNode.h"
#include "tests/support/TestEnvironment.h"

namespace {

const QChar Ellipsis(0x2026);

QString repeated(const QString &text, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace

class TestCookieTableController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longTextsAreCutToTheirFirstCharacters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const int value = CookieTableController::Value;
        QTest::newRow("a short value") << value << "abc"
                                       << "abc";
        QTest::newRow("4,096 characters: whole")
            << value << repeated("v", 4096) << repeated("v", 4096);
        QTest::newRow("4,097 characters: cut")
            << value << repeated("v", 4097) << repeated("v", 4096) + Ellipsis;
        QTest::newRow("characters of two bytes")
            << value << repeated(QStringLiteral("\u00e9"), 5000)
            << repeated(QStringLiteral("\u00e9"), 4096) + Ellipsis;
        QTest::newRow("characters beyond the basic plane count once")
            << value << repeated(QStringLiteral("\U0001F36A"), 4097)
            << repeated(QStringLiteral("\U0001F36A"), 4096) + Ellipsis;
        QTest::newRow("a long host") << int(CookieTableController::Host) << repeated("h", 9000)
                                     << repeated("h", 4096) + Ellipsis;
        QTest::newRow("a long secure text")
            << int(CookieTableController::Secure) << repeated("y", 4100)
            << repeated("y", 4096) + Ellipsis;
    }

    void longTextsAreCutToTheirFirstCharacters()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        WKCookFileNode record;
        if (column == CookieTableController::Host)
            record.setFileHost(text);
        else if (column == CookieTableController::Secure)
            record.setSecureValue(text);
        else
            record.setFileValue(text);
        QCOMPARE(
            CookieTableController::cellText(record, CookieTableController::Column(column)), shown);
        // The record itself keeps the whole text, for the export.
        if (column == CookieTableController::Value)
            QCOMPARE(record.fileValue(), text);
    }

    void absentFieldsShowNothing()
    {
        const WKCookFileNode record;
        QCOMPARE(CookieTableController::cellText(record, CookieTableController::Value), QString());
        QCOMPARE(CookieTableController::cellText(record, CookieTableController::Expiry), QString());
        QCOMPARE(CookieTableController::cellText(record, CookieTableController::Secure),
            QStringLiteral("NO"));
    }
};

DOVREL_TEST_MAIN(TestCookieTableController)

#include "TestCookieTableController.moc"
