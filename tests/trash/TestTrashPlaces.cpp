#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "tests/support/TestEnvironment.h"
#include "trash/QDTrashFileNode.h"
#include "trash/TrashPermission.h"
#include "trash/TrashPlaces.h"

using testsupport::TempMacRoot;

class TestTrashPlaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { platform::Workspace::shared().setMountedVolumesForTesting(std::nullopt); }

    void placesAreBuiltFromTheLoginNameUnderTheRoot()
    {
        TempMacRoot root;
        QCOMPARE(homeTrashPath(), root.path() + "/Users/" + platform::loginName() + "/.Trash");
        QCOMPARE(homeTrashRecordFilePath(), homeTrashPath() + "/.DS_Store");
        QCOMPARE(volumeTrashFolders("/Volumes/Data"),
            QStringList({ "/Volumes/Data/.Trashes/501", "/Volumes/Data/.Trashes/502" }));
    }

    void onlyVolumesUnderAVolumesFolderCount()
    {
        const QStringList mounted = { "/", "/Volumes/Data", "/volumes/usb", "/mnt/Other",
            "/media/Volumes", "/x/VOLUMES/Disk" };
        QCOMPARE(trashVolumePaths(mounted),
            QStringList({ "/Volumes/Data", "/volumes/usb", "/x/VOLUMES/Disk" }));

        TempMacRoot root;
        const QString data = root.addVolume("Data");
        QCOMPARE(trashVolumePaths(), QStringList({ data }));

        // A system root that itself lies on a volume: its start-up volume is still no trash
        // volume, only the volumes below it are.
        const QString nested = root.path() + "/Volumes/Data/Mac";
        QVERIFY(QDir().mkpath(nested + "/Volumes/USB"));
        const QByteArray previous = qgetenv("DOVREL_SYSTEM_ROOT");
        qputenv("DOVREL_SYSTEM_ROOT", platform::encodePath(nested));
        const QStringList nestedVolumes = trashVolumePaths();
        qputenv("DOVREL_SYSTEM_ROOT", previous);
        QCOMPARE(nestedVolumes, QStringList({ nested + "/Volumes/USB" }));
    }

    void measuringToolOutputGivesBytes_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<quint64>("bytes");
        QTest::newRow("number, tab and path")
            << QByteArray("1234\t/Users/u/.Trash/A\n") << quint64(1263616);
        QTest::newRow("path with blanks") << QByteArray("8\t/a b c\n") << quint64(8192);
        QTest::newRow("non-ASCII path")
            << QByteArray("2\t/\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\n") << quint64(2048);
        QTest::newRow("no digits first") << QByteArray("du: cannot read\n") << quint64(0);
        QTest::newRow("nothing printed") << QByteArray() << quint64(0);
        QTest::newRow("too long saturates")
            << QByteArray("99999999999999999999999\t/x") << ~quint64(0);
    }

    void measuringToolOutputGivesBytes()
    {
        QFETCH(QByteArray, output);
        QFETCH(quint64, bytes);
        QCOMPARE(duOutputToBytes(output), bytes);
    }

    void sizeOfAPath()
    {
        TempMacRoot root;
        AppDelegate app;
        const QString file = root.writeFile("one", "x");
        QCOMPARE(app.fastFolderSizeAtFilePath(file), quint64(1));
        QCOMPARE(app.fastFolderSizeAtFilePath(root.path() + "/missing"), quint64(0));

        const QString folder = root.makeFolder("Folder with blanks");
        root.writeFile("Folder with blanks/data", QByteArray(10000, 'd'));
        const quint64 size = app.fastFolderSizeAtFilePath(folder);
        QVERIFY(size >= 10000);
        QCOMPARE(size % 1024, quint64(0));
        const QString plain = root.makeFolder("Plain");
        root.writeFile("Plain/data", QByteArray(10000, 'd'));
        QCOMPARE(app.fastFolderSizeAtFilePath(plain), size);

        // The home Trash measures as a folder.
        root.writeFile("Users/" + platform::loginName() + "/.Trash/a", QByteArray(3000, 'a'));
        QVERIFY(app.getTrashFileSize() >= 3000);
        QCOMPARE(app.getTrashFileSize() % 1024, quint64(0));
    }

    void permissionTexts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder 0755") << 0755 << true << "493(drwxrxrx)";
        QTest::newRow("folder 0775") << 0775 << true << "509(drwxrwxrx)";
        QTest::newRow("folder 0700") << 0700 << true << "448(drwx--)";
        QTest::newRow("file 0644") << 0644 << false << "420(rwrr)";
        QTest::newRow("file 0600") << 0600 << false << "384(rw--)";
        QTest::newRow("file 0") << 0 << false << "0(---)";
    }

    void permissionTexts()
    {
        QFETCH(int, mode);
        QFETCH(bool, folder);
        QFETCH(QString, text);
        QCOMPARE(permissionText(quint32(mode), folder), text);

        // The same through a real item on disk.
        TempMacRoot root;
        const QString path = folder ? root.makeFolder("item") : root.writeFile("item", "x");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        AppDelegate app;
        QCOMPARE(app.getFilePermissionwithPath(path), text);
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }

    void permissionOfLinksAndMissingPaths()
    {
        TempMacRoot root;
        AppDelegate app;
        QVERIFY(app.getFilePermissionwithPath(root.path() + "/missing").isNull());
        const QString folder = root.makeFolder("target");
        const QString link = root.path() + "/link";
        QVERIFY(QFile::link(folder, link));
        QVERIFY(!app.getFilePermissionwithPath(link).contains('d')); // a link is no folder
    }

    void recordChildrenAreCopiedOnSet()
    {
        QDTrashFileNode node;
        QVERIFY(!node.bSelected() && !node.bFile() && node.filesize() == 0);
        QDTrashFileNodeList list { std::make_shared<QDTrashFileNode>() };
        node.setChildren(list);
        list.push_back(std::make_shared<QDTrashFileNode>());
        QCOMPARE(node.children().size(), size_t(1));
        node.setChildren(node.children());
        QCOMPARE(node.children().size(), size_t(1));
        auto parent = std::make_shared<QDTrashFileNode>();
        node.setParent(parent);
        QCOMPARE(node.parent(), parent);
        parent.reset();
        QCOMPARE(node.parent(), nullptr); // a child does not keep its parent alive
    }
};

DOVREL_TEST_MAIN(TestTrashPlaces)
#include "TestTrashPlaces.moc"
