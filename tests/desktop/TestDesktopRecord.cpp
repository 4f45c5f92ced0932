#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>

#include <set>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "desktop/DesktopRecord.h"
#include "desktop/ExtensionTables.h"
#include "desktop/JXFileNode.h"
#include "platform/PathComponents.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TempMacRoot;

namespace {

using Lookup = qint32 (*)(const char *);

qsizetype tableSize(const char *const table[])
{
    qsizetype count = 0;
    while (table[count][0] != '\0')
        ++count;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Lookup)

class TestDesktopRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;

    QString place(const QString &name) { return m_root->path() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup() { m_root.reset(); }

    void tablesHoldTheirEntriesAndNoExtensionStandsInTwo()
    {
        QCOMPARE(tableSize(kPictureExtensions), 139);
        QCOMPARE(tableSize(kVideoExtensions), 56);
        QCOMPARE(tableSize(kAudioExtensions), 40);
        QCOMPARE(tableSize(kDocumentExtensions), 99);
        QCOMPARE(tableSize(kArchiveExtensions), 33);
        std::set<QByteArray> seen;
        for (const char *const *table : { kPictureExtensions, kVideoExtensions, kAudioExtensions,
                 kDocumentExtensions, kArchiveExtensions }) {
            std::set<QByteArray> own;
            for (qsizetype i = 0; table[i][0] != '\0'; ++i)
                own.insert(QByteArray(table[i]).toUpper());
            for (const QByteArray &entry : own)
                QVERIFY2(seen.insert(entry).second, entry.constData());
        }
    }

    void lookupFindsTheFirstEntryInAnyLetterCase_data()
    {
        QTest::addColumn<Lookup>("lookup");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<bool>("null");
        QTest::addColumn<int>("index");
        const Lookup image = &AppDelegate::GetImageType;
        QTest::newRow("heif") << image << QByteArray("heif") << false << 0;
        QTest::newRow("HeIf") << image << QByteArray("HeIf") << false << 0;
        QTest::newRow("cdr, the first of two") << image << QByteArray("cdr") << false << 15;
        QTest::newRow("dcr, the first of two") << image << QByteArray("DCR") << false << 29;
        QTest::newRow("jpg") << image << QByteArray("jpg") << false << 64;
        QTest::newRow("JPG") << image << QByteArray("JPG") << false << 64;
        QTest::newRow("xps, the last") << image << QByteArray("xps") << false << 138;
        QTest::newRow("rtfd") << image << QByteArray("rtfd") << false << -1;
        QTest::newRow("empty") << image << QByteArray("") << false << -1;
        QTest::newRow("null") << image << QByteArray() << true << -1;
        QTest::newRow("plist") << Lookup(&AppDelegate::GetDocumentType) << QByteArray("plist")
                               << false << 51;
        QTest::newRow("PLIST") << Lookup(&AppDelegate::GetDocumentType) << QByteArray("PLIST")
                               << false << 51;
        QTest::newRow("document null")
            << Lookup(&AppDelegate::GetDocumentType) << QByteArray() << true << -1;
        QTest::newRow("bzip") << Lookup(&AppDelegate::GetArchiveType) << QByteArray("bzip") << false
                              << 6;
        QTest::newRow("zip") << Lookup(&AppDelegate::GetArchiveType) << QByteArray("zip") << false
                             << 30;
        QTest::newRow("mp4 is a video")
            << Lookup(&AppDelegate::GetViedoType) << QByteArray("mp4") << false << 30;
        QTest::newRow("dvr-ms") << Lookup(&AppDelegate::GetViedoType) << QByteArray("DVR-MS")
                                << false << 15;
        QTest::newRow("mp3 is audio")
            << Lookup(&AppDelegate::GetAudioType) << QByteArray("mp3") << false << 36;
        QTest::newRow("ptf, the last audio")
            << Lookup(&AppDelegate::GetAudioType) << QByteArray("ptf") << false << 39;
    }

    void lookupFindsTheFirstEntryInAnyLetterCase()
    {
        QFETCH(Lookup, lookup);
        QFETCH(QByteArray, extension);
        QFETCH(bool, null);
        QFETCH(int, index);
        QCOMPARE(lookup(null ? nullptr : extension.constData()), index);
    }

    void kindFollowsTheFolderTestThenTheTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        QTest::newRow("rtfd folder") << "Notes.rtfd"
                                     << "folder"
                                     << "Documents";
        QTest::newRow("RTFD folder") << "Notes.RTFD"
                                     << "folder"
                                     << "Folder";
        QTest::newRow("rtfd file") << "Notes.rtfd"
                                   << "file"
                                   << "Other";
        QTest::newRow("app folder") << "Tool.app"
                                    << "folder"
                                    << "Folder";
        QTest::newRow("app missing") << "Tool.app"
                                     << "missing"
                                     << "Documents";
        QTest::newRow("link to a folder") << "Linked.zip"
                                          << "link"
                                          << "Folder";
        QTest::newRow("video") << "clip.mp4"
                               << "file"
                               << "Other";
        QTest::newRow("audio") << "song.mp3"
                               << "file"
                               << "Other";
        QTest::newRow("picture in capitals") << "photo.JPG"
                                             << "file"
                                             << "Pictures";
        QTest::newRow("no dot") << "README"
                                << "file"
                                << "Other";
        QTest::newRow("trailing dot") << "odd."
                                      << "file"
                                      << "Other";
        QTest::newRow("zip missing") << "gone.zip"
                                     << "missing"
                                     << "Archives";
        QTest::newRow("pdf") << "paper.pdf"
                             << "file"
                             << "Documents";
        QTest::newRow("FIFO named as a picture") << "pipe.png"
                                                 << "fifo"
                                                 << "Pictures";
    }

