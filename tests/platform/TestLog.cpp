#include <QApplication>
#include <QTest>

#include <thread>
#include <vector>

#include "platform/Log.h"
#include "tests/support/TestEnvironment.h"

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void captureCollectsLinesFromEveryThread();
    void controlCharactersCannotForgeLines_data();
    void controlCharactersCannotForgeLines();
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

DOVREL_TEST_MAIN(TestLog)
#include "TestLog.moc"
