// The trash table with a Trash of 100,000 entries, 1,000 of them pictures of 2,000 x 1,500 pixels:
// how long a scan's result takes to show (hand-over, model reset, first paint of the visible
// rows), bar 1 s, and how long scrolling from top to bottom repaints, bar 2 s. The baseline,
// measured in the same run, is what the table used to pay for the pictures alone on every
// reload: decoding each of them at full size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "app/AppDelegate.h"
#include "platform/FileManager.h"
#include "platform/TableView.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"
#include "trash/TrashIconCache.h"

namespace {

constexpr int Rows = 100000;
constexpr int Pictures = 1000;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A photograph-like JPEG: smooth gradients with some detail, so that it compresses as photos do.
QByteArray photoBytes()
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 2000, 1500);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(0.5, QColor(220, 200, 120));
    gradient.setColorAt(1, QColor(30, 110, 60));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint((i * 397) % 2000, (i * 211) % 1500), 20 + i % 60, 15 + i % 45);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct SampleTrash
{
    std::unique_ptr<testsupport::TempMacRoot> root;
    QStringList pictures;

    SampleTrash()
        : root(std::make_unique<testsupport::TempMacRoot>())
    {
        const QByteArray photo = photoBytes();
        const QString trash = root->trashPath();
        for (int i = 0; i < Rows; ++i) {
            const bool picture = i % (Rows / Pictures) == 0;
            const QString path = picture ? QStringLiteral("%1/IMG_%2.jpg").arg(trash).arg(i)
                                         : QStringLiteral("%1/document %2.txt").arg(trash).arg(i);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(picture ? photo : QByteArray(i % 300, 't'));
            if (picture)
                pictures.append(path);
        }
    }
};

SampleTrash *g_sample = nullptr;

SampleTrash &sample()
{
    return *g_sample;
}

struct Table
{
    testsupport::AppHarness harness;
    AppDelegate *app = nullptr;
    TrashScanResult scanned;

    Table()
    {
        sample();
        if (!harness.launch())
            return;
        app = harness.app();
        app->CheckTrashSourceAction(nullptr);
        harness.waitForTrashScan(600000);
        app->theTrashInfoWindow->resize(820, 480);
        QCoreApplication::processEvents();
        scanned.records = *app->trashItemsArray;
        scanned.totalSize = app->trashFileSize;
    }

    void paint() { app->theTableView->viewport()->repaint(); }
};

Table *g_table = nullptr; // made in main(), so that it goes before the application object

Table &table()
{
    return *g_table;
}

double g_baselineSeconds = 0;

void BM_BaselineFullSizeDecodeOfThePictures(benchmark::State &state)
{
    const QStringList &pictures = sample().pictures;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const QString &path : pictures) {
            QImageReader reader(path);
            const QImage image = reader.read();
            benchmark::DoNotOptimize(
                image.scaled(18, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    g_baselineSeconds = secondsSince(start) / double(state.iterations());
    state.counters["seconds"] = g_baselineSeconds;
}
BENCHMARK(BM_BaselineFullSizeDecodeOfThePictures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_ScanResultShown(benchmark::State &state)
{
    Table &t = table();
    if (!t.app || t.scanned.records.size() != size_t(Rows)) {
        state.SkipWithError("the scan did not list every entry");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TrashScanResult result = t.scanned;
        delete TrashIconCache::of(t.app->theTableView); // cold: no icon known yet
        t.app->theTableView->verticalScrollBar()->setValue(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        t.app->ScanUserTrashFileThreaderToMainThread(std::move(result));
        t.paint();
        worst = std::max(worst, secondsSince(start));
    }
    state.counters["worst_s"] = worst;
    state.counters["bar_s"] = 1.0;
    state.counters["vs_baseline"] = g_baselineSeconds > 0 ? worst / g_baselineSeconds : 0;
    std::printf("shown: %.3f s (bar 1 s)\n", worst);
}
BENCHMARK(BM_ScanResultShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Scrolls from top to bottom through `positions` evenly spaced scroll-bar values, repainting at
// each; the icon cache starts cold.
void scroll(benchmark::State &state, int positions, double bar, const char *what)
{
    Table &t = table();
    if (!t.app)
        return;
    QScrollBar *scrollBar = t.app->theTableView->verticalScrollBar();
    double worst = 0;
    double picturesReady = 0;
    for (auto _ : state) {
        state.PauseTiming();
        delete TrashIconCache::of(t.app->theTableView);
        t.app->ScanUserTrashFileThreaderToMainThread(TrashScanResult(t.scanned));
        t.paint();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int maximum = scrollBar->maximum();
        for (int i = 0; i < positions; ++i) {
            scrollBar->setValue(int(qint64(maximum) * i / (positions - 1)));
            t.paint();
        }
        worst = std::max(worst, secondsSince(start));
        state.PauseTiming();
        // The pictures decode on worker threads meanwhile; when is the last one in?
        TrashIconCache *icons = TrashIconCache::of(t.app->theTableView);
        while (!icons->isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        picturesReady = std::max(picturesReady, secondsSince(start));
        state.ResumeTiming();
    }
    state.counters["worst_s"] = worst;
    state.counters["bar_s"] = bar;
    state.counters["pictures_ready_s"] = picturesReady;
    state.counters["vs_baseline"] = g_baselineSeconds > 0 ? worst / g_baselineSeconds : 0;
    if (bar > 0)
        std::printf("%s (%d repaints): %.3f s (bar %.0f s); pictures all drawn after %.3f s\n",
            what, positions, worst, bar, picturesReady);
    else
        std::printf("%s (%d repaints): %.3f s (no bar); pictures all drawn after %.3f s\n", what,
            positions, worst, picturesReady);
}

// Dragging the scroll bar's knob from top to bottom: a thousand positions, more than the mouse
// reports over the length of the track.
void BM_ScrollTopToBottom(benchmark::State &state)
{
    scroll(state, 1000, 2.0, "scrolled top to bottom");
}
BENCHMARK(BM_ScrollTopToBottom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// For comparison, a page at a time, so that each of the 100,000 rows is drawn once: that is
// bound by laying out half a million texts, not by the icons.
void BM_PageThroughEveryRow(benchmark::State &state)
{
    Table &t = table();
    if (!t.app)
        return;
    QScrollBar *scrollBar = t.app->theTableView->verticalScrollBar();
    scroll(state, scrollBar->maximum() / std::max(1, scrollBar->pageStep()) + 1, 0,
        "paged through every row");
}
BENCHMARK(BM_PageThroughEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        SampleTrash trash;
        g_sample = &trash;
        Table t;
        g_table = &t;
        benchmark::RunSpecifiedBenchmarks();
        g_table = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
