#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "desktop/IKImageItem.h"
#include "desktop/TidyNow.h"
#include "platform/ImageBrowserView.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

class TestImageBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;
    AppDelegate *m_app = nullptr;
    platform::ImageBrowserView *m_browser = nullptr;
    QString m_storage;

    QString stored(const QString &name, const QByteArray &bytes = "x")
    {
        return m_root->writeFile(QStringLiteral("Stash/com.Quarnix.Pellory/") + name, bytes);
    }
    QStringList cells() const { return m_browser->cellTitles(); }
    void press(QWidget *button) { QTest::mousePress(button, Qt::LeftButton); }
    quint64 indexOf(const QString &title) const { return quint64(cells().indexOf(title)); }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_harness = std::make_unique<AppHarness>();
        QVERIFY(m_harness->launch());
        m_app = m_harness->app();
        m_browser = m_app->theBroswerView;
        QVERIFY(m_browser && m_app->pictureBtn);
        m_storage = storageFolderPath(m_root->path() + QStringLiteral("/Stash"));
        m_app->setStorelocationPath(m_root->path() + QStringLiteral("/Stash"));
    }
    void cleanup()
    {
        m_harness.reset();
        m_root.reset();
    }

    void browserHasTheLookItWasGiven()
    {
        QCOMPARE(m_browser->cellSize(), QSize(85, 85));
        QCOMPARE(m_browser->intercellSpacing(), QSize(30, 30));
        QCOMPARE(m_browser->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(cells().isEmpty()); // nothing until a category is pressed
    }

    void categoryButtonsShowTheirListWithTheirImages()
    {
        QVERIFY(testsupport::writePicture(stored(QStringLiteral("wide.png")), 400, 200));
        stored(QStringLiteral("letter.txt"));
        m_root->makeFolder(QStringLiteral("Stash/com.Quarnix.Pellory/Album"));
        m_app->freshCurrentDeskTop();

        press(m_app->pictureBtn);
        QCOMPARE(cells(), QStringList { "wide.png" });
        QCOMPARE(m_app->pictureBtn->imageName(), QStringLiteral("picbigDown.png"));
        QCOMPARE(m_app->currentDesktopBtn->imageName(), QStringLiteral("currentBigDesktopnom.png"));
        const auto item = m_app->browseArray->front();
        QCOMPARE(item->fileType(), QStringLiteral("Image"));
        QCOMPARE(item->imageRepresentationType(), platform::ImageBrowserPathRepresentationType);
        QCOMPARE(item->imageUID(), m_storage + "/wide.png");
        QCOMPARE(item->fileNode(), m_app->getDesktopPicArray()->front()); // the same record
        QCOMPARE(testsupport::madeFileIcon(*item->fileNode()).size, QSizeF(64, 32));
        QCOMPARE(item->imageICon().size, QSizeF(64, 32));
        // The browser draws the cell from the path: the picture itself, fitted to the cell, made on
        // a worker once the cell is first drawn.
        m_browser->cellImage(0);
        QTRY_VERIFY(m_browser->picturesAreIdle());
        const QImage cell = m_browser->cellImage(0);
        QCOMPARE(cell.size(), QSize(85, 85));
        QCOMPARE(cell.pixel(42, 42) != 0, true);
        QCOMPARE(qAlpha(cell.pixel(42, 5)), 0); // above the wide picture: empty

        press(m_app->folerBtn);
        QCOMPARE(cells(), QStringList { "Album" });
        press(m_app->archiveBtn); // empty list, empty browser
        QVERIFY(cells().isEmpty());
        QCOMPARE(m_app->archiveBtn->imageName(), QStringLiteral("archbigdown.png"));
        QCOMPARE(m_app->folerBtn->imageName(), QStringLiteral("folderbignom.png"));

        // A press of a button of that family that is none of the six changes nothing.
        JXLeftButton stranger;
        press(&stranger);
        QCOMPARE(m_app->archiveBtn->imageName(), QStringLiteral("archbigdown.png"));
        QVERIFY(cells().isEmpty());
    }

    void aNameUsedAgainShowsItsNewPicture()
    {
        const QString path = stored(QStringLiteral("image.png"));
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(qRgb(200, 0, 0));
        QVERIFY(picture.save(path, "PNG"));
        m_app->freshCurrentDeskTop();
        press(m_app->pictureBtn);
        QTRY_COMPARE(m_browser->cellImage(0).pixel(42, 42), qRgb(200, 0, 0));

        // Restored, and later another picture of that name tidied in its place.
        QVERIFY(QFile::remove(path));
        picture.fill(qRgb(0, 0, 200));
        QVERIFY(picture.save(path, "PNG"));
        m_app->freshCurrentDeskTop();
        press(m_app->pictureBtn);
        QTRY_COMPARE(m_browser->cellImage(0).pixel(42, 42), qRgb(0, 0, 200));
    }

    void foldersOpenInPlaceAndBackReturns()
    {
        stored(QStringLiteral("A/B/deep.txt"));
        stored(QStringLiteral("A/.hidden"));
        stored(QStringLiteral("A/photo.png"));
        stored(QStringLiteral("top.txt"));
        m_app->freshCurrentDeskTop();
        press(m_app->currentDesktopBtn);
        const QStringList top = cells();
        QCOMPARE(QSet<QString>(top.begin(), top.end()), QSet<QString>({ "A", "top.txt" }));

        m_browser->simulateDoubleClick(indexOf(QStringLiteral("A")));
        QStringList inA = cells();
        QCOMPARE(QSet<QString>(inA.begin(), inA.end()), QSet<QString>({ "B", "photo.png" }));
        QVERIFY(m_app->browseArray->front()->imageICon().isNull()); // items of an opened folder
        // Its records stand in no category list.
        QCOMPARE(m_app->getDesktopAllArray()->size(), size_t(2));

        m_browser->simulateDoubleClick(indexOf(QStringLiteral("B")));
        QCOMPARE(cells(), QStringList { "deep.txt" });
        m_browser->simulateDoubleClick(0); // a document opens in its application
        QCOMPARE(m_harness->recorder().openedFiles, QStringList { m_storage + "/A/B/deep.txt" });
        QCOMPARE(cells(), QStringList { "deep.txt" });

        m_app->ClickBackAction(nullptr);
        inA = cells();
        QCOMPARE(QSet<QString>(inA.begin(), inA.end()), QSet<QString>({ "B", "photo.png" }));
        m_app->ClickBackAction(nullptr);
        QCOMPARE(cells(), top);
        m_app->ClickBackAction(nullptr); // nothing left to go back to
        QCOMPARE(cells(), top);
    }

    void openingAFolderDecodesOnlyTheCellsShown()
    {
        const QString one = stored(QStringLiteral("Camera/IMG_0000.JPG"));
        QVERIFY(testsupport::writePicture(one, 600, 400, "jpg"));
        for (int i = 1; i < 80; ++i)
            QVERIFY(QFile::copy(
                one, m_storage + QStringLiteral("/Camera/IMG_%1.JPG").arg(i, 4, 10, QChar('0'))));
        m_app->freshCurrentDeskTop();
        press(m_app->folerBtn);
        QWidget *window = m_app->window();
        window->resize(900, 560);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        m_browser->simulateDoubleClick(0);
        QCOMPARE(cells().size(), 80);
        QTRY_VERIFY(m_browser->picturesStarted() > 0 && m_browser->picturesAreIdle());
        int shown = 0;
        for (int row = 0; row < 80; ++row) {
            if (m_browser->visualRect(m_browser->model()->index(row, 0))
                    .intersects(m_browser->viewport()->rect()))
                ++shown;
        }
        QVERIFY2(shown > 0 && shown < 40, qPrintable(QString::number(shown)));
        // The cells shown, and at most a few more that a first layout showed before the scroll
        // bar came: never the whole folder.
        QVERIFY2(m_browser->picturesStarted() < 2 * shown,
            qPrintable(QStringLiteral("%1 of %2").arg(m_browser->picturesStarted()).arg(shown)));
        // The records of an opened folder decode no icon of their own: no cell reads one.
        for (const auto &item : *m_app->browseArray)
            QVERIFY(item->fileNode()->isFileIconPending());
        window->hide();
    }

    void categoryAfterOpeningAFolderKeepsTheWayBack()
    {
        stored(QStringLiteral("Album/one.txt"));
        QVERIFY(testsupport::writePicture(stored(QStringLiteral("pic.png")), 10, 10));
        m_app->freshCurrentDeskTop();
        press(m_app->folerBtn);
        m_browser->simulateDoubleClick(0);
        QCOMPARE(cells(), QStringList { "one.txt" });
        press(m_app->pictureBtn);
        QCOMPARE(cells(), QStringList { "pic.png" });
        QCOMPARE(m_app->parentArray->size(), size_t(1));
        m_app->ClickBackAction(nullptr); // to what was shown when the folder was opened
        QCOMPARE(cells(), QStringList { "Album" });
    }

    void unreadableFolderOpensEmpty()
    {
        stored(QStringLiteral("Gone/x"));
        m_app->freshCurrentDeskTop();
        press(m_app->folerBtn);
        QVERIFY(QDir(m_storage + "/Gone").removeRecursively());
        m_browser->simulateDoubleClick(0);
        QVERIFY(cells().isEmpty());
        m_app->ClickBackAction(nullptr);
        QCOMPARE(cells(), QStringList { "Gone" });
    }

    void screenOfTheImageBrowser()
    {
        const char *names[] = { "Beach.jpg", "Mountains.jpg", "City at night.png", "Portrait.jpg" };
        const QSize sizes[] = { { 1200, 800 }, { 900, 600 }, { 800, 800 }, { 600, 900 } };
        for (int i = 0; i < 4; ++i)
            QVERIFY(testsupport::writePicture(stored(QLatin1String(names[i])), sizes[i].width(),
                sizes[i].height(), i == 2 ? "png" : "jpg"));
        stored(QStringLiteral("Invoices/march.pdf"), "%PDF-1.4");
        stored(QStringLiteral("Report.pdf"), "%PDF-1.4");
        stored(QStringLiteral("archive.zip"), "PK");
        m_app->freshCurrentDeskTop();
        press(m_app->currentDesktopBtn);
        QWidget *window = m_app->window();
        window->resize(900, 560);
        window->show();
        // The cells overflow the view: it is laid out once its scroll bar shows.
        QTRY_VERIFY(m_browser->verticalScrollBar()->isVisible());
        QVERIFY(
            window->grab().save(testsupport::screensDir() + QStringLiteral("/image-browser.png")));
    }
};

DOVREL_TEST_MAIN(TestImageBrowser)
#include "TestImageBrowser.moc"
