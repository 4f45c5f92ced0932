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
#include "platform/PathCodec.h"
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
    void cleanup() { m_root.reset(); }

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
        QString reason;
        const auto folder = VettedTrashFolder::open(path, &reason);
        QCOMPARE(folder != nullptr, why.isEmpty());
        QCOMPARE(reason, why);
        // A volume's per-user trash needs its ".Trashes" too.
        if (layout == "linked parent")
            QVERIFY(!VettedTrashFolder::openVolumeTrashForUse(path));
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
        const auto folder = VettedTrashFolder::open(m_root->trashPath());
        QVERIFY(folder);
        folder->secureRemoveEntry("linked.txt");
        folder->secureRemoveEntry("single.txt");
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
        const bool erased = eraseFolderFilesBelow(folder->descriptor(), "deep");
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
