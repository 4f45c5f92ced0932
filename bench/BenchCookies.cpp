// The cookie viewer against its baselines, each measured in the same run:
// - a Chrome database of 100,000 cookies read into records, against the sqlite3 tool selecting
//   the same columns into /dev/null ("reader/sqlite3", bar: at most 2);
// - a binary cookie file of 100,000 cookies read into records, against reading its bytes
//   ("reader/read", bar: at most 10);
// - the cookie table of 100,000 rows shown, from the hand-over to the main thread to the first
//   painted frame ("shown_ms", bar: at most 1000), beside the same for 1,000 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "bench/BenchMain.h"
#include "cookies/BinaryCookieReader.h"
#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieTableController.h"
#include "cookies/WKCookFileNode.h"
#include "platform/TableView.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BinaryCookieWriter.h"
#include "tests/support/CookieDatabaseBuilder.h"
#include "tests/support/TestEnvironment.h"

extern char **environ;

namespace {

constexpr int Cookies = 100000;

QString host(int i)
{
    return QStringLiteral(".site%1.example.com").arg(i % 5000);
}

QString name(int i)
{
    return QStringLiteral("cookie_%1").arg(i);
}

// The two stores, written once.
struct Stores
{
    QTemporaryDir dir;
    QString chrome = dir.filePath(QStringLiteral("Cookies"));
    QString safari = dir.filePath(QStringLiteral("Cookies.binarycookies"));
    qint64 safariSize = 0;

    Stores()
    {
        std::vector<testsupport::ChromeCookieRow> rows;
        rows.reserve(Cookies);
        const qint64 expires = testsupport::chromeTime(QDateTime::currentDateTimeUtc().addDays(90));
        for (int i = 0; i < Cookies; ++i) {
            testsupport::ChromeCookieRow row;
            row.host = host(i);
            row.name = name(i);
            row.path = i % 3 ? QStringLiteral("/") : QStringLiteral("/account/settings");
            row.expiresUtc = expires + i;
            row.secure = i % 2;
            row.encryptedValue = QByteArray("v10") + QByteArray(29, char(i));
            rows.push_back(row);
        }
        testsupport::writeChromeCookieDatabase(chrome, testsupport::ChromeSchema::Version24, rows);

        testsupport::BinaryCookieWriter writer;
        for (int i = 0; i < Cookies; ++i) {
            if (i % 200 == 0)
                writer.page();
            testsupport::BinaryCookie cookie;
            cookie.host = host(i).toUtf8();
            cookie.name = name(i).toUtf8();
            cookie.path = i % 3 ? "/" : "/account/settings";
            cookie.value = QByteArray(40, char('a' + i % 26));
            cookie.flags = quint32(i % 6);
            writer.add(cookie);
        }
        writer.writeFile(safari);
        safariSize = QFile(safari).size();
    }
};

const Stores &stores()
{
    static const Stores s;
    return s;
}

// The mean time of a call. What a call returns is kept until the clock has stopped: the records'
// release is not part of reading them.
template <typename F> double secondsPerCall(F &&call, int calls)
{
    std::vector<decltype(call())> results;
    results.reserve(size_t(calls));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        results.push_back(call());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

// Runs the sqlite3 tool with its output going to /dev/null, as one would from a shell.
bool sqliteToDevNull(const QString &database)
{
    const QByteArray file = QFile::encodeName(database);
    const char *query = "SELECT host_key,name,path,expires_utc,is_secure,has_expires,"
                        "encrypted_value,value FROM cookies";
    const char *argv[] = { "sqlite3", "-readonly", file.constData(), query, nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(
        &pid, "sqlite3", &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_ChromeDatabase(benchmark::State &state)
{
    const Stores &s = stores();
    if (!sqliteToDevNull(s.chrome)) {
        state.SkipWithError("the sqlite3 tool did not run");
        return;
    }
    for (auto _ : state) {
        const CookieDatabaseRead read = readCookieDatabase(s.chrome, CookieBrowser::Chrome);
        if (read.records.size() != size_t(Cookies))
            state.SkipWithError("the reader lost records");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * Cookies);
    const int calls = 5;
    const double tool = secondsPerCall([&] { return sqliteToDevNull(s.chrome); }, calls);
    const double reader = secondsPerCall(
        [&] { return readCookieDatabase(s.chrome, CookieBrowser::Chrome); }, calls);
    state.counters["sqlite3_ms"] = tool * 1e3;
    state.counters["reader_ms"] = reader * 1e3;
    state.counters["reader/sqlite3"] = reader / tool;
}

void BM_BinaryCookieFile(benchmark::State &state)
{
    const Stores &s = stores();
    const auto readFile = [&] {
        CookieFileBytes bytes(s.safari);
        return readBinaryCookies(bytes);
    };
    for (auto _ : state) {
        const BinaryCookieRead read = readFile();
        if (read.records.size() != size_t(Cookies))
            state.SkipWithError("the reader lost records");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * s.safariSize);
    const int calls = 10;
    const double read = secondsPerCall([&] { return readBytes(s.safari); }, calls);
    const double reader = secondsPerCall(readFile, calls);
    state.counters["read_ms"] = read * 1e3;
    state.counters["reader_ms"] = reader * 1e3;
    state.counters["reader/read"] = reader / read;
}

// From the hand-over of a read's records to the main thread to the first painted frame of the
// main window with the cookie table in it.
void BM_CookieTableShown(benchmark::State &state)
{
    const int rows = int(state.range(0));
    WKCookFileNodeList records;
    records.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        auto record = std::make_shared<WKCookFileNode>();
        record->setFileHost(host(i));
        record->setFileName(name(i));
        record->setFilePath(QStringLiteral("/"));
        record->setFileValue(QString(40, QLatin1Char('v')));
        record->setExpiredDate(QStringLiteral("07-04-2030 13:05"));
        records.push_back(std::move(record));
    }
    testsupport::AppHarness harness;
    if (!harness.launch()) {
        state.SkipWithError("the main interface did not load");
        return;
    }
    AppDelegate *app = harness.app();
    QWidget *window = app->window();
    window->resize(1200, 800);
    window->show();
    double total = 0;
    for (auto _ : state) {
        *app->cookArray = records;
        const auto start = std::chrono::steady_clock::now();
        app->ScanFinishOnMainThread();
        QCoreApplication::processEvents(); // the pane's new layout
        benchmark::DoNotOptimize(window->grab());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (app->dataController->count() != rows)
            state.SkipWithError("the table does not hold every record");
    }
    state.counters["shown_ms"] = total / double(state.iterations()) * 1e3;
}

} // namespace

BENCHMARK(BM_ChromeDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BinaryCookieFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CookieTableShown)
    ->Arg(1000)
    ->Arg(Cookies)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

DOVREL_BENCH_MAIN()
