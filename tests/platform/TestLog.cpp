#include <QApplication>
#include <QTest>

#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "tests/support/TestEnvironment.h"

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void captureCollectsLinesFromEveryThread();
    void controlCharactersCannotForgeLines_data();
    void controlCharactersCannotForgeLines();
    void bytesOfNamesThatAreNotUtf8_data();
    void bytesOfNamesThatAreNotUtf8();
};

void TestLog::captureCollectsLinesFromEveryThread()
{
    platform::LogCapture capture;
    platform::log(QStringLiteral("main thread"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                platform::log(QStringLiteral("worker %1 line %2").arg(t).arg(i));
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1 + 4 * 50);
    QCOMPARE(lines.first(), QStringLiteral("main thread"));
    QVERIFY(lines.contains(QStringLiteral("worker 3 line 49")));
}

void TestLog::controlCharactersCannotForgeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Skipped the trash folder /a b"
                           << "Skipped the trash folder /a b";
    QTest::newRow("newline in a name") << "Refused /T/x\nEmpty Trash: ok"
                                       << "Refused /T/x\\nEmpty Trash: ok";
    QTest::newRow("carriage return and tab") << "a\rb\tc"
                                             << "a\\rb\\tc";
    QTest::newRow("escape sequence") << "x\x1b[2Jy"
                                     << "x\\x1b[2Jy";
    QTest::newRow("a C1 control") << QString("x") + QChar(0x9b) + "y"
                                  << "x\\x9by";
    QTest::newRow("a backslash stays unambiguous") << "a\\nb"
                                                   << "a\\\\nb";
    QTest::newRow("non-ASCII stays") << "caf\u00e9 \u65e5"
                                     << "caf\u00e9 \u65e5";
}

void TestLog::controlCharactersCannotForgeLines()
{
    QFETCH(QString, line);
    QFETCH(QString, written);
    QCOMPARE(platform::escapedLogLine(line), written);
    platform::LogCapture capture;
    platform::log(line);
    QCOMPARE(capture.lines(), QStringList { written });
}

void TestLog::bytesOfNamesThatAreNotUtf8_data()
{
    // A name's bytes as the system gives them, and the bytes the log line carries.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("written");
    // 0x9b alone is a terminal's 8-bit CSI, as 0x80..0x9f are all C1 controls.
    QTest::newRow("a lone 0x9b") << QByteArray("x\x9b[2Jy") << QByteArray("x\\x9b[2Jy");
    QTest::newRow("the ends of the C1 range")
        << QByteArray("\x80 \x9f") << QByteArray("\\x80 \\x9f");
    // The same control in valid UTF-8 keeps its escape.
    QTest::newRow("U+009B in UTF-8") << QByteArray("x\xc2\x9by") << QByteArray("x\\x9by");
    // Other bytes that are not UTF-8 steer nothing: they keep their real bytes.
    QTest::newRow("0xff and 0xa0 stay")
        << QByteArray("caf\xe9\xff\xa0") << QByteArray("caf\xe9\xff\xa0");
    QTest::newRow("valid UTF-8 stays") << QByteArray("caf\xc3\xa9") << QByteArray("caf\xc3\xa9");
}

void TestLog::bytesOfNamesThatAreNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, written);
    const QString path = platform::decodePath(QByteArray("/T/") + name);
    QCOMPARE(platform::encodePath(platform::escapedLogLine(path)), QByteArray("/T/") + written);
    platform::LogCapture capture;
    platform::log(QStringLiteral("Skipped the trash folder ") + path);
    QCOMPARE(capture.lines().size(), 1);
    QCOMPARE(platform::encodePath(capture.lines().first()),
        QByteArray("Skipped the trash folder /T/") + written);
}

DOVREL_TEST_MAIN(TestLog)
#include "TestLog.moc"
