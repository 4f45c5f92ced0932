#include <QApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "cookies/CookieWorkQueue.h"
#include "tests/support/TestEnvironment.h"

class TestCookieWorkQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jobsRunOneAtATimeInTheOrderAsked();
    void handOverRunsOnTheMainThreadWhileTheJobWaits();
    void goingAwayGivesUpTheWaitingHandOverAndDropsQueuedJobs();
};

void TestCookieWorkQueue::jobsRunOneAtATimeInTheOrderAsked()
{
    CookieWorkQueue queue;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<int> most { 0 };
    for (int i = 0; i < 40; ++i) {
        queue.enqueue([&, i] {
            most = std::max(most.load(), ++running);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    QVERIFY(queue.outstanding() > 0);
    QVERIFY(QTest::qWaitFor([&] { return queue.isIdle(); }, 30000));
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i)
        expected[size_t(i)] = i;
    QCOMPARE(order, expected);
    QCOMPARE(most.load(), 1);
}

void TestCookieWorkQueue::handOverRunsOnTheMainThreadWhileTheJobWaits()
{
    CookieWorkQueue queue;
    std::vector<QString> steps;
    std::mutex mutex;
    const auto step = [&](const QString &s) {
        std::lock_guard lock(mutex);
        steps.push_back(s);
    };
    QThread *main = QThread::currentThread();
    int outstandingDuringHandOver = -1;
    bool ran = false;
    queue.enqueue([&] {
        step(QStringLiteral("work"));
        ran = queue.performOnMainAndWait([&] {
            step(QThread::currentThread() == main ? QStringLiteral("main") : QStringLiteral("?"));
            outstandingDuringHandOver = queue.outstanding();
        });
        step(QStringLiteral("after"));
    });
    queue.enqueue([&] { step(QStringLiteral("next")); });
    QVERIFY(QTest::qWaitFor([&] { return queue.isIdle(); }, 30000));
    QVERIFY(ran);
    QCOMPARE(steps, std::vector<QString>({ "work", "main", "after", "next" }));
    QCOMPARE(outstandingDuringHandOver, 2); // itself and the job waiting behind it
}

void TestCookieWorkQueue::goingAwayGivesUpTheWaitingHandOverAndDropsQueuedJobs()
{
    std::atomic<bool> waiting { false };
    std::atomic<bool> handedOver { false };
    std::atomic<bool> laterRan { false };
    std::atomic<int> result { -1 };
    {
        CookieWorkQueue queue;
        queue.enqueue([&] {
            waiting = true;
            result = queue.performOnMainAndWait([&] { handedOver = true; }) ? 1 : 0;
        });
        queue.enqueue([&] { laterRan = true; });
        // The main thread does not turn its event loop, so the hand-over stays waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!waiting && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(waiting);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } // must return: the job is released and joined, not waited on forever
    QCOMPARE(result.load(), 0);
    QCoreApplication::processEvents(); // the posted hand-over finds nothing to run
    QVERIFY(!handedOver);
    QVERIFY(!laterRan);
}

DOVREL_TEST_MAIN(TestCookieWorkQueue)

#include "TestCookieWorkQueue.moc"
