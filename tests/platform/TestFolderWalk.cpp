// The walk through open folders that every removal, erase and flag clearing of the program rests
// on: what it visits and enters, that it stays bounded at any depth, that it stops at every mount
// point, and that a folder moved away under it ends the way back up.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderWalk.h"
#include "platform/ItemIdentity.h"
#include "platform/PathCodec.h"
#include "tests/support/FolderChain.h"
#include "tests/support/HeldDescriptor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

using platform::WalkItem;
using testsupport::DescriptorLimit;
using testsupport::HeldDescriptor;
using testsupport::makeFolderChain;

namespace {

bool stands(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &st) == 0;
}

struct Visit
{
    QByteArray name;
    int depth;
    bool mountPoint;
};

} // namespace

class TestFolderWalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &relative) const { return m_dir->path() + '/' + relative; }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void walkVisitsEveryItemOnceAndEntersOnlyRealFolders()
    {
        QDir().mkpath(path("top/sub/inner"));
        QDir().mkpath(path("elsewhere/kept"));
        QFile::link(path("elsewhere"), path("top/folder-link"));
        QFile::link(path("nothing"), path("top/dangling"));
        QFile::link(path("top/loop"), path("top/loop"));
        QVERIFY(testsupport::makeFifo(path("top/fifo")));
        QVERIFY(testsupport::makeSocket(path("top/sub/socket")));
        const QString odd = platform::decodePath("top/sub/caf\xe9\nname");
        const int fd
            = ::open(platform::encodePath(path(odd)).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);

        const HeldDescriptor base(HeldDescriptor::openFolder(m_dir->path()));
        QList<Visit> visits;
        QList<QByteArray> left;
        const bool complete = platform::walkFolderTree(
            base.fd(), "top",
            [&](const WalkItem &item) {
                visits.append({ item.name, item.depth, item.mountPoint });
                return true;
            },
            [&](const WalkItem &item, bool entered) {
                if (entered)
                    left.append(item.name);
            });
        QVERIFY(complete);
        QStringList seen;
        for (const Visit &visit : visits) {
            QVERIFY(!visit.mountPoint);
            seen.append(QString::number(visit.depth) + ':' + platform::decodePath(visit.name));
        }
        seen.sort();
        QCOMPARE(seen,
            QStringList({ "0:top", "1:dangling", "1:fifo", "1:folder-link", "1:loop", "1:sub",
                "2:" + platform::decodePath("caf\xe9\nname"), "2:inner", "2:socket" }));
        // Folders are left after their entries, the walk's own top last; links are never entered.
        QCOMPARE(left, QList<QByteArray>({ "inner", "sub", "top" }));
    }

    void deepTreeIsWalkedAndRemovedUnderALowDescriptorLimit()
    {
        const int levels = 20000;
        QVERIFY(makeFolderChain(path("deep"), levels));
        const HeldDescriptor base(HeldDescriptor::openFolder(m_dir->path()));
        const DescriptorLimit limit(256);
        QVERIFY(limit.set());

        int folders = 0;
        int deepest = 0;
        int leftFolders = 0;
        QVERIFY(platform::walkFolderTree(
            base.fd(), "deep",
            [&](const WalkItem &item) {
                folders += S_ISDIR(item.status.st_mode) ? 1 : 0;
                deepest = qMax(deepest, item.depth);
                return true;
            },
            [&](const WalkItem &, bool entered) { leftFolders += entered ? 1 : 0; }));
        QCOMPARE(folders, levels);
        QCOMPARE(leftFolders, levels);
        QCOMPARE(deepest, levels); // the file below the last folder

        QVERIFY(platform::removeTreeAt(base.fd(), "deep"));
        QVERIFY(!stands(path("deep")));
    }

    void removalStopsAtEveryMountPoint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a bind mount of the same file system") << "bind";
        QTest::newRow("another file system") << "tmpfs";
        QTest::newRow("a file bound over a file") << "file";
    }
    void removalStopsAtEveryMountPoint()
    {
        QFETCH(QString, kind);
        if (geteuid() != 0)
            QSKIP("mounting needs root");
        const QString source = path("outside");
        QDir().mkpath(source);
        for (const char *name : { "a.txt", "b.txt" }) {
            QFile file(source + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        QDir().mkpath(path("entry/x/y/z"));
        QFile loose(path("entry/x/loose.txt"));
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.close();

        std::unique_ptr<testsupport::BindMount> bind;
        std::unique_ptr<testsupport::TmpfsMount> tmpfs;
        QString mountPoint = path("entry/x/y/z/mnt");
        if (kind == "bind") {
            bind = std::make_unique<testsupport::BindMount>(source, mountPoint);
            QVERIFY2(bind->mounted(), qPrintable(bind->error()));
        } else if (kind == "tmpfs") {
            tmpfs = std::make_unique<testsupport::TmpfsMount>(mountPoint);
            QVERIFY2(tmpfs->mounted(), qPrintable(tmpfs->error()));
            QFile file(mountPoint + "/a.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            mountPoint = path("entry/x/y/z/bound.txt");
            QFile target(mountPoint);
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.close();
            bind = std::make_unique<testsupport::BindMount>(source + "/a.txt", mountPoint);
            QVERIFY2(bind->mounted(), qPrintable(bind->error()));
        }

        const HeldDescriptor base(HeldDescriptor::openFolder(m_dir->path()));
        QVERIFY(!platform::removeTreeAt(base.fd(), "entry"));
        // What lies on the mount stays, and so do the folders on the way to it; the rest goes.
        QVERIFY(stands(mountPoint));
        QVERIFY(!stands(path("entry/x/loose.txt")));
        if (kind == "tmpfs")
            QVERIFY(stands(mountPoint + "/a.txt"));
        QVERIFY(stands(source + "/a.txt"));
        QVERIFY(stands(source + "/b.txt"));
        QFile kept(source + "/a.txt");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }

    void removalLeavesAnItemThatTookTheName()
    {
        QDir().mkpath(path("entry/inner"));
        const HeldDescriptor base(HeldDescriptor::openFolder(m_dir->path()));
        const auto listed = platform::itemIdentityAt(base.fd(), "entry");
        QVERIFY(listed);
        // Another item under the same name, possibly given the same inode at once.
        QVERIFY(QDir(path("entry")).removeRecursively());
        QDir().mkpath(path("entry/other"));
        QVERIFY(!platform::removeTreeAt(base.fd(), "entry", listed));
        QVERIFY(stands(path("entry/other")));
        // The item that stands there now goes when it is the one asked for.
        QVERIFY(platform::removeTreeAt(
            base.fd(), "entry", platform::itemIdentityAt(base.fd(), "entry")));
        QVERIFY(!stands(path("entry")));
        // Nothing at the name: nothing stands afterwards.
        QVERIFY(platform::removeTreeAt(base.fd(), "entry", listed));
    }

    void walkEndsWhenAFolderAboveWasMovedAway()
    {
        // Deeper than the folders a walk keeps open, so that the way back opens ".." again.
        const int levels = platform::FolderStack::keptOpen + 6;
        QVERIFY(makeFolderChain(path("chain"), levels));
        QDir().mkpath(path("away"));
        const HeldDescriptor base(HeldDescriptor::openFolder(m_dir->path()));
        QList<int> leftDepths;
        bool moved = false;
        const bool complete = platform::walkFolderTree(
            base.fd(), "chain",
            [&](const WalkItem &item) {
                if (item.depth == levels && !moved) {
                    // chain/d (depth 1) goes elsewhere while the walk is at the bottom.
                    moved = ::rename(platform::encodePath(path("chain/d")).constData(),
                                platform::encodePath(path("away/d")).constData())
                        == 0;
                }
                return true;
            },
            [&](const WalkItem &item, bool entered) {
                if (entered)
                    leftDepths.append(item.depth);
            });
        QVERIFY(moved);
        QVERIFY(!complete);
        // The folders of the moved part were still the ones entered; "chain" itself, whose
        // entry went away from under the walk, is never reached again.
        QVERIFY(!leftDepths.contains(0));
        QVERIFY(!leftDepths.isEmpty());
    }
};

DOVREL_TEST_MAIN(TestFolderWalk)
#include "TestFolderWalk.moc"
