// The home pass of the forced emptying over a home Trash of 10,000 entries (files, and every tenth
// a small folder), against the baseline of running "rm -rf" on each entry one after another.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "bench/BenchMain.h"
#include "platform/FileManager.h"
#include "platform/Task.h"
#include "tests/support/TestEnvironment.h"
#include "trash/ForcedEmptying.h"

namespace {

constexpr int EntryCount = 10000;

// Fills a fresh home Trash; returns its entries.
QStringList fillTrash(const QString &trash)
{
    QDir().mkpath(trash);
    QStringList entries;
    for (int i = 0; i < EntryCount; ++i) {
        const QString path = trash + QStringLiteral("/item %1").arg(i);
        if (i % 10 == 0) {
            QDir().mkpath(path + QStringLiteral("/sub"));
            for (const char *name : { "/a", "/sub/b" }) {
                QFile file(path + QLatin1String(name));
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(100, 'x'));
            }
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(i % 50, 'y'));
        }
        entries.append(path);
    }
    return entries;
}

double g_baselineSeconds = 0;

using Clock = std::chrono::steady_clock;

void BM_SequentialRmPerEntry(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        const QStringList entries = fillTrash(root.path() + QStringLiteral("/.Trash"));
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const QString &entry : entries)
            platform::runTask(QStringLiteral("rm"), { QStringLiteral("-rf"), entry });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_baselineSeconds = seconds / double(state.iterations());
}
BENCHMARK(BM_SequentialRmPerEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ForcedEmptyingHomePass(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TempMacRoot root; // the pass works only in a trash folder below the root
        const QString trash = root.trashPath();
        fillTrash(trash);
        state.ResumeTiming();
        const auto start = Clock::now();
        const QStringList survivors
            = emptyHomeTrash(trash, false, [](const QString &) { return false; });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!survivors.isEmpty()
            || !platform::FileManager::defaultManager().contentsOfDirectoryAtPath(trash).isEmpty())
            state.SkipWithError("the pass left entries behind");
    }
    // The pass's time as a share of the baseline's, measured just before in the same run.
    if (g_baselineSeconds > 0)
        state.counters["vs_sequential_rm"]
            = seconds / double(state.iterations()) / g_baselineSeconds;
}
BENCHMARK(BM_ForcedEmptyingHomePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

DOVREL_BENCH_MAIN()
