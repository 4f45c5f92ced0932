// The desktop tidy's costs, each beside a baseline measured in the same run:
//  - tidy now of 10,000 Desktop entries of mixed kinds (small files, some folders), through the
//    worker and the main-thread step, against "mv -t" moving the same entries in one process
//    (bar: at most 1.7 times as long);
//  - the records of 500 pictures of 2,000 x 1,500 pixels, icons made (on their workers), against
//    decoding each picture whole (bar: at most 0.08 of the time);
//  - a folder of 100 pictures of 3,000 x 2,000 pixels opened in the image browser, until every
//    cell shows its picture, against decoding them whole (bar: at most 0.25 of the time);
//  - a search over 100,000 records: the filtering (bar: 20 ms) and the list shown after the
//    result's hand-over (bar: 1 s), beside reading every name once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "desktop/DesktopRecord.h"
#include "desktop/DesktopSearch.h"
#include "desktop/TidyNow.h"
#include "platform/Application.h"
#include "platform/FileManager.h"
#include "platform/ImageBrowserView.h"
#include "platform/NotificationCenter.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"
#include "platform/Thumbnail.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QByteArray pictureBytes(int w, int h, const char *format)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/p");
    testsupport::writePicture(path, w, h, format);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A Desktop of `count` entries: a tenth folders holding one file, pictures, documents, archives,
// music and files without an extension, each of a few hundred bytes at most.
QStringList fillDesktop(const QString &desktop, int count)
{
    static const QByteArray jpeg = pictureBytes(32, 24, "jpg");
    static const QByteArray png = pictureBytes(24, 32, "png");
    QDir().mkpath(desktop);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        static const char *const kinds[]
            = { "", ".jpg", ".JPG", ".png", ".txt", ".pdf", ".zip", ".mp3", ".docx", "" };
        const QString path
            = desktop + QStringLiteral("/entry %1%2").arg(i).arg(QLatin1String(kinds[i % 10]));
        if (i % 10 == 0) {
            QDir().mkpath(path);
            writeBytes(path + QStringLiteral("/inside.txt"), QByteArray(100, 'f'));
        } else if (i % 10 <= 2) {
            writeBytes(path, jpeg);
        } else if (i % 10 == 3) {
            writeBytes(path, png);
        } else {
            writeBytes(path, QByteArray(i % 300, 'd'));
        }
        paths.append(path);
    }
    return paths;
}

struct TidyRun
{
    QTemporaryDir root;
    QString desktop;
    QString location;

    TidyRun()
    {
        qputenv("DOVREL_SYSTEM_ROOT", platform::encodePath(root.path()));
        desktop = desktopFolderPath();
        location = root.path() + QStringLiteral("/Stash");
        QDir().mkpath(location);
    }
};

