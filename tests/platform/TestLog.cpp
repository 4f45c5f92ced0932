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

DOVREL_TEST_MAIN(TestLog)
#include "TestLog.moc"
