#include <QRandomGenerator>
#include <QTest>

#include "platform/PathCodec.h"

using platform::comparableName;
using platform::decodePath;
using platform::displayName;
using platform::encodePath;

class TestPathCodec : public QObject
{
    Q_OBJECT

private slots:
    void bytesDecodeAndComeBackUnchanged_data();
    void bytesDecodeAndComeBackUnchanged();
    void everyShortByteSequenceRoundTrips();
    void textWithoutSystemBytesHasNoEscapes();
    void displayShowsEscapesAsReplacementCharacters();
    void comparableNameIsComposedAndKeepsEscapes_data();
    void comparableNameIsComposedAndKeepsEscapes();
};

void TestPathCodec::bytesDecodeAndComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const auto escape = [](unsigned char byte) { return QString(QChar(char16_t(0xDC00 + byte))); };
    QTest::newRow("ascii") << QByteArray("plain name.txt") << QStringLiteral("plain name.txt");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("outside the basic plane")
        << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.txt") << "caf" + escape(0xE9) + ".txt";
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z") << "a" + escape(0x80) + "z";
    // An overlong "/" must not become a separator.
    QTest::newRow("overlong slash")
        << QByteArray("x\xc0\xafy") << "x" + escape(0xC0) + escape(0xAF) + "y";
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << escape(0xED) + escape(0xA0) + escape(0x80);
    // The UTF-8 form of an escape's own code point stays three bytes, not the byte it stands for.
    QTest::newRow("encoded escape code point")
        << QByteArray("\xed\xb3\xa9") << escape(0xED) + escape(0xB3) + escape(0xA9);
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                    << escape(0xF4) + escape(0x90) + escape(0x80) + escape(0x80);
    QTest::newRow("truncated at the end")
        << QByteArray("ok\xe2\x82") << "ok" + escape(0xE2) + escape(0x82);
    QTest::newRow("bad byte inside a sequence")
        << QByteArray("\xe2\x28\xa1") << escape(0xE2) + "(" + escape(0xA1);
    QTest::newRow("newline and blank")
        << QByteArray("new\nline x") << QStringLiteral("new\nline x");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestPathCodec::bytesDecodeAndComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodePath(bytes), text);
    QCOMPARE(encodePath(text), bytes);
}

void TestPathCodec::everyShortByteSequenceRoundTrips()
{
    // Every sequence of one or two bytes, then random longer ones around the multi-byte leads.
    const auto check = [](const QByteArray &bytes) {
        const QString text = decodePath(bytes);
        if (encodePath(text) != bytes)
            return false;
        // Where the bytes are valid UTF-8, the text is what Qt makes of them.
        const QString qt = QString::fromUtf8(bytes);
        return qt.toUtf8() != bytes || qt == text;
    };
    for (int a = 0; a < 256; ++a) {
        QVERIFY(check(QByteArray(1, char(a))));
        for (int b = 0; b < 256; ++b) {
            const char pair[2] = { char(a), char(b) };
            QVERIFY2(check(QByteArray(pair, 2)), qPrintable(QString::number(a * 256 + b, 16)));
        }
    }
    QRandomGenerator random(20240611);
    static const unsigned char pool[] = { 0x00, 0x2F, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
        0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF };
    for (int round = 0; round < 200000; ++round) {
        QByteArray bytes;
        const int length = 3 + int(random.bounded(6));
        for (int k = 0; k < length; ++k)
            bytes.append(char(pool[random.bounded(int(sizeof pool))]));
        QVERIFY2(check(bytes), bytes.toHex().constData());
    }
}

void TestPathCodec::textWithoutSystemBytesHasNoEscapes()
{
    // A lone surrogate outside the escapes cannot come from the system: it goes out as U+FFFD.
    QCOMPARE(encodePath(QString(QChar(char16_t(0xD800))) + "a"),
        QByteArray("\xef\xbf\xbd"
                   "a"));
    QCOMPARE(encodePath(QStringLiteral("/Users/s\u00f8ren/\u65e5\u672c")),
        QStringLiteral("/Users/s\u00f8ren/\u65e5\u672c").toUtf8());
    QVERIFY(platform::isSystemPath(QStringLiteral("/a")));
    QVERIFY(!platform::isSystemPath(QString()));
    QVERIFY(!platform::isSystemPath(QStringLiteral("/tmp/a") + QChar(u'\0') + "/b"));
}

void TestPathCodec::displayShowsEscapesAsReplacementCharacters()
{
    const QString name = decodePath("caf\xe9\xe8.txt");
    QCOMPARE(displayName(name), QStringLiteral("caf\ufffd\ufffd.txt"));
    const QString emoji = QString::fromUcs4(U"a\U0001F600b");
    QCOMPARE(displayName(emoji), emoji);
    QCOMPARE(displayName(QStringLiteral("plain")), QStringLiteral("plain"));
}

void TestPathCodec::comparableNameIsComposedAndKeepsEscapes_data()
{
    // The names as the system gives them: bytes, decoded.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("comparable");
    const auto escape = [](unsigned char byte) { return QString(QChar(char16_t(0xDC00 + byte))); };
    QTest::newRow("ascii is as it is") << QByteArray("report.txt") << QStringLiteral("report.txt");
    QTest::newRow("composed is as it is")
        << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("decomposed is composed")
        << QByteArray("cafe\xcc\x81") << QStringLiteral("caf\u00e9");
    QTest::newRow("Hangul jamo compose")
        << QByteArray("\xe1\x84\x92\xe1\x85\xa1") << QStringLiteral("\ud558");
    // Composition happens on both sides of an escape, never across one.
    QTest::newRow("escape between") << QByteArray("e\xcc\x81\xe9"
                                                  "e\xcc\x81")
                                    << "\u00e9" + escape(0xE9) + "\u00e9";
    QTest::newRow("mark after an escape")
        << QByteArray("\xe9\xcc\x81x") << escape(0xE9) + "\u0301x";
    QTest::newRow("escapes of a broken sequence")
        << QByteArray("\xe2\x82 e\xcc\x81") << escape(0xE2) + escape(0x82) + " \u00e9";
}

void TestPathCodec::comparableNameIsComposedAndKeepsEscapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, comparable);
    const QString name = decodePath(bytes);
    QCOMPARE(comparableName(name), comparable);
    QCOMPARE(comparableName(comparable), comparable);
    // The name itself is untouched, and the escapes are those of the name, in their order.
    QCOMPARE(encodePath(name), bytes);
    const auto escapes = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
                out += c;
        }
        return out;
    };
    QCOMPARE(escapes(comparableName(name)), escapes(name));
}

QTEST_APPLESS_MAIN(TestPathCodec)
#include "TestPathCodec.moc"