    void kindFollowsTheFolderTestThenTheTables()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(QString, kind);
        const QString path = place(name);
        if (what == QLatin1String("folder"))
            m_root->makeFolder(name);
        if (what == QLatin1String("file"))
            m_root->writeFile(name, "x");
        if (what == QLatin1String("link"))
            QVERIFY(QFile::link(m_root->makeFolder(QStringLiteral("target")), path));
        if (what == QLatin1String("fifo"))
            QVERIFY(testsupport::makeFifo(path));
        QCOMPARE(desktopKindOfPath(path), kind);
        const auto record = buildDesktopRecord(path);
        QCOMPARE(record->fileKindType(), kind);
        QCOMPARE(record->fileName(), name);
        QCOMPARE(record->fullFilePath(), path);
        QVERIFY(!record->fileIcon().isNull()); // never opens the FIFO
    }

    void pictureIconKeepsTheAspectAtItsShownSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("orientation"); // 0: none
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("wide") << "wide.png" << 200 << 100 << 0 << QSizeF(64, 32);
        QTest::newRow("tall") << "tall.png" << 100 << 200 << 0 << QSizeF(27, 54);
        QTest::newRow("square") << "square.bmp" << 100 << 100 << 0 << QSizeF(54, 54);
        QTest::newRow("camera picture") << "camera.jpg" << 2000 << 1500 << 0 << QSizeF(64, 48);
        QTest::newRow("not a whole pixel") << "strip.png" << 1000 << 300 << 0 << QSizeF(64, 19.2);
        QTest::newRow("turned by its orientation")
            << "turned.jpeg" << 300 << 200 << 6 << QSizeF(36, 54);
    }

    void pictureIconKeepsTheAspectAtItsShownSize()
    {
        QFETCH(QString, name);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, orientation);
        QFETCH(QSizeF, shown);
        const QString path = place(name);
        const QByteArray format = QFile::encodeName(platform::pathExtension(name));
        QVERIFY(orientation ? testsupport::writeOrientedJpeg(path, w, h, orientation)
                            : testsupport::writePicture(path, w, h, format.constData()));
        QCOMPARE(pictureIconSize(QSizeF(orientation ? h : w, orientation ? w : h)), shown);
        const platform::SizedImage icon = testsupport::madeFileIcon(*buildDesktopRecord(path));
        QCOMPARE(icon.size, shown);
        // Decoded at the size it is shown, not whole.
        QCOMPARE(icon.image.size(), shown.toSize());
    }

    void unreadablePictureAndMissingItemKeepTheWorkspaceIcon()
    {
        const QString broken = m_root->writeFile(QStringLiteral("broken.png"), "not a picture");
        const auto brokenRecord = buildDesktopRecord(broken);
        QCOMPARE(brokenRecord->fileKindType(), QStringLiteral("Pictures"));
        QCOMPARE(testsupport::madeFileIcon(*brokenRecord).size, QSizeF(64, 64));
        QCOMPARE(brokenRecord->fileSize(), QStringLiteral("13.00bytes"));

        const auto missing = buildDesktopRecord(place(QStringLiteral("gone.zip")));
        QCOMPARE(missing->fileName(), QStringLiteral("gone.zip"));
        QCOMPARE(missing->fileKindType(), QStringLiteral("Archives"));
        QCOMPARE(missing->filesizenumber(), quint64(0));
        QVERIFY(missing->fileSize().isEmpty());
        QVERIFY(missing->fileCreateDate().isEmpty());
        QVERIFY(missing->fileModifyDate().isEmpty());
        QVERIFY(!missing->thefileModifyDate().isValid());
        QCOMPARE(missing->fileIcon().size, QSizeF(64, 64));
        QVERIFY(!missing->fileIcon().isNull());
    }

    void recordCarriesTheItemsOwnSizeAndDates()
    {
        const QString path
            = m_root->writeFile(QStringLiteral("Report.pdf"), QByteArray(1234567, 'r'));
        QVERIFY(testsupport::setModificationTime(path, 1462366931)); // 2016-05-04 13:02:11 UTC
        const QString link = place(QStringLiteral("toReport"));
        QVERIFY(QFile::link(path, link));

        const auto record = buildDesktopRecord(path);
        QCOMPARE(record->filesizenumber(), quint64(1234567));
        QCOMPARE(record->fileSize(), QStringLiteral("1.23MB"));
        QCOMPARE(record->fileModifyDate(), QStringLiteral("2016-05-04 13:02:11 +0000"));
        QCOMPARE(record->thefileModifyDate(), QDateTime::fromSecsSinceEpoch(1462366931, Qt::UTC));
        QVERIFY(record->fileCreateDate().endsWith(QLatin1String(" +0000")));

        // A link is described itself, not through its target.
        const auto linked = buildDesktopRecord(link);
        QCOMPARE(linked->filesizenumber(), quint64(path.toUtf8().size()));
        QCOMPARE(linked->fileKindType(), QStringLiteral("Other"));
    }

    void eachRecordStandsInItsKindListAndTheAllList()
    {
        AppDelegate app;
        m_root->makeFolder(QStringLiteral("Stuff"));
        for (const char *name : { "a.zip", "b.txt", "c.png", "d.mp4" })
            m_root->writeFile(QLatin1String(name), "x");
        for (const char *name : { "a.zip", "Stuff", "b.txt", "c.png", "d.mp4" })
            app.addShawDesktopByPath(place(QLatin1String(name)));

        QCOMPARE(testsupport::recordNames(*app.getDesktopAllArray()),
            QStringList({ "a.zip", "Stuff", "b.txt", "c.png", "d.mp4" }));
        QCOMPARE(testsupport::recordNames(*app.getDesktopArchArray()), QStringList { "a.zip" });
        QCOMPARE(testsupport::recordNames(*app.getDesktopFolderArray()), QStringList { "Stuff" });
        QCOMPARE(testsupport::recordNames(*app.getDesktopDocArray()), QStringList { "b.txt" });
        QCOMPARE(testsupport::recordNames(*app.getDesktopPicArray()), QStringList { "c.png" });
        QCOMPARE(testsupport::recordNames(*app.getDesktopOtherArray()), QStringList { "d.mp4" });
        QVERIFY(app.getDesktopVideoArray()->empty());
        QCOMPARE(app.getDesktopAllArray()->at(2), app.getDesktopDocArray()->at(0)); // shared
    }

    void sortingOrdersNewestFirstInTheSameListObjects()
    {
        AppDelegate app;
        app.SortAllDataArray(); // empty lists stay empty
        QVERIFY(app.getDesktopAllArray()->empty());

        const qint64 base = 1600000000;
        const QList<QPair<const char *, qint64>> files
            = { { "old.txt", base }, { "new.txt", base + 300 }, { "same1.txt", base + 100 },
                  { "same2.txt", base + 100 }, { "mid.png", base + 200 } };
        for (const auto &[name, time] : files) {
            const QString path = m_root->writeFile(QLatin1String(name), "x");
            QVERIFY(testsupport::setModificationTime(path, time));
            app.addShawDesktopByPath(path);
        }
        app.addShawDesktopByPath(place(QStringLiteral("undated.txt"))); // nothing there
        auto video = std::make_shared<JXFileNode>();
        video->setFileName(QStringLiteral("v"));
        auto dated = std::make_shared<JXFileNode>();
        dated->setFileName(QStringLiteral("w"));
        dated->setThefileModifyDate(QDateTime::currentDateTimeUtc());
        app.getDesktopVideoArray()->assign({ video, dated });

        const auto all = app.getDesktopAllArray();
        const auto documents = app.getDesktopDocArray();
        app.SortAllDataArray();
        QCOMPARE(app.getDesktopAllArray(), all);
        const QStringList sorted = testsupport::recordNames(*all);
        QCOMPARE(sorted.first(2), QStringList({ "new.txt", "mid.png" }));
        QCOMPARE(QSet<QString>(sorted.begin() + 2, sorted.begin() + 4),
            QSet<QString>({ "same1.txt", "same2.txt" }));
        QCOMPARE(sorted.mid(4), QStringList({ "old.txt", "undated.txt" }));
        QCOMPARE(testsupport::recordNames(*documents).first(), QStringLiteral("new.txt"));
        QCOMPARE(testsupport::recordNames(*documents).last(), QStringLiteral("undated.txt"));
        QCOMPARE(testsupport::recordNames(*app.getDesktopVideoArray()),
            QStringList({ "v", "w" })); // untouched
        QVERIFY(!CompareFileModifyDate(all->at(2), all->at(3)));
        QVERIFY(!CompareFileModifyDate(all->at(3), all->at(2)));
    }

    void showDesktopArrayFollowsThePopUpTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("list");
        QTest::newRow("All Content") << "All Content"
                                     << "all";
        QTest::newRow("Folders") << "Folders"
                                 << "folders";
        QTest::newRow("Pictures") << "Pictures"
                                  << "pictures";
        QTest::newRow("Documents") << "Documents"
                                   << "documents";
        QTest::newRow("Videos") << "Videos"
                                << "videos";
        QTest::newRow("Archives") << "Archives"
                                  << "archives";
        QTest::newRow("Other") << "Other"
                               << "other";
        QTest::newRow("Audios") << "Audios"
                                << "all";
    }

    void showDesktopArrayFollowsThePopUpTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, list);
        AppDelegate app;
        PPopoverviewConterller popover;
        QComboBox popUp;
        popUp.addItem(title);
        popover.thepBtn = &popUp;
        app.thePopViewController = &popover;
        const QHash<QString, std::shared_ptr<AppDelegate::JXFileNodeList>> lists {
            { "all", app.getDesktopAllArray() }, { "folders", app.getDesktopFolderArray() },
            { "pictures", app.getDesktopPicArray() }, { "documents", app.getDesktopDocArray() },
            { "videos", app.getDesktopVideoArray() }, { "archives", app.getDesktopArchArray() },
            { "other", app.getDesktopOtherArray() }
        };
        QCOMPARE(app.showDesktopArray(), lists.value(list));
    }
};

DOVREL_TEST_MAIN(TestDesktopRecord)
#include "TestDesktopRecord.moc"
