// The trash scan of a home Trash of 10,000 entries, 1,000 of them folders, against the baseline of
// measuring those 1,000 folders one after another with the same tool.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "app/AppDelegate.h"
#include "bench/BenchMain.h"
#include "platform/FileManager.h"
#include "platform/Task.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct SampleTrash
{
    QTemporaryDir root;
    QStringList folders;

    SampleTrash()
    {
        qputenv("DOVREL_SYSTEM_ROOT", QFile::encodeName(root.path()));
        const QString trash = root.path() + QStringLiteral("/Users/") + platform::loginName()
            + QStringLiteral("/.Trash");
        QDir().mkpath(trash);
        for (int i = 0; i < 10000; ++i) {
            const QString path = trash + QStringLiteral("/item %1").arg(i);
            if (i % 10 == 0) {
                QDir().mkpath(path);
                QFile file(path + QStringLiteral("/inside"));
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(100, 'x'));
                folders.append(path);
            } else {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(i % 50, 'y'));
            }
        }
    }
};

SampleTrash &sample()
{
    static SampleTrash trash;
    return trash;
}

double g_baselineSeconds = 0;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SequentialDuOverFolders(benchmark::State &state)
{
    const QStringList &folders = sample().folders;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        quint64 total = 0;
        for (const QString &folder : folders) {
            const auto result = platform::runTask(QStringLiteral("/usr/bin/du"),
                { QStringLiteral("-k"), QStringLiteral("-d"), QStringLiteral("0"), folder });
            total += quint64(result.standardOutput.size());
        }
        benchmark::DoNotOptimize(total);
    }
    g_baselineSeconds = secondsSince(start) / double(state.iterations());
}
BENCHMARK(BM_SequentialDuOverFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TrashScan(benchmark::State &state)
{
    sample();
    AppDelegate app;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TrashScanResult result = app.ScanUserTrashItems();
        benchmark::DoNotOptimize(result.totalSize);
        if (result.records.size() != 10000)
            state.SkipWithError("the scan did not list every entry");
    }
    // The scan's time as a share of the baseline's, measured just before in the same run.
    if (g_baselineSeconds > 0)
        state.counters["vs_sequential_du"]
            = secondsSince(start) / double(state.iterations()) / g_baselineSeconds;
}
BENCHMARK(BM_TrashScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

DOVREL_BENCH_MAIN()
