#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Bundle.h"
#include "platform/Localization.h"
#include "tests/support/TestEnvironment.h"

using Table = QHash<QString, QString>;

class TestLocalization : public QObject
{
    Q_OBJECT

private slots:
    void parseStringsFileReadsApplesSyntax_data();
    void parseStringsFileReadsApplesSyntax();
    void parseStringsFileDecodesUtf16WithByteOrderMark_data();
    void parseStringsFileDecodesUtf16WithByteOrderMark();
    void localizedStringUsesMainBundleTableElseKey();
};

void TestLocalization::parseStringsFileReadsApplesSyntax_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Table>("expected");

    QTest::newRow("pairs") << QByteArray("\"Empty Trash\" = \"Vider\";\n\"Cancel\"=\"Annuler\" ;")
                           << Table { { "Empty Trash", "Vider" }, { "Cancel", "Annuler" } };
    QTest::newRow("comments") << QByteArray("/* Button\n title */ \"a\" = /* x */ \"b\"; // c\n"
                                            "// \"no\" = \"pair\";\n\"c\" = \"d\";")
                              << Table { { "a", "b" }, { "c", "d" } };
    QTest::newRow("comment markers inside a string")
        << QByteArray("\"url\" = \"http://x/*y*/\";") << Table { { "url", "http://x/*y*/" } };
    QTest::newRow("escapes") << QByteArray(R"("q\"\\" = "a\nb\tc\rd";)")
                             << Table { { "q\"\\", "a\nb\tc\rd" } };
    QTest::newRow("unicode escapes")
        << QByteArray(R"("e" = "caf\U00e9 \UD83D\UDE00";)")
        << Table { { "e", QStringLiteral("caf\u00e9 ") + QString::fromUcs4(U"\U0001F600") } };
    QTest::newRow("utf-8 with byte-order mark") << QByteArray(
        "\xEF\xBB\xBF\"k\" = \"Gr\xC3\xBC\xC3\x9F"
        "e\";") << Table { { "k", QStringLiteral("Gr\u00fc\u00dfe") } };
    QTest::newRow("unquoted key and value")
        << QByteArray("Key_1.x = value2;") << Table { { "Key_1.x", "value2" } };
    QTest::newRow("key alone stands for itself")
        << QByteArray("\"OK\";") << Table { { "OK", "OK" } };
    QTest::newRow("later duplicate wins")
        << QByteArray("\"a\" = \"1\"; \"a\" = \"2\";") << Table { { "a", "2" } };
    QTest::newRow("empty") << QByteArray() << Table {};

    // Malformed input stops the parse; the pairs before it stay.
    QTest::newRow("missing semicolon")
        << QByteArray("\"a\" = \"1\"; \"b\" = \"2\" \"c\" = \"3\";") << Table { { "a", "1" } };
    QTest::newRow("missing final semicolon")
        << QByteArray("\"a\" = \"1\"; \"b\" = \"2\"") << Table { { "a", "1" } };
    QTest::newRow("missing equals")
        << QByteArray("\"a\" = \"1\"; \"b\" \"2\";") << Table { { "a", "1" } };
    QTest::newRow("unterminated string")
        << QByteArray("\"a\" = \"1\"; \"b\" = \"2;") << Table { { "a", "1" } };
    QTest::newRow("unterminated comment")
        << QByteArray("\"a\" = \"1\"; /* \"b\" = \"2\";") << Table { { "a", "1" } };
    QTest::newRow("bad unicode escape")
        << QByteArray("\"a\" = \"1\"; \"b\" = \"\\U12\";") << Table { { "a", "1" } };
    QTest::newRow("backslash at end")
        << QByteArray("\"a\" = \"1\"; \"b\" = \"\\") << Table { { "a", "1" } };
    QTest::newRow("stray character") << QByteArray("\"a\" = \"1\"; @") << Table { { "a", "1" } };
}

void TestLocalization::parseStringsFileReadsApplesSyntax()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Table, expected);
    QCOMPARE(platform::parseStringsFile(bytes), expected);
}

void TestLocalization::parseStringsFileDecodesUtf16WithByteOrderMark_data()
{
    QTest::addColumn<int>("encoding");
    QTest::newRow("little-endian") << int(QStringConverter::Utf16LE);
    QTest::newRow("big-endian") << int(QStringConverter::Utf16BE);
}

void TestLocalization::parseStringsFileDecodesUtf16WithByteOrderMark()
{
    QFETCH(int, encoding);
    QStringEncoder encoder(QStringConverter::Encoding(encoding), QStringConverter::Flag::WriteBom);
    const QByteArray bytes
        = encoder.encode(QStringLiteral("/* c */ \"Trash\" = \"Papierkorb \u00e4\";"));
    QCOMPARE(platform::parseStringsFile(bytes),
        (Table { { "Trash", QStringLiteral("Papierkorb \u00e4") } }));
}

void TestLocalization::localizedStringUsesMainBundleTableElseKey()
{
    // The table is read once per process, so the bundle is pointed at a fixture before the first
    // lookup.
    QTemporaryDir bundle;
    QVERIFY(bundle.isValid());
    QDir().mkpath(bundle.filePath(QStringLiteral("Contents/Resources")));
    QFile strings(bundle.filePath(QStringLiteral("Contents/Resources/Localizable.strings")));
    QVERIFY(strings.open(QIODevice::WriteOnly));
    strings.write("\"Put Back\" = \"Zur\xC3\xBC"
                  "cklegen\";\n");
    strings.close();

    const QString previous = platform::Bundle::main().bundlePath();
    platform::Bundle::setMainBundlePath(bundle.path());
    QCOMPARE(
        platform::localizedString(QStringLiteral("Put Back")), QStringLiteral("Zur\u00fccklegen"));
    QCOMPARE(platform::localizedString(QStringLiteral("Not in the table")),
        QStringLiteral("Not in the table"));
    platform::Bundle::setMainBundlePath(previous);
}

DOVREL_TEST_MAIN(TestLocalization)
#include "TestLocalization.moc"