void BM_TidyNowAgainstMv(benchmark::State &state)
{
    AppDelegate app;
    PPopoverviewConterller popover;
    popover.view();
    app.thePopViewController = &popover;
    double mvSeconds = 0;
    double tidySeconds = 0;
    for (auto _ : state) {
        {
            TidyRun run;
            const QStringList entries = fillDesktop(run.desktop, 10000);
            const QString target = storageFolderPath(run.location);
            QDir().mkpath(target);
            QStringList arguments { QStringLiteral("-t"), target };
            arguments += entries;
            const auto start = Clock::now();
            const auto result = platform::runTask(QStringLiteral("/usr/bin/mv"), arguments);
            mvSeconds += secondsSince(start);
            if (!result.launched || !QDir(run.desktop).isEmpty())
                state.SkipWithError("mv did not move every entry");
        }
        {
            TidyRun run;
            fillDesktop(run.desktop, 10000);
            app.freshCurrentDeskTop();
            app.setStorelocationPath(run.location);
            const auto start = Clock::now();
            popover.ClickTidyNowAct(nullptr);
            while (platform::runningDetachedThreads() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double seconds = secondsSince(start);
            tidySeconds += seconds;
            state.SetIterationTime(seconds);
            if (popover.tableArray->size() != 10000)
                state.SkipWithError("tidy now did not record every entry");
            // The records' icons are made when rows are drawn, as the list shows them.
            benchmark::DoNotOptimize(popover.tableArray->front()->fileIcon());
        }
    }
    const double ratio = tidySeconds / mvSeconds;
    state.counters["mv_ms"] = mvSeconds * 1000 / double(state.iterations());
    state.counters["ratio_vs_mv"] = ratio;
    state.counters["bar"] = 1.7;
    std::printf("tidy now of 10,000 entries: %.2fx the time of mv -t (bar 1.7x): %s\n", ratio,
        ratio <= 1.7 ? "met" : "MISSED");
}
BENCHMARK(BM_TidyNowAgainstMv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

struct PictureFolder
{
    QTemporaryDir dir;
    QStringList paths;

    // One camera-sized picture written `count` times: every decoder reads the same bytes.
    PictureFolder(int count = 500, int w = 2000, int h = 1500, const QString &folder = {})
    {
        const QByteArray jpeg = pictureBytes(w, h, "jpg");
        const QString base = folder.isEmpty() ? dir.path() : folder;
        QDir().mkpath(base);
        for (int i = 0; i < count; ++i) {
            paths.append(base + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
            writeBytes(paths.last(), jpeg);
        }
    }

    // The baseline: every picture decoded whole, one after the other; in seconds.
    double decodeWhole() const
    {
        const auto start = Clock::now();
        for (const QString &path : paths) {
            QImage whole(path);
            benchmark::DoNotOptimize(whole.constBits());
        }
        return secondsSince(start);
    }
};

// Asks each record for its icon, as a row that shows it does, and turns the event loop until every
// picture's own icon has come from its worker.
void waitForIcons(const JXFileNodeList &records)
{
    auto waiting = std::make_shared<int>(0);
    for (const auto &record : records) {
        ++*waiting;
        record->fileIcon([waiting] { --*waiting; });
        if (!record->isFileIconPending())
            --*waiting;
    }
    QThreadPool::globalInstance()->waitForDone();
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (*waiting > 0 && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_PictureRecordsAgainstWholeDecoding(benchmark::State &state)
{
    PictureFolder pictures;
    double wholeSeconds = 0;
    double scaledSeconds = 0;
    double recordSeconds = 0;
    double lastIconSeconds = 0;
    for (auto _ : state) {
        wholeSeconds += pictures.decodeWhole();
        auto start = Clock::now();

        // One at a time, each decoded at the size its icon is shown.
        start = Clock::now();
        for (const QString &path : pictures.paths) {
            const auto picture = platform::readPicture(path, pictureIconSize);
            benchmark::DoNotOptimize(picture->image.constBits());
        }
        scaledSeconds += secondsSince(start);

        // The first row a list draws after a rescan: the icon of the record made last, asked for
        // first. It comes after about one decode.
        {
            JXFileNodeList fresh;
            for (const QString &path : pictures.paths)
                fresh.push_back(buildDesktopRecord(path));
            start = Clock::now();
            waitForIcons({ fresh.back() });
            lastIconSeconds += secondsSince(start);
        }
        waitForIcons({}); // what the first pass left queued

        // The records as a rescan makes them, then every icon as the list draws them, until the
        // last has come from its worker.
        start = Clock::now();
        JXFileNodeList records;
        for (const QString &path : pictures.paths)
            records.push_back(buildDesktopRecord(path));
        waitForIcons(records);
        const double seconds = secondsSince(start);
        for (const auto &record : records) {
            const platform::SizedImage icon = record->fileIcon();
            if (icon.size != QSizeF(64, 48) || icon.image.size() != QSize(64, 48))
                state.SkipWithError("a picture's icon has the wrong size");
            benchmark::DoNotOptimize(icon.image.constBits());
        }
        recordSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double ratio = recordSeconds / wholeSeconds;
    const double scaledRatio = scaledSeconds / wholeSeconds;
    state.counters["whole_decoding_ms"] = wholeSeconds * 1000 / double(state.iterations());
    state.counters["ratio_vs_whole"] = ratio;
    state.counters["one_at_a_time_ratio"] = scaledRatio;
    state.counters["bar"] = 0.08;
    const double n = double(state.iterations());
    const double oneDecodeMs = scaledSeconds * 1000 / n / double(pictures.paths.size());
    state.counters["last_record_icon_ms"] = lastIconSeconds * 1000 / n;
    state.counters["one_icon_decode_ms"] = oneDecodeMs;
    std::printf("records of 500 pictures: %.3fx the time of decoding them whole (bar 0.08x): %s; "
                "decoded at the icon's size one at a time: %.3fx\n",
        ratio, ratio <= 0.08 ? "met" : "MISSED", scaledRatio);
    std::printf("the last record's icon right after the records are made: %.1f ms (one icon's "
                "decode %.1f ms)\n",
        lastIconSeconds * 1000 / n, oneDecodeMs);
}
BENCHMARK(BM_PictureRecordsAgainstWholeDecoding)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_PictureFolderOpenedInTheImageBrowser(benchmark::State &state)
{
    TidyRun run;
    const QString storage = storageFolderPath(run.location);
    PictureFolder pictures(100, 3000, 2000, storage + QStringLiteral("/Camera"));
    AppDelegate app;
    app.setStorelocationPath(run.location);
    double wholeSeconds = 0;
    double shownSeconds = 0;
    for (auto _ : state) {
        wholeSeconds += pictures.decodeWhole();
        auto start = Clock::now();

        // A fresh browser, large enough to show every cell, on the folder's category.
        platform::ImageBrowserView browser;
        browser.setDataSource(&app);
        browser.setDelegate(&app);
        app.theBroswerView = &browser;
        browser.resize(1300, 1500);
        browser.show();
        app.freshCurrentDeskTop();
        app.selectFolders();
        QCoreApplication::processEvents();

        start = Clock::now();
        browser.simulateDoubleClick(0);
        const auto deadline = Clock::now() + std::chrono::minutes(2);
        while (!(browser.picturesStarted() >= 100 && browser.picturesAreIdle())
            && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        browser.repaint();
        const double seconds = secondsSince(start);
        shownSeconds += seconds;
        state.SetIterationTime(seconds);
        if (browser.picturesStarted() != 100 || browser.cellTitles().size() != 100)
            state.SkipWithError("the browser did not show every cell's picture");
        app.theBroswerView = nullptr;
    }
    const double ratio = shownSeconds / wholeSeconds;
    state.counters["whole_decoding_ms"] = wholeSeconds * 1000 / double(state.iterations());
    state.counters["ratio_vs_whole"] = ratio;
    state.counters["bar"] = 0.25;
    std::printf(
        "a folder of 100 pictures opened in the image browser: every cell shown in %.3fx the "
        "time of decoding them whole (bar 0.25x): %s\n",
        ratio, ratio <= 0.25 ? "met" : "MISSED");
}
BENCHMARK(BM_PictureFolderOpenedInTheImageBrowser)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

JXFileNodeList searchRecords()
{
    static const char *const words[] = { "report", "holiday", "invoice", "notes", "scan", "budget",
        "draft", "photo", "letter", "minutes" };
    JXFileNodeList records;
    records.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        auto record = std::make_shared<JXFileNode>();
        record->setFileName(
            QStringLiteral("%1 %2 %3.pdf")
                .arg(QLatin1String(words[i % 10]), QLatin1String(words[(i / 10) % 10]))
                .arg(i));
        records.push_back(std::move(record));
    }
    return records;
}

void BM_SearchOver100000Records(benchmark::State &state)
{
    AppDelegate app;
    PPopoverviewConterller popover;
    QWidget *view = popover.view();
    app.thePopViewController = &popover;
    view->resize(380, 640);
    view->show();
    const JXFileNodeList records = searchRecords();
    double filterSeconds = 0;
    double showSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        qsizetype letters = 0;
        for (const auto &record : records)
            letters += record->fileName().size();
        benchmark::DoNotOptimize(letters);
        readSeconds += secondsSince(start);

        start = Clock::now();
        const JXFileNodeList kept = filterRecordsByName(records, QStringLiteral("REPORT"));
        const double filtering = secondsSince(start);
        filterSeconds += filtering;
        benchmark::DoNotOptimize(kept.size());

        // The whole road: the worker filters, hands over, and the list is redrawn.
        popover.SetTableControllerArray(records);
        popover.reloadTableviewData();
        popover.thesearchField->setText(QStringLiteral("REPORT"));
        start = Clock::now();
        popover.controlTextDidChange(
            { QStringLiteral("NSControlTextDidChangeNotification"), popover.thesearchField, {} });
        while (platform::runningDetachedThreads() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        view->repaint();
        const double road = secondsSince(start);
        showSeconds += std::max(0.0, road - filtering);
        state.SetIterationTime(road);
        if (popover.tableArray->size() != kept.size())
            state.SkipWithError("the search showed another result");
    }
    const double n = double(state.iterations());
    state.counters["filter_ms"] = filterSeconds * 1000 / n;
    state.counters["shown_after_handover_ms"] = showSeconds * 1000 / n;
    state.counters["read_names_ms"] = readSeconds * 1000 / n;
    std::printf("search over 100,000 records: filtering %.1f ms (bar 20 ms, reading the names "
                "once %.1f ms), shown %.1f ms after the hand-over (bar 1000 ms): %s\n",
        filterSeconds * 1000 / n, readSeconds * 1000 / n, showSeconds * 1000 / n,
        filterSeconds / n <= 0.020 && showSeconds / n <= 1.0 ? "met" : "MISSED");
}
BENCHMARK(BM_SearchOver100000Records)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    QApplication app(argc, argv);
    registerDovrelInterfaceClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
