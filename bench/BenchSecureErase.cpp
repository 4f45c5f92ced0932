// The secure erase of 1,000 files of 64 KB in a folder, against the baseline of "shred -u -z" on
// each of the same files one after another (three random passes and a zero pass, as ours).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "platform/PathCodec.h"
#include "platform/SystemTools.h"
#include "platform/Task.h"

namespace {

constexpr int FileCount = 1000;
constexpr int FileSize = 64 * 1024;

QStringList fillFolder(const QString &folder)
{
    QDir().mkpath(folder);
    const QByteArray bytes(FileSize, 's');
    QStringList files;
    for (int i = 0; i < FileCount; ++i) {
        const QString path = folder + QStringLiteral("/file %1").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        files.append(path);
    }
    return files;
}

double g_baselineSeconds = 0;

using Clock = std::chrono::steady_clock;

void BM_ShredPerFile(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        const QStringList files = fillFolder(root.path() + QStringLiteral("/erase"));
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const QString &file : files)
            platform::runTask(QStringLiteral("shred"),
                { QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("-n"),
                    QStringLiteral("3"), file });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_baselineSeconds = seconds / double(state.iterations());
}
BENCHMARK(BM_ShredPerFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SecureEraseEntries(benchmark::State &state)
{
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/erase");
        fillFolder(folder);
        const int fd = ::open(platform::encodePath(folder).constData(), O_RDONLY | O_DIRECTORY);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (int i = 0; i < FileCount; ++i)
            platform::secureEraseEntry(fd, QByteArray("file ") + QByteArray::number(i));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ::close(fd);
        if (!QDir(folder).isEmpty())
            state.SkipWithError("the erase left files behind");
    }
    // The erase's time as a share of the baseline's, measured just before in the same run.
    if (g_baselineSeconds > 0)
        state.counters["vs_shred"] = seconds / double(state.iterations()) / g_baselineSeconds;
}
BENCHMARK(BM_SecureEraseEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

DOVREL_BENCH_MAIN()
