// The put-back reader against the cost of merely reading the record file, and the lookup of every
// item of a large Trash.
#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/DsStoreWriter.h"
#include "trash/PutBackList.h"

namespace {

constexpr int Items = 20000;

QString itemName(int i)
{
    return QStringLiteral("Screenshot %1 at 10.51.04 AM.png").arg(i);
}

testsupport::DsStoreWriter trashRecords(int items)
{
    testsupport::DsStoreWriter writer;
    for (int i = 0; i < items; ++i) {
        writer.addPutBack(itemName(i), QStringLiteral("Users/someone/Projects/%1/").arg(i % 500));
    }
    return writer;
}

// The Trash record file of Items put-backs, written once.
struct RecordFile
{
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;

    RecordFile()
        : path(dir.path() + QStringLiteral("/.DS_Store"))
    {
        trashRecords(Items).writeFile(path);
        size = QFile(path).size();
    }
};

const RecordFile &recordFile()
{
    static const RecordFile file;
    return file;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

template <typename F> double secondsPerCall(F &&call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Seconds per call of `first` and of `second`, measured side by side: rounds of `calls` calls of
// each in turn, and of each the median round, so that a burst of load on the machine weighs on
// neither.
template <typename F, typename G>
std::pair<double, double> secondsPerCallSideBySide(F &&first, G &&second, int rounds, int calls)
{
    std::vector<double> firstTimes, secondTimes;
    for (int i = 0; i < rounds; ++i) {
        firstTimes.push_back(secondsPerCall(first, calls));
        secondTimes.push_back(secondsPerCall(second, calls));
    }
    return { median(firstTimes), median(secondTimes) };
}

// Baseline: the file's bytes into memory.
void BM_ReadRecordFileBytes(benchmark::State &state)
{
    const RecordFile &file = recordFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(readBytes(file.path));
    state.SetBytesProcessed(state.iterations() * file.size);
}

// The reader on the same file. "reader/read" is its time over the baseline's, both measured
// here side by side; it stays at 3 or below.
void BM_PutBackListFromRecordFilePath(benchmark::State &state)
{
    const RecordFile &file = recordFile();
    for (auto _ : state) {
        const PutBackList list = PutBackList::fromRecordFilePath(file.path);
        if (list.size() != Items)
            state.SkipWithError("the reader lost records");
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(state.iterations() * file.size);
    state.SetItemsProcessed(state.iterations() * Items);

    const auto [read, reader]
        = secondsPerCallSideBySide([&] { benchmark::DoNotOptimize(readBytes(file.path)); },
            [&] { benchmark::DoNotOptimize(PutBackList::fromRecordFilePath(file.path)); }, 7, 10);
    state.counters["read_ms"] = read * 1e3;
    state.counters["reader_ms"] = reader * 1e3;
    state.counters["reader/read"] = reader / read;
}

// Every item of a Trash of `n` items looked up once: linear overall, constant per item.
void BM_LookUpEveryItem(benchmark::State &state)
{
    const int n = int(state.range(0));
    static std::map<int, PutBackList> lists;
    if (!lists.count(n))
        lists[n] = PutBackList::fromRecordFile(trashRecords(n).toBytes());
    const PutBackList &list = lists[n];
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << itemName(i);
    const QString root = QStringLiteral("/tmp/root");

    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(list.locationFor(name, root));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

// The test-support writer, for scale: tests build files of this size freely.
void BM_WriteTrashRecords(benchmark::State &state)
{
    const testsupport::DsStoreWriter writer = trashRecords(Items);
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.toBytes());
    state.SetItemsProcessed(state.iterations() * Items);
}

} // namespace

BENCHMARK(BM_ReadRecordFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutBackListFromRecordFilePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpEveryItem)
    ->Arg(2000)
    ->Arg(Items)
    ->Arg(5 * Items)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTrashRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
