#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "desktop/DesktopRecord.h"
#include "desktop/FilePreview.h"
#include "desktop/WKFileInfoPopViewController.h"
#include "platform/ImageView.h"
#include "platform/PathCodec.h"
#include "platform/Thumbnail.h"
#include "platform/Workspace.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TempMacRoot;

namespace {

qint64 modificationSeconds(const QString &path)
{
    struct stat st
    {
    };
    return stat(platform::encodePath(path).constData(), &st) == 0 ? qint64(st.st_mtime) : -1;
}

} // namespace

class TestFileInfo : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_cache;
    std::unique_ptr<WKFileInfoPopViewController> m_info;
    platform::Workspace::Recorder m_recorder;
    QByteArray m_previousCache;

    // Shows the record and waits until its preview has come from the worker.
    void show(const QString &path)
    {
        m_info->InitViewWithFileNode(buildDesktopRecord(path));
        QTRY_VERIFY(!m_info->previewIsPending());
    }
    QString file(const QString &name, const QByteArray &bytes = "x")
    {
        return m_root->writeFile(name, bytes);
    }

private Q_SLOTS:
    void initTestCase() { registerDovrelInterfaceClasses(); }
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_cache = std::make_unique<QTemporaryDir>();
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", platform::encodePath(m_cache->path()));
        platform::Workspace::shared().setRecorder(&m_recorder);
        m_recorder = {};
        m_info = std::make_unique<WKFileInfoPopViewController>();
    }
    void cleanup()
    {
        m_info.reset();
        platform::Workspace::shared().setRecorder(nullptr);
        qputenv("XDG_CACHE_HOME", m_previousCache);
        m_root.reset();
    }

    void previewKeepsTheAspectWithinItsBounds_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("800 x 600") << QSizeF(800, 600) << QSizeF(370, 277.5);
        QTest::newRow("600 x 800") << QSizeF(600, 800) << QSizeF(202.5, 270);
        QTest::newRow("square follows the height rule") << QSizeF(300, 300) << QSizeF(270, 270);
        QTest::newRow("360 x 300 keeps its size") << QSizeF(360, 300) << QSizeF(360, 300);
        QTest::newRow("200 x 250 keeps its size") << QSizeF(200, 250) << QSizeF(200, 250);
    }

    void previewKeepsTheAspectWithinItsBounds()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, shown);
        QCOMPARE(previewPictureSize(picture), shown);
    }

    void viewFillsTheLabelsAndShowsAPictureDecodedAtItsPreviewSize()
    {
        QVERIFY(m_info->view());
        QCOMPARE(m_info->previewImageView->parentWidget(), m_info->previewMainView);
        for (QWidget *preview :
            { static_cast<QWidget *>(m_info->previewImageView), m_info->previewPDFView,
                static_cast<QWidget *>(m_info->previewTextView), m_info->previewVideoView })
            QVERIFY(preview && preview->parentWidget() == m_info->previewMainView
                && preview->isHidden());

        const QString path = file(QStringLiteral("photo.jpg"));
        QVERIFY(testsupport::writePicture(path, 800, 600, "jpg"));
        const auto record = buildDesktopRecord(path);
        m_info->InitViewWithFileNode(record);
        QTRY_VERIFY(!m_info->previewIsPending());
        QCOMPARE(m_info->fileNamelab->text(), QStringLiteral("photo.jpg"));
        QCOMPARE(m_info->filePathlab->text(), path);
        QCOMPARE(m_info->fileSizelab->text(),
            QStringLiteral("%1 bytes (%2)").arg(record->filesizenumber()).arg(record->fileSize()));
        QCOMPARE(m_info->fileModiDatelab->text(), record->fileModifyDate());
        QCOMPARE(m_info->fileCreateDatelab->text(), record->fileCreateDate());
        QTRY_COMPARE(m_info->fileImageView->image().size(), QSize(64, 48)); // its own icon
        QVERIFY(!m_info->previewImageView->isHidden());
        QVERIFY(m_info->previewPDFView->isHidden() && m_info->previewTextView->isHidden()
            && m_info->previewVideoView->isHidden());
        QCOMPARE(m_info->previewPicture().size, QSizeF(370, 277.5));
        QCOMPARE(m_info->previewImageView->image().size(), QSize(370, 278)); // not decoded whole
    }

    void sizeLineGivesTheBytesAndTheSizeText_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << 0 << "0 bytes (0.00bytes)";
        QTest::newRow("1234567") << 1234567 << "1234567 bytes (1.23MB)";
    }

    void sizeLineGivesTheBytesAndTheSizeText()
    {
        QFETCH(int, bytes);
        QFETCH(QString, line);
        show(file(QStringLiteral("data.bin"), QByteArray(bytes, 'd')));
        QCOMPARE(m_info->fileSizelab->text(), line);
    }

    void otherFilesShowTheSharedThumbnailElseTheIconAt270()
    {
        const QString letter = file(QStringLiteral("letter.odt"), "odt");
        QVERIFY(testsupport::writeCachedThumbnail(
            platform::thumbnailCachePath(letter, QStringLiteral("large")), QSize(181, 256),
            qRgb(10, 120, 10), QString::fromLatin1(platform::thumbnailURIForPath(letter)),
            modificationSeconds(letter)));
        show(letter);
        QCOMPARE(m_info->previewPicture().size, QSizeF(181, 256));
        QCOMPARE(m_info->previewImageView->image().pixel(90, 128), qRgb(10, 120, 10));

        const QString folder = m_root->makeFolder(QStringLiteral("Folder"));
        show(folder);
        QCOMPARE(m_info->previewPicture().size, QSizeF(270, 270));
        QCOMPARE(m_info->previewImageView->image().size(), QSize(270, 270));

        const auto preview = imageWithPreviewOfFileAtPath_ofSize_asIcon(
            file(QStringLiteral("notes.txt")), QSizeF(430, 305), false);
        QVERIFY(preview);
        QCOMPARE(preview->size, QSizeF(270, 270)); // not the size asked
        QVERIFY(!imageWithPreviewOfFileAtPath_ofSize_asIcon(QString(), QSizeF(430, 305), false));
    }

    void aPictureThatCannotBeShownKeepsTheFormerPreview()
    {
        const QString good = file(QStringLiteral("good.png"));
        QVERIFY(testsupport::writePicture(good, 200, 250));
        show(good);
        QCOMPARE(m_info->previewPicture().size, QSizeF(200, 250));
        const QImage before = m_info->previewImageView->image();

        show(file(QStringLiteral("broken.png"), "not a picture"));
        QCOMPARE(m_info->fileNamelab->text(), QStringLiteral("broken.png"));
        QCOMPARE(m_info->previewImageView->image(), before);

        const QString fifo = m_root->path() + QStringLiteral("/pipe.jpg");
        QVERIFY(testsupport::makeFifo(fifo));
        show(fifo); // never opened, never waited on
        QCOMPARE(m_info->fileNamelab->text(), QStringLiteral("pipe.jpg"));
        QCOMPARE(m_info->previewImageView->image(), before);
    }

    void aHugePictureIsDecodedWhileTheEventLoopTurns()
    {
        const QString path = file(QStringLiteral("poster.png"));
        QVERIFY(testsupport::writePicture(path, 6000, 4000, "png"));
        QVERIFY(m_info->view());
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start(0);

        const auto record = buildDesktopRecord(path);
        m_info->InitViewWithFileNode(record);
        // Back at once, the labels filled and the file's icon standing in for the picture.
        QCOMPARE(m_info->fileNamelab->text(), QStringLiteral("poster.png"));
        QVERIFY(m_info->previewIsPending());
        QCOMPARE(m_info->previewImageView->image().size(), QSize(270, 270));
        QTRY_VERIFY_WITH_TIMEOUT(!m_info->previewIsPending(), 60000);
        QVERIFY2(turns > 3, qPrintable(QStringLiteral("%1 turns").arg(turns)));
        QCOMPARE(m_info->previewPicture().size, QSizeF(370, 370.0 * 4000 / 6000));
        QCOMPARE(m_info->previewImageView->image().size(), QSize(370, 247));

        // Selected again, it is shown at once from what was made, not decoded again.
        show(file(QStringLiteral("other.txt")));
        m_info->InitViewWithFileNode(record);
        QVERIFY(!m_info->previewIsPending());
        QCOMPARE(m_info->previewImageView->image().size(), QSize(370, 247));
    }

    void showInFinderRevealsTheShownPath()
    {
        QVERIFY(m_info->view());
        m_info->ActShowInFinder(nullptr); // nothing shown yet: nothing to reveal
        QVERIFY(m_recorder.revealed.isEmpty());
        const QString path = file(QStringLiteral("Docs/paper.pdf"));
        show(path);
        m_info->ActShowInFinder(nullptr);
        QCOMPARE(m_recorder.revealed.size(), 1);
        QCOMPARE(m_recorder.revealed.first().first, path);
        QCOMPARE(m_recorder.revealed.first().second, m_root->path() + QStringLiteral("/Docs"));
    }
};

DOVREL_TEST_MAIN(TestFileInfo)
#include "TestFileInfo.moc"
