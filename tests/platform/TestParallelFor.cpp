// The bounded parallel for-each, and thread starts that the system refuses.
#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/ParallelFor.h"
#include "tests/support/TestEnvironment.h"

Q_DECLARE_METATYPE(std::optional<int>)

namespace {
const QString refusedLine = QStringLiteral("Could not start a worker thread: ");

int refusedLines(const platform::LogCapture &log)
{
    int count = 0;
    for (const QString &line : log.lines())
        count += line.startsWith(refusedLine) && line.size() > refusedLine.size() ? 1 : 0;
    return count;
}
} // namespace

class TestParallelFor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { platform::limitThreadStartsForTesting(std::nullopt); }

    void everyIndexOnceOnAsManyThreadsAsItGets_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxThreads");
        QTest::addColumn<std::optional<int>>("startsGiven");
        QTest::addColumn<int>("threads"); // how many run the calls, the caller included
        const std::optional<int> any;
        QTest::newRow("nothing to do") << 0 << 4 << any << 0;
        QTest::newRow("more indices than threads") << 500 << 4 << any << 4;
        QTest::newRow("no more threads than indices") << 3 << 16 << any << 3;
        QTest::newRow("one thread: the caller alone") << 50 << 1 << any << 1;
        QTest::newRow("no bound counts as one") << 10 << 0 << any << 1;
        QTest::newRow("two of seven threads given") << 500 << 8 << std::optional<int>(2) << 3;
        QTest::newRow("none given: the caller alone") << 500 << 8 << std::optional<int>(0) << 1;
    }
    void everyIndexOnceOnAsManyThreadsAsItGets()
    {
        QFETCH(int, count);
        QFETCH(int, maxThreads);
        QFETCH(std::optional<int>, startsGiven);
        QFETCH(int, threads);
        platform::limitThreadStartsForTesting(startsGiven);

        // The first `threads` calls wait for each other, so they must run at once; none may run
        // beside more than `threads` - 1 others.
        std::mutex mutex;
        std::condition_variable met;
        int arrived = 0;
        int running = 0;
        int mostAtOnce = 0;
        bool allMet = true;
        std::set<std::thread::id> ids;
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        platform::parallelFor(size_t(count), size_t(maxThreads), [&](size_t i) {
            ++visits[i];
            std::unique_lock lock(mutex);
            ids.insert(std::this_thread::get_id());
            mostAtOnce = std::max(mostAtOnce, ++running);
            if (++arrived <= threads) {
                met.notify_all();
                allMet = met.wait_for(lock, std::chrono::seconds(60), [&] {
                    return arrived >= threads;
                }) && allMet;
            }
            --running;
        });

        for (int i = 0; i < count; ++i)
            QVERIFY2(visits[size_t(i)] == 1, qPrintable(QString::number(i)));
        QVERIFY(allMet);
        QCOMPARE(int(ids.size()), threads);
        QCOMPARE(mostAtOnce, threads);
        if (threads == 1)
            QCOMPARE(*ids.begin(), std::this_thread::get_id());
    }

    void refusedDetachedStartIsLoggedAndRunsNothing()
    {
        platform::LogCapture log;
        platform::limitThreadStartsForTesting(0);
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        std::atomic<bool> ran { false };
        QVERIFY(!platform::detachNewThread([&ran, held = std::move(held)] { ran = true; }));
        QCOMPARE(platform::runningDetachedThreads(), 0);
        QVERIFY(watch.expired()); // what the body held is let go
        QCOMPARE(refusedLines(log), 1);

        // Once threads are given again, the next start runs.
        platform::limitThreadStartsForTesting(std::nullopt);
        QVERIFY(platform::detachNewThread([&ran] { ran = true; }));
        QVERIFY(QTest::qWaitFor([] { return platform::runningDetachedThreads() == 0; }, 60000));
        QVERIFY(ran);
        QCOMPARE(refusedLines(log), 1);
    }

    void refusedThreadObjectCountsAsFinishedWithoutRunning()
    {
        platform::LogCapture log;
        platform::limitThreadStartsForTesting(1); // the first start only
        std::atomic<int> runs { 0 };
        {
            platform::Thread first([&runs](platform::Thread &) { ++runs; });
            QVERIFY(first.start());
            QVERIFY(QTest::qWaitFor([&] { return first.isFinished(); }, 60000));
        }
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        platform::Thread second([&runs, held = std::move(held)](platform::Thread &) { ++runs; });
        QVERIFY(!second.start());
        QVERIFY(second.isFinished());
        QVERIFY(!second.isExecuting());
        QVERIFY(watch.expired());
        platform::limitThreadStartsForTesting(std::nullopt);
        QVERIFY(!second.start()); // started once: it stays refused
        QCOMPARE(runs.load(), 1);
        QCOMPARE(refusedLines(log), 1);
    }
};

DOVREL_TEST_MAIN(TestParallelFor)
#include "TestParallelFor.moc"
