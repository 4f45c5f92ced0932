#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "platform/Thumbnail.h"
#include "tests/support/TestEnvironment.h"

namespace {

qint64 modificationSeconds(const QString &path)
{
    struct stat st
    {
    };
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtime) : -1;
}

} // namespace

class TestThumbnail : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TempMacRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_cache;
    QByteArray m_previousCache;

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<testsupport::TempMacRoot>();
        m_cache = std::make_unique<QTemporaryDir>();
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache->path()));
    }
    void cleanup()
    {
        qputenv("XDG_CACHE_HOME", m_previousCache);
        m_cache.reset();
        m_root.reset();
    }

    void uriEscapesWhatAPathSegmentMayNotHold()
    {
        QCOMPARE(platform::thumbnailURIForPath(QStringLiteral("/home/jens/photo/me.png")),
            QByteArray("file:///home/jens/photo/me.png"));
        QCOMPARE(platform::thumbnailURIForPath(QString::fromUtf8("/tmp/a b/\xC3\xBC#%?.txt")),
            QByteArray("file:///tmp/a%20b/%C3%BC%23%25%3F.txt"));
        QCOMPARE(platform::thumbnailURIForPath(QStringLiteral("/x/(1)+~,'@=.txt")),
            QByteArray("file:///x/(1)+~,'@=.txt"));
        // The digest names the file in each size's folder.
        QCOMPARE(platform::thumbnailCachePath(
                     QStringLiteral("/home/jens/photo/me.png"), QStringLiteral("normal")),
            m_cache->path() + QStringLiteral("/thumbnails/normal/")
                + QStringLiteral("d40775e596682f2a16d1b834c221c0a2.png"));
    }

    void pictureGivesItselfDecodedToFitTheSizeAsked()
    {
        const QString path = m_root->path() + QStringLiteral("/photo.jpg");
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(path, "JPG"));
        QCOMPARE(platform::thumbnailImage(path, QSizeF(430, 305), false).size(), QSize(407, 305));
        // Never larger than the picture itself.
        QCOMPARE(platform::thumbnailImage(path, QSizeF(1000, 1000), true).size(), QSize(800, 600));
        // A PNG named as a JPEG still reads.
        const QString misnamed = m_root->path() + QStringLiteral("/really.jpg");
        QVERIFY(picture.save(misnamed, "PNG"));
        QCOMPARE(platform::thumbnailImage(misnamed, QSizeF(80, 80), false).size(), QSize(80, 60));
    }

    void bilevelPictureKeepsItsColoursWhenDecodedSmaller()
    {
        // A 1-bit PNG whose two colours are red and blue: scaled on reading, it came out black.
        QImage bilevel(300, 200, QImage::Format_Mono);
        bilevel.setColorTable({ qRgb(220, 0, 0), qRgb(0, 0, 220) });
        bilevel.fill(0);
        const QString path = m_root->path() + QStringLiteral("/red.png");
        QVERIFY(bilevel.save(path, "PNG"));
        const auto icon = platform::readPicture(
            path, [](const QSizeF &size) { return size.scaled(64, 64, Qt::KeepAspectRatio); });
        QVERIFY(icon);
        QCOMPARE(icon->image.size(), QSize(64, 43));
        QCOMPARE(icon->image.pixel(32, 20), qRgb(220, 0, 0));
        QCOMPARE(
            platform::thumbnailImage(path, QSizeF(85, 85), true).pixel(40, 20), qRgb(220, 0, 0));

        // The same picture as a cached thumbnail of another file.
        const QString document = m_root->writeFile(QStringLiteral("scan.odt"), "odt");
        const QString cached = platform::thumbnailCachePath(document, QStringLiteral("normal"));
        QDir().mkpath(QFileInfo(cached).absolutePath());
        QImage thumbnail = bilevel;
        thumbnail.setText(
            QStringLiteral("Thumb::MTime"), QString::number(modificationSeconds(document)));
        QVERIFY(thumbnail.save(cached, "PNG"));
        QCOMPARE(platform::thumbnailImage(document, QSizeF(64, 64), true).pixel(32, 20),
            qRgb(220, 0, 0));
    }

    void cachedThumbnailCountsOnlyWhileItStillDescribesTheFile()
    {
        const QString document = m_root->writeFile(QStringLiteral("Letters/letter.odt"), "odt");
        const QString uri = QString::fromLatin1(platform::thumbnailURIForPath(document));
        const qint64 mtime = modificationSeconds(document);
        const QString large = platform::thumbnailCachePath(document, QStringLiteral("large"));
        const QString normal = platform::thumbnailCachePath(document, QStringLiteral("normal"));

        QVERIFY(platform::thumbnailImage(document, QSizeF(430, 305), false).isNull());

        QVERIFY(
            testsupport::writeCachedThumbnail(large, QSize(256, 181), qRgb(200, 0, 0), uri, mtime));
        QVERIFY(
            testsupport::writeCachedThumbnail(normal, QSize(128, 90), qRgb(0, 0, 200), uri, mtime));
        const QImage forPreview = platform::thumbnailImage(document, QSizeF(430, 305), false);
        QCOMPARE(forPreview.size(), QSize(256, 181)); // the large one suits 430 x 305
        QCOMPARE(forPreview.pixel(10, 10), qRgb(200, 0, 0));
        const QImage forIcon = platform::thumbnailImage(document, QSizeF(64, 64), true);
        QCOMPARE(forIcon.pixel(5, 5), qRgb(0, 0, 200)); // the normal one, scaled to fit
        QCOMPARE(forIcon.size(), QSize(64, 45));

        // Outdated: the file changed since the thumbnail was made.
        QVERIFY(testsupport::writeCachedThumbnail(
            large, QSize(256, 181), qRgb(200, 0, 0), uri, mtime - 10));
        QVERIFY(testsupport::writeCachedThumbnail(
            normal, QSize(128, 90), qRgb(0, 0, 200), uri, mtime + 1));
        QVERIFY(platform::thumbnailImage(document, QSizeF(430, 305), false).isNull());

        // Made for another file whose URI happens to hash alike.
        QVERIFY(testsupport::writeCachedThumbnail(large, QSize(256, 181), qRgb(200, 0, 0),
            QStringLiteral("file:///elsewhere.odt"), mtime));
        QVERIFY(platform::thumbnailImage(document, QSizeF(430, 305), false).isNull());

        // A cache entry without Thumb::URI is taken on its MTime alone.
        QFile::remove(large);
        QVERIFY(testsupport::writeCachedThumbnail(
            large, QSize(200, 100), qRgb(0, 150, 0), QString(), mtime));
        QCOMPARE(
            platform::thumbnailImage(document, QSizeF(430, 305), false).size(), QSize(200, 100));
    }

    void specialFilesAreNeverOpened()
    {
        const QString fifo = m_root->path() + QStringLiteral("/pipe.png");
        QVERIFY(testsupport::makeFifo(fifo));
        const QString cachedFifo = platform::thumbnailCachePath(fifo, QStringLiteral("large"));
        QDir().mkpath(QFileInfo(cachedFifo).absolutePath());
        QVERIFY(testsupport::makeFifo(cachedFifo)); // a planted FIFO in the cache
        const QString socket = m_root->path() + QStringLiteral("/sock.jpg");
        QVERIFY(testsupport::makeSocket(socket));

        for (const QString &path : { fifo, socket }) {
            QVERIFY(!platform::readPicture(path, [](const QSizeF &size) { return size; }));
            QVERIFY(platform::thumbnailImage(path, QSizeF(430, 305), false).isNull());
            QCOMPARE(platform::fileIconImage(path, 48).size(), QSize(48, 48));
        }
    }

    void fileIconIsAlwaysTheSizeAsked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::newRow("folder") << "Folder"
                                << "folder";
        QTest::newRow("document") << "paper.pdf"
                                  << "file";
        QTest::newRow("unknown contents") << "blob"
                                          << "file";
        QTest::newRow("missing archive") << "gone.zip"
                                         << "missing";
    }

    void fileIconIsAlwaysTheSizeAsked()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QString path = m_root->path() + QLatin1Char('/') + name;
        if (what == QLatin1String("folder"))
            m_root->makeFolder(name);
        if (what == QLatin1String("file"))
            m_root->writeFile(name, "%PDF-1.4\n");
        for (int size : { 64, 270 }) {
            const QImage icon = platform::fileIconImage(path, size);
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon != QImage(icon.size(), icon.format())); // something is drawn
        }
    }
};

DOVREL_TEST_MAIN(TestThumbnail)
#include "TestThumbnail.moc"
