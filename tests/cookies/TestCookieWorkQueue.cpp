#include <QApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "cookies/CookieWorkQueue.h"
#include "platform/Application.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr auto generously = std::chrono::seconds(60);

// A gate that jobs wait at until the test opens it. It opens when it goes, so that a test that
// fails early leaves no job waiting; the jobs hold its shared state, not the gate.
class Gate
{
public:
    Gate()
        : m_opened(m_promise.get_future().share())
    { }
    ~Gate() { open(); }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    void open()
    {
        if (!m_open) {
            m_open = true;
            m_promise.set_value();
        }
    }
    std::shared_future<void> opened() const { return m_opened; }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_opened;
    bool m_open = false;
};

} // namespace

class TestCookieWorkQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jobsRunOneAtATimeInTheOrderAsked();
    void handOverRunsOnTheMainThreadWhileTheJobWaits();
    void goingAwayGivesUpTheWaitingHandOverAndDropsQueuedJobs();
    void jobThatGetsNoWorkerIsDroppedAndTheNextOneRuns();
};

void TestCookieWorkQueue::jobsRunOneAtATimeInTheOrderAsked()
{
    std::promise<void> firstStarted;
    CookieWorkQueue queue;
    Gate gate;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<int> most { 0 };
    for (int i = 0; i < 40; ++i) {
        queue.enqueue([&, i, opened = gate.opened()] {
            most = std::max(most.load(), ++running);
            if (i == 0) {
                firstStarted.set_value();
                opened.wait_for(generously);
            }
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    // The first job holds the worker until every job is queued behind it: a queue that ran jobs
    // side by side would start the others meanwhile.
    QCOMPARE(firstStarted.get_future().wait_for(generously), std::future_status::ready);
    QCOMPARE(queue.outstanding(), 40);
    gate.open();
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
    std::atomic<bool> handedOver { false };
    std::atomic<bool> laterRan { false };
    std::atomic<int> result { -1 };
    {
        std::promise<void> waiting;
        CookieWorkQueue queue;
        queue.setHandOverWaitHookForTesting([&waiting] { waiting.set_value(); });
        queue.enqueue(
            [&] { result = queue.performOnMainAndWait([&] { handedOver = true; }) ? 1 : 0; });
        queue.enqueue([&] { laterRan = true; });
        // The main thread does not turn its event loop, so the hand-over stays waiting.
        QCOMPARE(waiting.get_future().wait_for(generously), std::future_status::ready);
    } // must return: the job is released and joined, not waited on forever
    QCOMPARE(result.load(), 0);
    QCoreApplication::processEvents(); // the posted hand-over finds nothing to run
    QVERIFY(!handedOver);
    QVERIFY(!laterRan);
}

// Without a thread for the worker the job is refused, not queued; the next one gets a worker.
void TestCookieWorkQueue::jobThatGetsNoWorkerIsDroppedAndTheNextOneRuns()
{
    CookieWorkQueue queue;
    std::atomic<int> ran { 0 };
    platform::limitThreadStartsForTesting(0);
    QVERIFY(!queue.enqueue([&] { ran += 1; }));
    platform::limitThreadStartsForTesting(std::nullopt);
    QVERIFY(queue.isIdle());
    QVERIFY(queue.enqueue([&] { ran += 10; }));
    QTRY_VERIFY_WITH_TIMEOUT(queue.isIdle(), 60000);
    QCOMPARE(ran.load(), 10);
}

DOVREL_TEST_MAIN(TestCookieWorkQueue)

#include "TestCookieWorkQueue.moc"
