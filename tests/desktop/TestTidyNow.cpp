#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <memory>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/TidyNow.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/MountTable.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

using platform::FileManager;
using testsupport::TempMacRoot;

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QSet<QString> namesIn(const QString &folder)
{
    const QStringList names = FileManager::defaultManager().contentsOfDirectoryAtPath(folder);
    return QSet<QString>(names.begin(), names.end());
}

bool giveTo(const QString &path, const QString &ids)
{
    const QStringList parts = ids.split(QLatin1Char(':'));
    return parts.size() == 2
        && lchown(QFile::encodeName(path).constData(), parts[0].toUInt(), parts[1].toUInt()) == 0;
}

uid_t ownerOf(const QString &path)
{
    struct stat st
    {
    };
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// The lines that name an entry, without what follows its name.
QStringList stayedNames(const TidyReport &report)
{
    QStringList names;
    for (const QString &line : report.stayed)
        names.append(line.left(line.indexOf(QLatin1String(": "))));
    names.sort();
    return names;
}

} // namespace

class TestTidyNow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    QString m_desktop;

    QString onDesktop(const QString &name, const QByteArray &bytes = "x")
    {
        return m_root->writeFile(
            QStringLiteral("Users/%1/Desktop/%2").arg(platform::loginName(), name), bytes);
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_desktop = desktopFolderPath();
    }
    void cleanup()
    {
        platform::setFstabPathForTesting(QString());
        qunsetenv("SUDO_UID");
        m_root.reset();
    }

    void placesAreBuiltFromTheLoginNameUnderTheRoot()
    {
        QCOMPARE(m_desktop, m_root->homePath() + QStringLiteral("/Desktop"));
        QCOMPARE(storageFolderPath(QStringLiteral("/Users/me/Stash")),
            QStringLiteral("/Users/me/Stash/com.Quarnix.Pellory"));
    }

    void visibleEntriesMoveWholeAndATakenNameStays()
    {
        onDesktop(QStringLiteral(".DS_Store"));
        onDesktop(QStringLiteral(".hidden/inside"));
        onDesktop(QStringLiteral("a.txt"), "alpha");
        onDesktop(QStringLiteral("Photos/2019/one.jpg"), "one");
        onDesktop(QStringLiteral("taken.txt"), "desktop's");
        QVERIFY(QFile::link(QStringLiteral("/nowhere"), m_desktop + QStringLiteral("/dangling")));
        const QString storage = storageFolderPath(m_root->path() + QStringLiteral("/Stash/Deep"));
        m_root->writeFile(QStringLiteral("Stash/Deep/com.Quarnix.Pellory/taken.txt"), "stored");

        const QStringList moved = moveDesktopEntries(m_desktop, storage);

        QCOMPARE(QSet<QString>(moved.begin(), moved.end()),
            QSet<QString>({ storage + "/a.txt", storage + "/Photos", storage + "/dangling" }));
        QCOMPARE(namesIn(m_desktop), QSet<QString>({ ".DS_Store", ".hidden", "taken.txt" }));
        QCOMPARE(contentsOf(m_desktop + "/taken.txt"), QByteArray("desktop's"));
        QCOMPARE(contentsOf(storage + "/taken.txt"), QByteArray("stored"));
        QCOMPARE(contentsOf(storage + "/Photos/2019/one.jpg"), QByteArray("one"));
        QVERIFY(FileManager::defaultManager()
                    .attributesOfItemAtPath(storage + "/dangling")
                    ->isSymbolicLink);
    }

    void storageInsideTheDesktopStaysWhereItIs_data()
    {
        QTest::addColumn<QString>("location"); // relative to the Desktop
        QTest::addColumn<QString>("stays"); // empty: Work links to a folder beside the Desktop
        QTest::newRow("the Desktop itself") << ""
                                            << "com.Quarnix.Pellory";
        QTest::newRow("inside a Desktop folder") << "/Work/Store"
                                                 << "Work";
        // A storage folder reached through a link is refused: nothing moves.
        QTest::newRow("through a link on the Desktop") << "/Work/Store"
                                                       << "";
    }

    void storageInsideTheDesktopStaysWhereItIs()
    {
        QFETCH(QString, location);
        QFETCH(QString, stays);
        if (stays.isEmpty()) {
            QVERIFY(QFile::link(m_root->makeFolder(QStringLiteral("Elsewhere")),
                m_desktop + QStringLiteral("/Work")));
            m_root->makeFolder(QStringLiteral("Elsewhere/Store"));
            onDesktop(QStringLiteral("notes.txt"));
            TidyReport report;
            QVERIFY(moveDesktopEntries(m_desktop, storageFolderPath(m_desktop + location), &report)
                        .isEmpty());
            QCOMPARE(namesIn(m_desktop), QSet<QString>({ "Work", "notes.txt" }));
            QVERIFY(namesIn(m_root->path() + QStringLiteral("/Elsewhere/Store")).isEmpty());
            QVERIFY2(report.refusal.contains(QLatin1String("symbolic link")),
                qPrintable(report.refusal));
            return;
        }
        onDesktop(QStringLiteral("Work/report.txt"), "report");
        QVERIFY(QDir().mkpath(m_desktop + QStringLiteral("/Work/Store")));
        onDesktop(QStringLiteral("notes.txt"));
        onDesktop(QStringLiteral("Archive.zip"));
        const QString storage = storageFolderPath(m_desktop + location);

        const QStringList moved = moveDesktopEntries(m_desktop, storage);

        QCOMPARE(namesIn(m_desktop), QSet<QString> { stays });
        QSet<QString> expected;
        for (const char *name : { "Work", "notes.txt", "Archive.zip" }) {
            if (QLatin1String(name) != stays)
                expected.insert(storage + QLatin1Char('/') + QLatin1String(name));
        }
        QCOMPARE(QSet<QString>(moved.begin(), moved.end()), expected);
        const QString work = stays == QLatin1String("Work") ? m_desktop : storage;
        QCOMPARE(contentsOf(work + "/Work/report.txt"), QByteArray("report"));
    }

    void aStorageFolderThatIsNotTheUsersOwnMovesNothing_data()
    {
        QTest::addColumn<bool>("link"); // a link to the other user's folder, else that folder
        QTest::newRow("a link planted by another user") << true;
        QTest::newRow("another user's folder") << false;
    }

    void aStorageFolderThatIsNotTheUsersOwnMovesNothing()
    {
        QFETCH(bool, link);
        const QString nobody = testsupport::nobodyIds();
        if (!link && (geteuid() != 0 || nobody.isEmpty()))
            QSKIP("giving a folder to another user needs root");
        onDesktop(QStringLiteral("taxes.pdf"), "%PDF taxes");
        const QString shared = m_root->makeFolder(QStringLiteral("Shared"));
        QVERIFY(chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString theirs = m_root->makeFolder(QStringLiteral("Shared/theirs"));
        QVERIFY(chmod(QFile::encodeName(theirs).constData(), 0733) == 0);
        const QString storage = storageFolderPath(shared);
        if (link)
            QVERIFY(QFile::link(theirs, storage));
        else
            QVERIFY(
                QDir().mkdir(storage) && chmod(QFile::encodeName(storage).constData(), 0733) == 0);
        if (!nobody.isEmpty() && geteuid() == 0)
            QVERIFY(giveTo(theirs, nobody) && giveTo(storage, nobody));
        platform::LogCapture log;

        TidyReport report;
        QVERIFY(moveDesktopEntries(m_desktop, storage, &report).isEmpty());

        QCOMPARE(contentsOf(m_desktop + "/taxes.pdf"), QByteArray("%PDF taxes"));
        QVERIFY(namesIn(theirs).isEmpty());
        QVERIFY(namesIn(storage).isEmpty());
        QVERIFY2(report.refusal.contains(link ? "is a symbolic link" : "belongs to another user"),
            qPrintable(report.refusal));
        QVERIFY(log.lines().join('\n').contains("Tidy: nothing was moved: " + report.refusal));
    }

    void asRootForAUserTheStorageFolderIsTheirs()
    {
        const QString nobody = testsupport::nobodyIds();
        if (geteuid() != 0 || nobody.isEmpty())
            QSKIP("acting for another user needs root");
        onDesktop(QStringLiteral("notes.txt"), "notes");
        const QString shared = m_root->makeFolder(QStringLiteral("Shared"));
        QVERIFY(chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString more = m_root->writeFile(QStringLiteral("more.txt"), "more");
        qputenv("SUDO_UID", nobody.section(QLatin1Char(':'), 0, 0).toLatin1());
        const QString storage = storageFolderPath(shared);

        // Made with the user's rights: theirs.
        TidyReport report;
        QCOMPARE(moveDesktopEntries(m_desktop, storage, &report),
            QStringList { storage + "/notes.txt" });
        QCOMPARE(ownerOf(storage), uid_t(nobody.section(QLatin1Char(':'), 0, 0).toUInt()));
        QCOMPARE(contentsOf(storage + "/notes.txt"), QByteArray("notes"));

        // One of root's own is not theirs.
        QVERIFY(QFile::rename(more, m_desktop + "/more.txt"));
        QVERIFY(giveTo(storage, QStringLiteral("0:0")));
        QVERIFY(moveDesktopEntries(m_desktop, storage, &report).isEmpty());
        QVERIFY2(report.refusal.contains("belongs to another user"), qPrintable(report.refusal));
        QCOMPARE(contentsOf(m_desktop + "/more.txt"), QByteArray("more"));
    }

    void aStorageVolumeDetachedDuringATidyLeavesTheDesktopWhole()
    {
        testsupport::TmpfsMount stick(m_root->path() + QStringLiteral("/Volumes/Stick"), "16m");
        if (!stick.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(stick.error())));
        for (int i = 0; i < 40; ++i)
            onDesktop(QStringLiteral("IMG_%1.jpg").arg(i), QByteArray(20000, char('a' + i % 26)));
        int copied = 0;
        FileManager::MoveSeam seam;
        seam.entryCopied = [&](const QString &) {
            if (++copied == 20) // umount -l, half way through the photos
                QVERIFY(umount2(QFile::encodeName(stick.folder()).constData(), MNT_DETACH) == 0);
        };
        FileManager::setMoveSeamForTesting(&seam);
        TidyReport report;
        const QStringList moved
            = moveDesktopEntries(m_desktop, storageFolderPath(stick.folder()), &report);
        FileManager::setMoveSeamForTesting(nullptr);

        QVERIFY(moved.isEmpty());
        QCOMPARE(namesIn(m_desktop).size(), 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(contentsOf(m_desktop + QStringLiteral("/IMG_%1.jpg").arg(i)),
                QByteArray(20000, char('a' + i % 26)));
        QVERIFY(namesIn(stick.folder()).isEmpty());
        QCOMPARE(report.stayed.size(), 40);
        QVERIFY2(report.stayed.first().contains("detached"), qPrintable(report.stayed.first()));
    }

    void aLocationWaitingForItsVolumeIsNotUsed_data()
    {
        QTest::addColumn<QString>("below"); // the location below the mount point
        QTest::newRow("the mount point itself") << "";
        QTest::newRow("a folder below it") << "/Stash";
    }

    void aLocationWaitingForItsVolumeIsNotUsed()
    {
        QFETCH(QString, below);
        onDesktop(QStringLiteral("report.txt"), "report");
        const QString point = m_root->makeFolder(QStringLiteral("Volumes/Back up"));
        const QString fstab = m_root->writeFile(QStringLiteral("etc/fstab"),
            "# the backup disk\n"
            "UUID=0a1b /  ext4 defaults 0 1\n"
            "UUID=2c3d "
                + QFile::encodeName(m_root->path())
                + "/Volumes/Back\\040up ext4 "
                  "nofail 0 2\n"
                  "/swapfile none swap sw 0 0\n");
        platform::setFstabPathForTesting(fstab);
        if (!below.isEmpty())
            QVERIFY(QDir().mkpath(point + below));
        const QString location = point + below;

        TidyReport report;
        QVERIFY(moveDesktopEntries(m_desktop, storageFolderPath(location), &report).isEmpty());
        QCOMPARE(report.refusal, QStringLiteral("The volume of %1 is not mounted.").arg(point));
        QCOMPARE(namesIn(location), QSet<QString>());
        QCOMPARE(contentsOf(m_desktop + "/report.txt"), QByteArray("report"));

        // Mounted, it is used.
        testsupport::TmpfsMount volume(point, "4m");
        if (!volume.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volume.error())));
        QVERIFY(QDir().mkpath(location));
        QCOMPARE(moveDesktopEntries(m_desktop, storageFolderPath(location), &report),
            QStringList { storageFolderPath(location) + "/report.txt" });
        QVERIFY(report.refusal.isEmpty());
    }

    void everyEntryThatStaysIsNamedWithItsReason()
    {
        // Room for 1 MiB and 16 items, two of them taken by the volume's root and the storage
        // folder.
        testsupport::TmpfsMount volume(
            m_root->path() + QStringLiteral("/Volumes/Small"), "1m,nr_inodes=16");
        if (!volume.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volume.error())));
        const QString storage = storageFolderPath(volume.folder());
        QVERIFY(QDir().mkpath(storage));
        QVERIFY(QFile(storage + "/taken.txt").open(QIODevice::WriteOnly));
        onDesktop(QStringLiteral("taken.txt"), "desktop's");
        onDesktop(QStringLiteral("small.txt"), "small");
        onDesktop(QStringLiteral("Huge.bin"), QByteArray(2 << 20, 'h'));
        onDesktop(QStringLiteral("WithSocket/keep.txt"), "keep");
        QVERIFY(testsupport::makeSocket(m_desktop + QStringLiteral("/WithSocket/agent.sock")));
        for (int i = 0; i < 20; ++i)
            onDesktop(QStringLiteral("Many/%1.txt").arg(i));
        platform::LogCapture log;

        TidyReport report;
        QCOMPARE(moveDesktopEntries(m_desktop, storage, &report),
            QStringList { storage + "/small.txt" });

        const QStringList expected = {
            "Huge.bin: It does not fit on the volume it was to move to.",
            "Many: The volume it was to move to can hold no more items.",
            "WithSocket: It is or holds a device node or a socket (agent.sock), which is never "
            "copied.",
            "taken.txt: An item of the same name is already there.",
        };
        QStringList lines = report.stayed;
        lines.sort();
        QCOMPARE(lines, expected);
        const QString logged = log.lines().join('\n');
        for (const QString &line : expected) {
            const QString name = line.left(line.indexOf(QLatin1String(": ")));
            QVERIFY2(logged.contains(QStringLiteral("Tidy: %1/%2 stays on the Desktop: %3")
                                         .arg(m_desktop, name, line.mid(name.size() + 2))),
                qPrintable(logged));
        }
        QCOMPARE(
            stayedNames(report), QStringList({ "Huge.bin", "Many", "WithSocket", "taken.txt" }));
        QCOMPARE(namesIn(storage), QSet<QString>({ "taken.txt", "small.txt" }));
    }

    void aMissingDesktopMovesNothing()
    {
        QVERIFY(FileManager::defaultManager().removeItemAtPath(m_desktop));
        const QString storage = storageFolderPath(m_root->path() + QStringLiteral("/Stash"));
        QVERIFY(moveDesktopEntries(m_desktop, storage).isEmpty());
        QVERIFY(namesIn(storage).isEmpty());
    }

    void aMissingLocationGetsNoStorageFolderAndNothingMoves()
    {
        onDesktop(QStringLiteral("stays.txt"));
        const QString location = m_root->path() + QStringLiteral("/Volumes/Unplugged");
        QVERIFY(moveDesktopEntries(m_desktop, storageFolderPath(location)).isEmpty());
        QVERIFY(!FileManager::defaultManager().attributesOfItemAtPath(location));
        QCOMPARE(namesIn(m_desktop), QSet<QString> { "stays.txt" });
    }

    void twoPassesAtOnceMoveEachEntryOnce()
    {
        for (int i = 0; i < 300; ++i)
            onDesktop(QStringLiteral("file%1.txt").arg(i), QByteArray::number(i));
        const QString storage = storageFolderPath(m_root->makeFolder(QStringLiteral("Stash")));
        QStringList first, second;
        std::thread a([&] { first = moveDesktopEntries(m_desktop, storage); });
        std::thread b([&] { second = moveDesktopEntries(m_desktop, storage); });
        a.join();
        b.join();
        const QSet<QString> one(first.begin(), first.end());
        const QSet<QString> two(second.begin(), second.end());
        QCOMPARE(first.size() + second.size(), 300);
        QVERIFY(!one.intersects(two));
        QCOMPARE(namesIn(storage).size(), 300);
        QVERIFY(namesIn(m_desktop).isEmpty());
        QCOMPARE(contentsOf(storage + "/file123.txt"), QByteArray("123"));
    }

    void movesAcrossARealSecondFileSystem()
    {
        testsupport::TmpfsMount volume(m_root->path() + QStringLiteral("/Volumes/Stash"), "4m");
        if (!volume.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs here (%1); the move's seam covers it")
                                 .arg(volume.error())));
        onDesktop(QStringLiteral("Project/src/main.c"), "int main;");
        onDesktop(QStringLiteral("Project/README"), "read me");
        onDesktop(QStringLiteral("small.txt"), "small");
        onDesktop(QStringLiteral("Huge/big.bin"), QByteArray(6 << 20, 'h')); // more than fits
        const QString storage = storageFolderPath(volume.folder());

        const QStringList moved = moveDesktopEntries(m_desktop, storage);

        QCOMPARE(QSet<QString>(moved.begin(), moved.end()),
            QSet<QString>({ storage + "/Project", storage + "/small.txt" }));
        QCOMPARE(contentsOf(storage + "/Project/src/main.c"), QByteArray("int main;"));
        QCOMPARE(contentsOf(storage + "/small.txt"), QByteArray("small"));
        // The one that did not fit stays whole, and nothing of it is left on the volume.
        QCOMPARE(namesIn(m_desktop), QSet<QString> { "Huge" });
        QCOMPARE(contentsOf(m_desktop + "/Huge/big.bin").size(), 6 << 20);
        QCOMPARE(namesIn(storage), QSet<QString>({ "Project", "small.txt" }));
    }

    void aVolumeMountedOnTheDesktopStaysWhole()
    {
        testsupport::TmpfsMount storageVolume(
            m_root->path() + QStringLiteral("/Volumes/Stash"), "4m");
        testsupport::TmpfsMount onDesktop(m_desktop + QStringLiteral("/USB stick"), "1m");
        testsupport::TmpfsMount inFolder(m_desktop + QStringLiteral("/Work/Camera"), "1m");
        if (!storageVolume.mounted() || !onDesktop.mounted() || !inFolder.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(storageVolume.error())));
        this->onDesktop(QStringLiteral("USB stick/holiday.jpg"), "on the stick");
        this->onDesktop(QStringLiteral("Work/Camera/IMG_0001.JPG"), "on the camera");
        this->onDesktop(QStringLiteral("Work/plan.txt"), "plan");
        this->onDesktop(QStringLiteral("notes.txt"), "notes");
        const QString storage = storageFolderPath(storageVolume.folder());
        platform::LogCapture log;

        const QStringList moved = moveDesktopEntries(m_desktop, storage);

        QCOMPARE(moved, QStringList { storage + "/notes.txt" });
        QCOMPARE(namesIn(m_desktop), QSet<QString>({ "USB stick", "Work" }));
        QCOMPARE(contentsOf(m_desktop + "/USB stick/holiday.jpg"), QByteArray("on the stick"));
        QCOMPARE(contentsOf(m_desktop + "/Work/Camera/IMG_0001.JPG"), QByteArray("on the camera"));
        QCOMPARE(contentsOf(m_desktop + "/Work/plan.txt"), QByteArray("plan"));
        QCOMPARE(namesIn(storage), QSet<QString> { "notes.txt" }); // no copy of either
        const QString lines = log.lines().join(QLatin1Char('\n'));
        QVERIFY2(lines.contains(m_desktop + "/USB stick is or holds a mounted volume")
                && lines.contains(m_desktop + "/Work is or holds a mounted volume"),
            qPrintable(lines));
    }

    void aFolderThatCannotBeRemovedWholeMovesWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("resistsAfterTheCopy"); // else resists from the start
        QTest::newRow("an immutable file inside") << false;
        QTest::newRow("the removal fails after all") << true;
    }

    void aFolderThatCannotBeRemovedWholeMovesWholeOrNotAtAll()
    {
        QFETCH(bool, resistsAfterTheCopy);
        onDesktop(QStringLiteral("Project/src/main.c"), "int main;");
        onDesktop(QStringLiteral("Project/README"), "read me");
        onDesktop(QStringLiteral("notes.txt"), "notes");
        const QString storage = storageFolderPath(m_root->makeFolder(QStringLiteral("Stash")));
        const QString held = m_desktop + QStringLiteral("/Project/src/main.c");
        std::unique_ptr<testsupport::RemovalFlag> flag;
        if (!resistsAfterTheCopy) {
            flag = std::make_unique<testsupport::RemovalFlag>(held);
            if (!flag->ok())
                QSKIP("setting an immutable flag needs root and a file system with such flags");
        }
        FileManager::MoveSeam seam;
        seam.forceCrossDevice = true;
        // Taken away once the copy is whole: as root a flag on the file's folder (a file whose
        // flags change is changed since its copy, and would stay for that), otherwise the
        // folder's write right.
        seam.afterCopy = [&](const QString &) {
            if (!resistsAfterTheCopy || flag)
                return;
            flag = std::make_unique<testsupport::RemovalFlag>(
                m_desktop + QStringLiteral("/Project/src"));
            if (!flag->ok())
                QFile::setPermissions(m_desktop + QStringLiteral("/Project/src"),
                    QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        };
        FileManager::setMoveSeamForTesting(&seam);
        platform::LogCapture log;
        const QStringList moved = moveDesktopEntries(m_desktop, storage);
        FileManager::setMoveSeamForTesting(nullptr);
        const bool flagged = flag && flag->ok();
        flag.reset();
        QFile::setPermissions(m_desktop + QStringLiteral("/Project/src"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        if (!resistsAfterTheCopy) {
            // Not copied at all: the folder stays whole on the Desktop.
            QCOMPARE(moved, QStringList { storage + "/notes.txt" });
            QCOMPARE(namesIn(storage), QSet<QString> { "notes.txt" });
            QCOMPARE(contentsOf(m_desktop + "/Project/README"), QByteArray("read me"));
            QCOMPARE(contentsOf(held), QByteArray("int main;"));
            QVERIFY(log.lines().join(QLatin1Char('\n')).contains("cannot be removed whole"));
            return;
        }
        if (!flagged && geteuid() == 0)
            QSKIP("root removes a file from a folder without write rights; no flag here");
        // Copied whole and listed, so that nothing lies unseen in the storage folder; what
        // resisted stays on the Desktop.
        QCOMPARE(QSet<QString>(moved.begin(), moved.end()),
            QSet<QString>({ storage + "/Project", storage + "/notes.txt" }));
        QCOMPARE(contentsOf(storage + "/Project/src/main.c"), QByteArray("int main;"));
        QCOMPARE(contentsOf(storage + "/Project/README"), QByteArray("read me"));
        QCOMPARE(contentsOf(held), QByteArray("int main;"));
        QVERIFY(log.lines().join(QLatin1Char('\n')).contains("could not be removed whole"));
    }

    void aCopyLeftByAKilledTidyGoesAtTheNextOne()
    {
        onDesktop(QStringLiteral("Project/src/main.c"), "int main;");
        const QString storage = storageFolderPath(m_root->makeFolder(QStringLiteral("Stash")));
        QVERIFY(FileManager::defaultManager().createDirectoryAtPath(storage, false));
        // Killed in the middle of its move across devices: a hidden copy is left behind.
        testsupport::runMoveHelper({ QStringLiteral("--cross-device"),
            QStringLiteral("--after-copy"), QStringLiteral("kill"),
            m_desktop + QStringLiteral("/Project"), storage + QStringLiteral("/Project") });
        QCOMPARE(namesIn(storage).size(), 1);
        QVERIFY(namesIn(storage).begin()->startsWith(QStringLiteral(".dovrel-move-")));

        const QStringList moved = moveDesktopEntries(m_desktop, storage);
        QCOMPARE(moved, QStringList { storage + "/Project" });
        QCOMPARE(namesIn(storage), QSet<QString> { "Project" });
        QCOMPARE(contentsOf(storage + "/Project/src/main.c"), QByteArray("int main;"));
    }

    void movesAcrossDevicesThroughTheSeamKeepAnItemThatCannotBeCopied()
    {
        onDesktop(QStringLiteral("Plain/one.txt"), "one");
        onDesktop(QStringLiteral("WithSocket/keep.txt"), "keep");
        QVERIFY(testsupport::makeSocket(m_desktop + QStringLiteral("/WithSocket/agent.sock")));
        const QString storage = storageFolderPath(m_root->makeFolder(QStringLiteral("Stash")));
        FileManager::MoveSeam seam;
        seam.forceCrossDevice = true;
        FileManager::setMoveSeamForTesting(&seam);
        const QStringList moved = moveDesktopEntries(m_desktop, storage);
        FileManager::setMoveSeamForTesting(nullptr);

        QCOMPARE(moved, QStringList { storage + "/Plain" });
        QCOMPARE(contentsOf(storage + "/Plain/one.txt"), QByteArray("one"));
        QCOMPARE(namesIn(m_desktop), QSet<QString> { "WithSocket" });
        QCOMPARE(namesIn(m_desktop + "/WithSocket"), QSet<QString>({ "keep.txt", "agent.sock" }));
        QCOMPARE(namesIn(storage), QSet<QString> { "Plain" });
    }

    void aQuitDuringAMoveAcrossDevicesLeavesNoCopyBehind()
    {
        onDesktop(QStringLiteral("Project/src/main.c"), "int main;");
        onDesktop(QStringLiteral("notes.txt"), "notes");
        const QString storage = storageFolderPath(m_root->makeFolder(QStringLiteral("Stash")));
        FileManager::MoveSeam seam;
        seam.forceCrossDevice = true;
        // The quit comes while the first entry's copy is whole but not yet in place.
        seam.afterCopy = [](const QString &) {
            FileManager::cancelMovesInProgress(std::chrono::milliseconds(0));
        };
        FileManager::setMoveSeamForTesting(&seam);
        const QStringList moved = moveDesktopEntries(m_desktop, storage);
        FileManager::setMoveSeamForTesting(nullptr);
        FileManager::resumeMovesForTesting();

        QVERIFY(moved.isEmpty()); // neither that entry nor a later one
        QCOMPARE(namesIn(m_desktop), QSet<QString>({ "Project", "notes.txt" }));
        QCOMPARE(contentsOf(m_desktop + "/Project/src/main.c"), QByteArray("int main;"));
        QVERIFY(namesIn(storage).isEmpty()); // no temporary copy either
        QVERIFY(FileManager::cancelMovesInProgress(std::chrono::milliseconds(0))); // none under way
        FileManager::resumeMovesForTesting();
    }
};

DOVREL_TEST_MAIN(TestTidyNow)
#include "TestTidyNow.moc"
