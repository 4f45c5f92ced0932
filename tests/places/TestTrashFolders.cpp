// The vetted trash folders that Dovrel and Tarvok share: what passes the vetting, and that
// everything done inside a folder stays in the folder that was vetted.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "places/TrashFolders.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/StubTools.h"
#include "tests/support/SwapAttack.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

using testsupport::TempMacRoot;

namespace {

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

bool stands(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &st) == 0;
}

} // namespace

class TestTrashFolders : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;

private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup()
    {
        qunsetenv("SUDO_UID");
        m_root.reset();
    }

    void vettingRefusesWhatIsNoRealFolderOfTheUser_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("why"); // empty: it passes
        QTest::newRow("a real folder") << "real" << QString();
        QTest::newRow("the folder is a link") << "link"
                                              << "a symbolic link on the way";
        QTest::newRow("a folder above it is a link") << "linked parent"
                                                     << "a symbolic link on the way";
        QTest::newRow("a file") << "file"
                                << "not a folder";
        QTest::newRow("nothing there") << "missing"
                                       << "missing";
        QTest::newRow("a .. on the way") << "dotdot"
                                         << "a \".\" or \"..\" on the way";
        QTest::newRow("outside the system root") << "outside"
                                                 << "not below the system root";
        QTest::newRow("owned by another user") << "other owner"
                                               << "owned by another user";
        // Acting for the user "nobody": root's ownership is accepted for volume trash folders
        // alone, never for the home Trash (a root-owned folder renamed to ".Trash").
        QTest::newRow("a home Trash of root's") << "root's home Trash"
                                                << "owned by another user";
        QTest::newRow("a volume trash of root's") << "root's volume trash" << QString();
        QTest::newRow("a .Trashes of another user") << "foreign .Trashes"
                                                    << "its .Trashes is owned by another user";
    }
    void vettingRefusesWhatIsNoRealFolderOfTheUser()
    {
        QFETCH(QString, layout);
        QFETCH(QString, why);
        const QString elsewhere = m_root->makeFolder("Elsewhere/.Trash");
        QString path = m_root->path() + "/Volumes/V/.Trashes/501";
        if (layout == "real") {
            QDir().mkpath(path);
        } else if (layout == "link") {
            QDir().mkpath(m_root->path() + "/Volumes/V/.Trashes");
            QVERIFY(QFile::link(elsewhere, path));
        } else if (layout == "linked parent") {
            QDir().mkpath(elsewhere + "/501");
            QDir().mkpath(m_root->path() + "/Volumes/V");
            QVERIFY(QFile::link(elsewhere, m_root->path() + "/Volumes/V/.Trashes"));
        } else if (layout == "file") {
            m_root->writeFile("Volumes/V/.Trashes/501", "x");
        } else if (layout == "dotdot") {
            path = m_root->path() + "/Volumes/../Elsewhere/.Trash";
        } else if (layout == "outside") {
            path = QDir::tempPath();
        } else if (layout == "other owner") {
            if (geteuid() != 0)
                QSKIP("handing a folder to another user needs root");
            QDir().mkpath(path);
            QCOMPARE(::chown(platform::encodePath(path).constData(), 65534, 65534), 0);
        }
        uid_t owner = trashOwnerUid();
        if (layout.startsWith("root's") || layout == "foreign .Trashes") {
            gid_t gid = 0;
            if (geteuid() != 0 || !testsupport::unprivilegedUser(&owner, &gid))
                QSKIP("a folder of root's beside a user's needs root");
            if (layout == "root's home Trash")
                path = m_root->trashPath();
            QDir().mkpath(path);
            if (layout == "foreign .Trashes") {
                // Neither the trash owner's nor root's, though the folder in it is root's.
                QCOMPARE(::chown(platform::encodePath(path + "/..").constData(), owner, gid), 0);
                owner = trashOwnerUid();
            }
        }
        QString reason;
        const auto folder = VettedTrashFolder::open(path, owner, &reason);
        QCOMPARE(folder != nullptr, why.isEmpty());
        QCOMPARE(reason, why);
        // A volume's per-user trash needs its ".Trashes" too.
        if (layout == "linked parent")
            QVERIFY(!VettedTrashFolder::openVolumeTrashForUse(path));
    }

    void refusedFoldersAreLoggedByName()
    {
        // Acting for "nobody", as under sudo: the home Trash is root's, and the ".Trashes" above a
        // volume trash is a link.
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("acting for another user needs root");
        qputenv("SUDO_UID", QByteArray::number(uid));
        const QString home = m_root->makeFolder("Users/nobody/.Trash");
        const QString volume = m_root->addVolume("V");
        m_root->makeFolder("Elsewhere/501");
        QVERIFY(QFile::link(m_root->path() + "/Elsewhere", volume + "/.Trashes"));
        platform::LogCapture log;
        const QString homeTrash = homeTrashPath();
        const bool homeRefused = !VettedTrashFolder::openForUse(homeTrash);
        const bool volumeRefused
            = !VettedTrashFolder::openVolumeTrashForUse(volumeTrashFolders(volume).first());
        qunsetenv("SUDO_UID");
        QCOMPARE(homeTrash, home);
        QVERIFY(homeRefused && volumeRefused);
        QCOMPARE(log.lines(),
            (QStringList { "Skipped the trash folder " + home + ": owned by another user",
                "Skipped the trash folder " + volume + "/.Trashes: a symbolic link on the way" }));
    }

    void anUnprivilegedUserPassesAnUnreadableTrashes()
    {
        // The Mac's ".Trashes" is root's with mode 1333: a user may search it and make a folder
        // in it, never list it. The user's own folder in it is listed and emptied all the same.
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("the user is a child dropped from root to an unprivileged user");
        QCOMPARE(::chmod(platform::encodePath(m_root->path()).constData(), 0755), 0);
        const QString volume = m_root->addVolume("V");
        const QString trash = volumeTrashFolders(volume).first();
        const QString relative = QStringLiteral("Volumes/V/.Trashes/501/");
        const QStringList items { m_root->writeFile(relative + "a.txt", "a"),
            m_root->writeFile(relative + "folder/b.txt", "b") };
        for (const QString &item :
            { trash, trash + "/a.txt", trash + "/folder", trash + "/folder/b.txt" })
            QCOMPARE(::chown(platform::encodePath(item).constData(), uid, gid), 0);
        QCOMPARE(::chmod(platform::encodePath(volume + "/.Trashes").constData(), 01333), 0);

        const testsupport::CappedRun run = testsupport::runAsUser(uid, gid, [&] {
            // The user acts for themself here: the trash owner is the user the child became.
            if (trashOwnerUid() != uid
                || ::access(platform::encodePath(volume + "/.Trashes").constData(), R_OK) == 0)
                return false;
            const auto folder = VettedTrashFolder::openVolumeTrashForUse(trash);
            if (!folder || sorted(folder->entryNames()) != QStringList { "a.txt", "folder" })
                return false;
            for (const QString &name : folder->entryNames())
                folder->removeEntry(name);
            return folder->entryNames().isEmpty();
        });
        QVERIFY2(run.ok, qPrintable(run.how));
        for (const QString &item : items)
            QVERIFY(!stands(item));
    }

    void everythingStaysInTheFolderThatWasVetted()
    {
        const QString trash = m_root->trashPath();
        m_root->writeFile(QStringLiteral("Users/%1/.Trash/a.txt").arg(platform::loginName()), "a");
        m_root->writeFile(QStringLiteral("Users/%1/.Trash/folder/b.txt").arg(platform::loginName()),
            QByteArray(5000, 'b'));
        const auto folder = VettedTrashFolder::open(trash);
        QVERIFY(folder);

        // The Trash swapped for a link to a folder of the same names after the vetting.
        testsupport::VictimTree victim(m_root->path());
        m_root->writeFile("Victim/a.txt", "victim's a");
        m_root->writeFile("Victim/folder/b.txt", "victim's b");
        victim.takeDigest();
        const QString moved = trash + ".vetted";
        QVERIFY(QFile::rename(trash, moved));
        QVERIFY(QFile::link(victim.path(), trash));

        QCOMPARE(sorted(folder->entryNames()), (QStringList { "a.txt", "folder" }));
        QVERIFY(folder->entryStands("a.txt") && !folder->entryStands("precious.txt"));
        QVERIFY(folder->measureEntry("folder") >= 5000);
        QCOMPARE(folder->measureEntry("a.txt"), quint64(1));
        QVERIFY(!folder->subfolder("missing") && folder->subfolder("folder"));
        QCOMPARE(folder->subfolder("folder")->entryNames(), QStringList { "b.txt" });
        folder->clearImmutableFlags(".");
        folder->removeEntry("a.txt");
        folder->removeEntry("folder");
        QVERIFY(folder->entryNames().isEmpty());
        QVERIFY(QDir(moved).isEmpty());
        QVERIFY(victim.untouched());
    }

    void flagClearingFreesEverythingBelowAndNothingElse()
    {
        const QString trash = m_root->trashPath();
        const QString relative = QStringLiteral("Users/%1/.Trash/").arg(platform::loginName());
        const QString deep = m_root->writeFile(relative + "folder/deeper/deep.txt", "d");
        const QString top = m_root->writeFile(relative + "top.txt", "t");
        testsupport::VictimTree victim(m_root->path());
        if (!victim.flagged() || !testsupport::setImmutable(deep, true))
            QSKIP("the file system here keeps no immutable attribute (needs root)");
        QVERIFY(QFile::link(victim.path(), trash + "/link to victim"));
        QVERIFY(QFile::link(victim.path() + "/locked.txt", trash + "/link to locked"));
        // A mount inside the Trash: what lies on it is another file system's.
        testsupport::TmpfsMount mount(trash + "/folder/mounted");
        QVERIFY2(mount.mounted(), qPrintable(mount.error()));
        const QString onMount = trash + "/folder/mounted/held.txt";
        QFile file(onMount);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const bool mountFlagged = testsupport::setImmutable(onMount, true);
        testsupport::setImmutable(top, true);
        testsupport::setImmutable(trash + "/folder", true);

        const auto folder = VettedTrashFolder::open(trash);
        QVERIFY(folder);
        testsupport::StubTools tools; // no chflags: the walk of our own runs
        tools.restrictPathTo({ "rm" });
        folder->clearImmutableFlags(".");
        const bool freed = !testsupport::isImmutable(deep) && !testsupport::isImmutable(top)
            && !testsupport::isImmutable(trash + "/folder");
        const bool mountKept = !mountFlagged || testsupport::isImmutable(onMount);
        testsupport::setImmutable(onMount, false);
        QVERIFY(freed);
        QVERIFY(victim.untouched());
        QVERIFY(mountKept);
        QVERIFY(tools.calls().isEmpty());
    }

    void removalLeavesWhatLiesOnAMountPoint()
    {
        if (geteuid() != 0)
            QSKIP("mounting needs root");
        const QString trash = m_root->trashPath();
        const QString relative = QStringLiteral("Users/%1/.Trash/").arg(platform::loginName());
        m_root->writeFile(relative + "entry/plain.txt", "p");
        testsupport::TmpfsMount mount(trash + "/entry/mnt");
        if (!mount.mounted())
            QSKIP(qPrintable(mount.error()));
        const QString held = trash + "/entry/mnt/held.txt";
        QFile(held).open(QIODevice::WriteOnly);
        // A folder of the same device bound right onto an entry.
        const QString outside = m_root->makeFolder("Outside");
        const QString kept = m_root->writeFile("Outside/kept.txt", "kept");
        testsupport::BindMount bound(outside, trash + "/bound");
        QVERIFY2(bound.mounted(), qPrintable(bound.error()));

        const auto folder = VettedTrashFolder::open(trash);
        QVERIFY(folder);
        QVERIFY(!folder->subfolder("bound"));
        folder->eraseFolderEntryFiles("bound");
        folder->removeEntry("entry");
        folder->removeEntry("bound");
        QVERIFY(stands(held));
        QVERIFY(!stands(trash + "/entry/plain.txt"));
        QVERIFY(folder->entryExists("entry")); // what is left is a survivor
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), QByteArray("kept"));
    }

    void secureEraseIsOurOwnAndLeavesAFileWithOtherLinksWhole()
    {
        // No tool is handed a name in the trash: a tool would open it again later, when it may
        // lead elsewhere.
        testsupport::StubTools tools;
        tools.add("srm", testsupport::StubTools::Then::Succeed);
        tools.add("shred", testsupport::StubTools::Then::Succeed);
        const QString relative = QStringLiteral("Users/%1/.Trash/").arg(platform::loginName());
        const QString elsewhere = m_root->writeFile("Documents/shared.txt", "shared bytes");
        const QString linked = m_root->trashPath() + "/linked.txt";
        QCOMPARE(::link(platform::encodePath(elsewhere).constData(),
                     platform::encodePath(linked).constData()),
            0);
        const QString single = m_root->writeFile(relative + "single.txt", "alone");
        m_root->writeFile(relative + "folder/visible.txt", "v");
        const QString linkedInFolder = m_root->trashPath() + "/folder/linked.txt";
        QCOMPARE(::link(platform::encodePath(elsewhere).constData(),
                     platform::encodePath(linkedInFolder).constData()),
            0);
        const auto folder = VettedTrashFolder::open(m_root->trashPath());
        QVERIFY(folder);
        platform::LogCapture log;
        folder->secureRemoveEntry("linked.txt");
        folder->secureRemoveEntry("single.txt");
        folder->eraseFolderEntryFiles("folder");
        // What stays unerased is said, by its path.
        QCOMPARE(
            log.lines(), QStringList({ "Not erased: " + linked, "Not erased: " + linkedInFolder }));
        QVERIFY(!stands(m_root->trashPath() + "/folder/visible.txt"));
        QVERIFY(stands(linked));
        QVERIFY(!stands(single));
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("shared bytes"));
        QVERIFY(tools.calls().isEmpty());
    }

    void deepEntryIsErasedMeasuredAndRemovedUnderALowDescriptorLimit()
    {
        const QString trash = m_root->trashPath();
        const int levels = 20000;
        {
            int fd = ::open(platform::encodePath(trash).constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(fd >= 0);
            QCOMPARE(mkdirat(fd, "deep", 0755), 0);
            int next = openat(fd, "deep", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            for (int i = 1; fd >= 0 && i < levels; ++i) {
                next = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
                ::close(fd);
                fd = next;
            }
            QVERIFY(fd >= 0);
            const int file = openat(fd, "secret.txt", O_WRONLY | O_CREAT, 0644);
            QCOMPARE(::write(file, "secret", 6), ssize_t(6));
            ::close(file);
            ::close(fd);
        }
        const auto folder = VettedTrashFolder::open(trash);
        QVERIFY(folder);
        rlimit previous {};
        getrlimit(RLIMIT_NOFILE, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = 256;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const bool erased = eraseFolderFilesBelow(folder->descriptor(), "deep", trash + "/deep");
        const quint64 size = folder->measureEntry("deep");
        const bool removed = folder->removeEntry("deep");
        setrlimit(RLIMIT_NOFILE, &previous);
        QVERIFY(erased);
        QVERIFY(size >= quint64(levels) * 1024); // a block of 1 KB at least for every folder
        QVERIFY(removed);
        QVERIFY(!folder->entryStands("deep"));
    }
};

DOVREL_TEST_MAIN(TestTrashFolders)
#include "TestTrashFolders.moc"
