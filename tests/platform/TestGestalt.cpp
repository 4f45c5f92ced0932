#include <QApplication>
#include <QTest>

#include "platform/Gestalt.h"
#include "platform/PropertyList.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;

namespace {

const QString kSystemVersionPath
    = QStringLiteral("System/Library/CoreServices/SystemVersion.plist");

QByteArray systemVersionPlist(
    const QVariant &productVersion, PropertyListFormat format = PropertyListFormat::Xml)
{
    return serializePropertyList(
        QVariantMap { { QStringLiteral("ProductName"), QStringLiteral("Mac OS X") },
            { QStringLiteral("ProductVersion"), productVersion } },
        format);
}

} // namespace

class TestGestalt : public QObject
{
    Q_OBJECT

private slots:
    void selectorsAnswerTheSystemVersion_data();
    void selectorsAnswerTheSystemVersion();
    void everySelectorFailsWithoutAVersion_data();
    void everySelectorFailsWithoutAVersion();
    void unknownSelectorOrNullResponseFails();
    void testingHookReplacesAnswersUntilCleared();
};

void TestGestalt::selectorsAnswerTheSystemVersion_data()
{
    QTest::addColumn<QByteArray>("plist");
    QTest::addColumn<qint32>("sysv");
    QTest::addColumn<qint32>("major");
    QTest::addColumn<qint32>("minor");
    QTest::addColumn<qint32>("bugFix");

    QTest::newRow("10.9.5") << systemVersionPlist(QStringLiteral("10.9.5")) << 0x1095 << 10 << 9
                            << 5;
    QTest::newRow("10.4.11 caps the bug fix at 9")
        << systemVersionPlist(QStringLiteral("10.4.11")) << 0x1049 << 10 << 4 << 11;
    QTest::newRow("10.15.7 caps the minor at 9")
        << systemVersionPlist(QStringLiteral("10.15.7")) << 0x1097 << 10 << 15 << 7;
    QTest::newRow("10.6 has bug fix 0")
        << systemVersionPlist(QStringLiteral("10.6")) << 0x1060 << 10 << 6 << 0;
    QTest::newRow("11.2") << systemVersionPlist(QStringLiteral("11.2")) << 0x1099 << 11 << 2 << 0;
    QTest::newRow("binary file") << systemVersionPlist(
        QStringLiteral("10.13.6"), PropertyListFormat::Binary)
                                 << 0x1096 << 10 << 13 << 6;
}

void TestGestalt::selectorsAnswerTheSystemVersion()
{
    QFETCH(QByteArray, plist);
    QFETCH(qint32, sysv);
    QFETCH(qint32, major);
    QFETCH(qint32, minor);
    QFETCH(qint32, bugFix);
    testsupport::TempMacRoot root;
    root.writeFile(kSystemVersionPath, plist);

    qint32 response = -1;
    QCOMPARE(Gestalt(gestaltSystemVersion, &response), qint16(0));
    QCOMPARE(response, sysv);
    QCOMPARE(Gestalt(gestaltSystemVersionMajor, &response), qint16(0));
    QCOMPARE(response, major);
    QCOMPARE(Gestalt(gestaltSystemVersionMinor, &response), qint16(0));
    QCOMPARE(response, minor);
    QCOMPARE(Gestalt(gestaltSystemVersionBugFix, &response), qint16(0));
    QCOMPARE(response, bugFix);
}

void TestGestalt::everySelectorFailsWithoutAVersion_data()
{
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QByteArray>("plist");
    QTest::newRow("absent") << false << QByteArray();
    QTest::newRow("malformed") << true << QByteArray("<plist><dict><key>ProductVersion</key>");
    QTest::newRow("no ProductVersion")
        << true
        << serializePropertyList(
               QVariantMap { { QStringLiteral("ProductName"), QStringLiteral("Mac OS X") } });
    QTest::newRow("not a version") << true << systemVersionPlist(QStringLiteral("ten"));
    QTest::newRow("too many parts") << true << systemVersionPlist(QStringLiteral("10.9.5.1"));
    QTest::newRow("a number, not a string")
        << true << systemVersionPlist(QVariant::fromValue(quint64(10)));
}

void TestGestalt::everySelectorFailsWithoutAVersion()
{
    QFETCH(bool, writeFile);
    QFETCH(QByteArray, plist);
    testsupport::TempMacRoot root;
    if (writeFile)
        root.writeFile(kSystemVersionPath, plist);

    for (OSType selector : { gestaltSystemVersion, gestaltSystemVersionMajor,
             gestaltSystemVersionMinor, gestaltSystemVersionBugFix }) {
        qint32 response = 1234;
        QCOMPARE(Gestalt(selector, &response), gestaltUndefSelectorErr);
        QCOMPARE(response, 1234);
    }
}

void TestGestalt::unknownSelectorOrNullResponseFails()
{
    testsupport::TempMacRoot root;
    root.writeFile(kSystemVersionPath, systemVersionPlist(QStringLiteral("10.9.5")));
    qint32 response = 0;
    QCOMPARE(Gestalt(fourCharCode("cpuf"), &response), gestaltUndefSelectorErr);
    QVERIFY(Gestalt(gestaltSystemVersion, nullptr) != 0);
}

void TestGestalt::testingHookReplacesAnswersUntilCleared()
{
    static_assert(fourCharCode("sysv") == 0x73797376);
    testsupport::TempMacRoot root; // no SystemVersion.plist
    OSType asked = 0;
    setGestaltAnswersForTesting([&asked](OSType selector, qint32 *response) -> qint16 {
        asked = selector;
        *response = 0x1068;
        return 0;
    });
    qint32 response = 0;
    QCOMPARE(Gestalt(gestaltSystemVersion, &response), qint16(0));
    QCOMPARE(response, 0x1068);
    QCOMPARE(asked, gestaltSystemVersion);

    setGestaltAnswersForTesting(nullptr);
    QCOMPARE(Gestalt(gestaltSystemVersion, &response), gestaltUndefSelectorErr);
}

DOVREL_TEST_MAIN(TestGestalt)
#include "TestGestalt.moc"
