#include <QApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include "platform/Application.h"
#include "platform/PictureCache.h"
#include "tests/support/TestEnvironment.h"

using platform::PictureCache;
using platform::SizedImage;

namespace {

// A maker that tells the file's first byte by the picture's width, and remembers where it ran.
struct CountingMaker
{
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> onMainThread = std::make_shared<std::atomic<bool>>(false);

    PictureCache::Maker maker() const
    {
        return [calls = calls, onMain = onMainThread](const QString &path, int variant) {
            ++*calls;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                *onMain = true;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return SizedImage {};
            const QByteArray bytes = file.read(1);
            if (bytes.isEmpty() || bytes == "-")
                return SizedImage {}; // no picture in this file
            QImage image(bytes.at(0), variant, QImage::Format_RGB32);
            image.fill(Qt::red);
            return SizedImage { image, QSizeF(image.size()) };
        };
    }
};

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TempMacRoot> m_root;

private Q_SLOTS:
    void init() { m_root = std::make_unique<testsupport::TempMacRoot>(); }
    void cleanup() { m_root.reset(); }

    void aPictureIsMadeOnAWorkerOnceAndAgainWhenTheFileChanges()
    {
        CountingMaker counting;
        PictureCache cache(counting.maker(), 2);
        const QString path = m_root->writeFile(QStringLiteral("a.png"), "\x05");

        SizedImage came;
        int readyCalls = 0;
        QVERIFY(!cache.picture(path, 3, [&](const SizedImage &picture) {
            came = picture;
            ++readyCalls;
        }));
        QVERIFY(!cache.isIdle());
        QTRY_COMPARE(readyCalls, 1);
        QCOMPARE(came.image.size(), QSize(5, 3));
        QVERIFY(cache.isIdle());
        QVERIFY(!*counting.onMainThread);

        // Asked again: made already, whatever the variant asked before.
        const auto again = cache.picture(path, 3);
        QVERIFY(again && again->image.size() == QSize(5, 3));
        QCOMPARE(cache.picturesStarted(), 1);
        QVERIFY(!cache.picture(path, 7)); // another variant is another picture
        QTRY_VERIFY(cache.isIdle());
        QCOMPARE(cache.picture(path, 7)->image.size(), QSize(5, 7));

        // Another file at the same path (a name used again) is made anew.
        QVERIFY(QFile::remove(path));
        m_root->writeFile(QStringLiteral("a.png"), "\x09\x09");
        QVERIFY(!cache.picture(path, 3));
        QTRY_VERIFY(cache.isIdle());
        QCOMPARE(cache.picture(path, 3)->image.size(), QSize(9, 3));
        QCOMPARE(*counting.calls, 3);
    }

    // Without a thread for its workers the cache keeps the request and makes nothing; a later
    // request, once threads are given again, starts the workers and both pictures come.
    void aCacheThatGetsNoThreadMakesThePictureOnceItGetsOne()
    {
        CountingMaker counting;
        PictureCache cache(counting.maker(), 2);
        const QString first = m_root->writeFile(QStringLiteral("a.png"), "\x05");
        const QString second = m_root->writeFile(QStringLiteral("b.png"), "\x07");
        int ready = 0;
        platform::limitThreadStartsForTesting(0);
        QVERIFY(!cache.picture(first, 3, [&](const SizedImage &) { ++ready; }));
        platform::limitThreadStartsForTesting(std::nullopt);
        QCOMPARE(*counting.calls, 0);
        QVERIFY(!cache.picture(second, 3, [&](const SizedImage &) { ++ready; }));
        QTRY_COMPARE(ready, 2);
        QCOMPARE(cache.picture(first, 3)->image.size(), QSize(5, 3));
    }

    void whatGivesNoPictureAnswersANullOne()
    {
        CountingMaker counting;
        PictureCache cache(counting.maker(), 1);
        const QString fifo = m_root->path() + QStringLiteral("/pipe.png");
        QVERIFY(testsupport::makeFifo(fifo));
        const QString folder = m_root->makeFolder(QStringLiteral("Folder.png"));
        // Never opened, never queued: a FIFO would block the worker.
        for (const QString &path : { fifo, folder, m_root->path() + QStringLiteral("/missing") }) {
            const auto picture = cache.picture(path, 1);
            QVERIFY(picture && picture->isNull());
        }
        QCOMPARE(cache.picturesStarted(), 0);

        // A regular file that the maker finds no picture in: the callers hear so.
        const QString text = m_root->writeFile(QStringLiteral("notes.png"), "-");
        bool heard = false;
        QVERIFY(
            !cache.picture(text, 1, [&](const SizedImage &picture) { heard = picture.isNull(); }));
        QTRY_VERIFY(heard);
        QVERIFY(cache.picture(text, 1)->isNull());
        QCOMPARE(*counting.calls, 1);
    }

    void aCacheGoingAwayWaitsForItsWorkers()
    {
        CountingMaker counting;
        QStringList paths;
        for (int i = 0; i < 200; ++i)
            paths.append(m_root->writeFile(QStringLiteral("p%1.png").arg(i), "\x02"));
        bool called = false;
        {
            PictureCache cache(counting.maker(), 2);
            for (const QString &path : paths)
                cache.picture(path, 1, [&called](const SizedImage &) { called = true; });
        }
        // What was queued is dropped and no call comes for it afterwards.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

DOVREL_TEST_MAIN(TestPictureCache)
#include "TestPictureCache.moc"
