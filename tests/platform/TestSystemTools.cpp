// The work done without the Mac's tools: the secure erase of one entry through descriptors and the
// flag clearing, against what another user can put in a folder while they run.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/FolderWalk.h"
#include "platform/PathCodec.h"
#include "platform/SystemTools.h"
#include "tests/support/SwapAttack.h"
#include "tests/support/HeldDescriptor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

using platform::EraseOutcome;
using testsupport::HeldDescriptor;

namespace {

bool stands(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &st) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readAll(int fd, qint64 size)
{
    QByteArray bytes(size, '\x55');
    const ssize_t count = pread(fd, bytes.data(), size_t(size), 0);
    return count == size ? bytes : QByteArray();
}

// What the erase seam puts at the name after the first pass: set by each test.
QByteArray s_swapTarget;
enum class Swap { Nothing, Link, Fifo };
Swap s_swap = Swap::Nothing;

void swapAfterFirstPass(int folder, const char *name)
{
    const char *temporary = ".swap-in";
    if (s_swap == Swap::Link)
        symlinkat(s_swapTarget.constData(), folder, temporary);
    else if (s_swap == Swap::Fifo)
        mkfifoat(folder, temporary, 0666);
    else
        return;
    renameat(folder, temporary, folder, name);
}

} // namespace

class TestSystemTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &relative) const { return m_dir->path() + '/' + relative; }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        s_swap = Swap::Nothing;
        platform::setSecureEraseSeamForTesting(nullptr);
    }
    void cleanup()
    {
        platform::setSecureEraseSeamForTesting(nullptr);
        m_dir.reset();
    }

    void eraseOverwritesTheFileThenUnlinksIt()
    {
        const QByteArray secret = QByteArray("secret ").repeated(20000);
        QVERIFY(writeFile(path("file.txt"), secret));
        // A descriptor held from before still reads the file's own blocks after the erase.
        const HeldDescriptor held(
            ::open(QFile::encodeName(path("file.txt")).constData(), O_RDONLY));
        const HeldDescriptor folder(HeldDescriptor::openFolder(m_dir->path()));
        QCOMPARE(platform::secureEraseEntry(folder.fd(), "file.txt"), EraseOutcome::Erased);
        QVERIFY(!stands(path("file.txt")));
        QCOMPARE(readAll(held.fd(), secret.size()), QByteArray(secret.size(), '\0'));
    }

    void eraseKeepsTheHolesOfASparseFile()
    {
        const qint64 size = qint64(64) << 30; // 64 GiB, of which only a few pages hold data
        const int fd = ::open(
            QFile::encodeName(path("image.raw")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const QByteArray page(4096, 'x');
        for (const qint64 offset : { qint64(0), qint64(1) << 30, size - 4096 })
            QCOMPARE(pwrite(fd, page.constData(), size_t(page.size()), offset), ssize_t(4096));
        ::close(fd);
        const HeldDescriptor held(
            ::open(QFile::encodeName(path("image.raw")).constData(), O_RDONLY));
        struct stat before
        {
        };
        QCOMPARE(fstat(held.fd(), &before), 0);
        if (before.st_blocks * 512 > (qint64(64) << 20))
            QSKIP("this file system keeps no holes");

        const HeldDescriptor folder(HeldDescriptor::openFolder(m_dir->path()));
        QCOMPARE(platform::secureEraseEntry(folder.fd(), "image.raw"), EraseOutcome::Erased);
        struct stat after
        {
        };
        QCOMPARE(fstat(held.fd(), &after), 0);
        // The data written over, no hole filled in: the disk use stays within a few megabytes.
        QVERIFY2(after.st_blocks * 512 <= before.st_blocks * 512 + (qint64(4) << 20),
            qPrintable(QString::number(after.st_blocks * 512)));
        QByteArray first(4096, '\x55');
        QCOMPARE(pread(held.fd(), first.data(), 4096, qint64(1) << 30), ssize_t(4096));
        QCOMPARE(first, QByteArray(4096, '\0'));
    }

    void eraseOfOtherKindsTouchesNoOtherName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("standsAfter");
        QTest::newRow("a file with another link") << "hard link" << int(EraseOutcome::Kept) << true;
        QTest::newRow("a link to a file") << "link" << int(EraseOutcome::Unlinked) << false;
        QTest::newRow("a FIFO") << "fifo" << int(EraseOutcome::Unlinked) << false;
        QTest::newRow("a socket") << "socket" << int(EraseOutcome::Unlinked) << false;
        QTest::newRow("a folder") << "folder" << int(EraseOutcome::Kept) << true;
        QTest::newRow("a file bound over the name") << "bound" << int(EraseOutcome::Kept) << true;
        QTest::newRow("nothing") << "nothing" << int(EraseOutcome::Gone) << false;
    }
    void eraseOfOtherKindsTouchesNoOtherName()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QFETCH(bool, standsAfter);
        const QByteArray victimBytes = "the thesis";
        const QString victim = path("Documents/thesis.txt");
        QDir().mkpath(path("Documents"));
        QVERIFY(writeFile(victim, victimBytes));
        QDir().mkpath(path("trash"));
        const QString entry = path("trash/entry");
        std::unique_ptr<testsupport::BindMount> bind;
        if (kind == "hard link") {
            QCOMPARE(
                ::link(QFile::encodeName(victim).constData(), QFile::encodeName(entry).constData()),
                0);
        } else if (kind == "link") {
            QVERIFY(QFile::link(victim, entry));
        } else if (kind == "fifo") {
            QVERIFY(testsupport::makeFifo(entry));
        } else if (kind == "socket") {
            QVERIFY(testsupport::makeSocket(entry));
        } else if (kind == "folder") {
            QDir().mkpath(entry);
        } else if (kind == "bound") {
            if (geteuid() != 0)
                QSKIP("mounting needs root");
            QVERIFY(writeFile(entry, "placeholder"));
            bind = std::make_unique<testsupport::BindMount>(victim, entry);
            QVERIFY2(bind->mounted(), qPrintable(bind->error()));
        }
        const HeldDescriptor folder(HeldDescriptor::openFolder(path("trash")));
        QCOMPARE(int(platform::secureEraseEntry(folder.fd(), "entry")), outcome);
        QCOMPARE(stands(entry), standsAfter);
        QCOMPARE(contents(victim), victimBytes);
    }

    void eraseOfANameSwappedWhileItRunsTouchesNothingElse_data()
    {
        QTest::addColumn<int>("swap");
        QTest::newRow("a link to another file") << int(Swap::Link);
        QTest::newRow("a FIFO") << int(Swap::Fifo);
    }
    void eraseOfANameSwappedWhileItRunsTouchesNothingElse()
    {
        QFETCH(int, swap);
        const QByteArray victimBytes = "the thesis";
        const QString victim = path("Documents/thesis.txt");
        QDir().mkpath(path("Documents"));
        QVERIFY(writeFile(victim, victimBytes));
        QDir().mkpath(path("trash"));
        QVERIFY(writeFile(path("trash/entry"), QByteArray(100000, 's')));
        s_swap = Swap(swap);
        s_swapTarget = QFile::encodeName(victim);
        platform::setSecureEraseSeamForTesting(&swapAfterFirstPass);

        const HeldDescriptor folder(HeldDescriptor::openFolder(path("trash")));
        // The overwritten file was taken away from its name: what stands there now stays, and
        // nothing is opened again by that name (a FIFO would hold the erase for good).
        QCOMPARE(platform::secureEraseEntry(folder.fd(), "entry"), EraseOutcome::Kept);
        QVERIFY(stands(path("trash/entry")));
        QCOMPARE(contents(victim), victimBytes);
        struct stat st
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(victim).constData(), &st), 0);
        QCOMPARE(qint64(st.st_size), qint64(victimBytes.size()));
    }

    void eraseOfTrashedFilesSwappedForLinksByAnotherUserLeavesTheirTargetsWhole()
    {
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("needs root and an unprivileged user");
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        testsupport::VictimTree victim(m_dir->path());
        // A trashed folder that the other user can write, holding pairs they keep swapping.
        const QString trashed = path("trash/Shared");
        QDir().mkpath(trashed);
        QVERIFY(::chown(QFile::encodeName(trashed).constData(), uid, gid) == 0);
        QList<testsupport::SwapAttack::Pair> pairs;
        for (int i = 0; i < 4; ++i)
            pairs.append({ trashed + QStringLiteral("/f%1").arg(i),
                trashed + QStringLiteral("/l%1").arg(i) });
        // Each pair is a real folder holding a file and a link to the victim, swapped again and
        // again while the folder erase walks in.
        testsupport::SwapAttack attack(pairs, victim.path(), uid, gid);
        QVERIFY(attack.started());
        const HeldDescriptor folder(HeldDescriptor::openFolder(path("trash")));
        const int runs = attack.repeatWhileSwapping([&] {
            platform::walkFolderTree(folder.fd(), "Shared", [](const platform::WalkItem &item) {
                if (!S_ISDIR(item.status.st_mode))
                    platform::secureEraseEntry(item.folder, item.name, &item.status);
                return true;
            });
            return true;
        });
        QVERIFY(runs > 0);
        QVERIFY(victim.untouched());
    }

    void flagClearingLeavesAFileWithOtherLinksLocked()
    {
        if (geteuid() != 0)
            QSKIP("the immutable attribute needs root");
        QDir().mkpath(path("outside"));
        QVERIFY(writeFile(path("outside/locked.txt"), "locked on purpose"));
        QDir().mkpath(path("trash/entry/sub"));
        QCOMPARE(::link(QFile::encodeName(path("outside/locked.txt")).constData(),
                     QFile::encodeName(path("trash/entry/sub/link.txt")).constData()),
            0);
        QVERIFY(writeFile(path("trash/entry/own.txt"), "mine"));
        if (!testsupport::setImmutable(path("outside/locked.txt"), true))
            QSKIP("this file system keeps no immutable attribute");
        QVERIFY(testsupport::setImmutable(path("trash/entry/own.txt"), true));
        QVERIFY(testsupport::setImmutable(path("trash/entry/sub"), true));

        const HeldDescriptor folder(HeldDescriptor::openFolder(path("trash")));
        platform::clearImmutableFlagsBelow(folder.fd(), "entry");
        QVERIFY(!testsupport::isImmutable(path("trash/entry/own.txt")));
        QVERIFY(!testsupport::isImmutable(path("trash/entry/sub")));
        QVERIFY(testsupport::isImmutable(path("outside/locked.txt")));
        testsupport::setImmutable(path("outside/locked.txt"), false);
    }
};

DOVREL_TEST_MAIN(TestSystemTools)
#include "TestSystemTools.moc"
