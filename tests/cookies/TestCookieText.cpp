#include <QApplication>
#include <QTest>

#include "app/AppDelegate.h"
#include "cookies/CookieText.h"
#include "tests/support/TestEnvironment.h"

class TestCookieText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textsAreTheirUtf8UpToTheFirstZero_data();
    void textsAreTheirUtf8UpToTheFirstZero();
    void unitsStopBeforeTheCountAndEndInZero();
    void hexNumbersCountOnlyLowerCaseDigits_data();
    void hexNumbersCountOnlyLowerCaseDigits();
    void littleEndianHexReadsLastGroupFirst();
};

void TestCookieText::textsAreTheirUtf8UpToTheFirstZero_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("session") << QStringLiteral("session");
    QTest::newRow("early zero") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
    QTest::newRow("no zero, long") << QByteArray(40, 'x') << QString(40, QLatin1Char('x'));
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xAA")
        << QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xAA");
    QTest::newRow("stray continuation") << QByteArray("a\x80"
                                                      "b")
                                        << QString();
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString();
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QString();
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString();
    QTest::newRow("cut sequence") << QByteArray("abcdefgh\xE2\x82") << QString();
    QTest::newRow("invalid after the zero counts not")
        << QByteArray("ok\0\xFF", 4) << QStringLiteral("ok");
}

void TestCookieText::textsAreTheirUtf8UpToTheFirstZero()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString read = cookieText(bytes.constData(), size_t(bytes.size()));
    QCOMPARE(read, text);
    QVERIFY(!read.isNull()); // an empty text, never an absent one

    // The application object's conversion of a zero-terminated text agrees.
    AppDelegate app;
    const QByteArray terminated = bytes + '\0';
    QCOMPARE(app.GetStringFormChar(terminated.constData()), text);
}

void TestCookieText::unitsStopBeforeTheCountAndEndInZero()
{
    quint32 units[4];
    QCOMPARE(utf8ToUtf32Units("\xC3\xA9"
                              "abc",
                 units, 4),
        3);
    QCOMPARE(units[0], 0xE9u);
    QCOMPARE(units[2], quint32('b'));
    QCOMPARE(units[3], 0u);
    std::fill(std::begin(units), std::end(units), 7u);
    QCOMPARE(utf8ToUtf32Units("a\xFF", units, 4), 0);
    QCOMPARE(units[0], 0u);
    QCOMPARE(units[3], 0u);
}

void TestCookieText::hexNumbersCountOnlyLowerCaseDigits_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("length");
    QTest::addColumn<quint32>("number");
    QTest::newRow("lower case") << QByteArray("0000012c") << 8 << 300u;
    QTest::newRow("upper case counts 0") << QByteArray("0000012C") << 8 << 0x120u;
    QTest::newRow("shorter than the length") << QByteArray("ff") << 4 << 0u;
    QTest::newRow("only the first characters") << QByteArray("ff00") << 2 << 255u;
    QTest::newRow("wraps at 32 bits") << QByteArray("1ffffffff") << 9 << 0xFFFFFFFFu;
}

void TestCookieText::hexNumbersCountOnlyLowerCaseDigits()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, length);
    QFETCH(quint32, number);
    QCOMPARE(numberFromHexText(hex.constData(), length), number);
}

void TestCookieText::littleEndianHexReadsLastGroupFirst()
{
    QByteArray target("x");
    appendHexGroupsReversed("2c010000", 8, target);
    QCOMPARE(target, QByteArray("x0000012c"));
    target.clear();
    appendHexGroupsReversed("abcde", 5, target); // an odd length drops the first character
    QCOMPARE(target, QByteArray("debc"));
    const unsigned char bytes[] = { 0, 1, 2, 3 };
    QCOMPARE(bigEndianNumber(bytes, 1, 3), quint64(0x010203));
    QCOMPARE(bigEndianNumber(bytes, 0, 0), quint64(0));
}

DOVREL_TEST_MAIN(TestCookieText)

#include "TestCookieText.moc"
