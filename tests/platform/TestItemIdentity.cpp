// The identity that tells an item from one that took its name, or its inode, since it was seen.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ItemIdentity.h"
#include "platform/PathCodec.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

namespace {

enum class Kind { File, Folder, Link, Fifo };

bool make(const QString &path, Kind kind)
{
    const QByteArray bytes = platform::encodePath(path);
    switch (kind) {
    case Kind::File: {
        const int fd = ::open(bytes.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        return fd >= 0 && ::close(fd) == 0;
    }
    case Kind::Folder:
        return ::mkdir(bytes.constData(), 0755) == 0;
    case Kind::Link:
        return ::symlink("nowhere", bytes.constData()) == 0;
    case Kind::Fifo:
        return testsupport::makeFifo(path);
    }
    return false;
}

bool unmake(const QString &path, Kind kind)
{
    const QByteArray bytes = platform::encodePath(path);
    return (kind == Kind::Folder ? ::rmdir(bytes.constData()) : ::unlink(bytes.constData())) == 0;
}

} // namespace

class TestItemIdentity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_folder = -1;

    std::optional<platform::ItemIdentity> identity(const QByteArray &name) const
    {
        return platform::itemIdentityAt(m_folder, name);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_folder = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(m_folder >= 0);
    }
    void cleanup()
    {
        ::close(m_folder);
        m_folder = -1;
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void itemKeepsItsIdentityAndOneInItsPlaceHasAnother_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("tmpfs");
        for (const bool tmpfs : { false, true }) {
            const char *where = tmpfs ? "tmpfs" : "disk";
            QTest::addRow("file on %s", where) << int(Kind::File) << tmpfs;
            QTest::addRow("folder on %s", where) << int(Kind::Folder) << tmpfs;
            QTest::addRow("link on %s", where) << int(Kind::Link) << tmpfs;
            QTest::addRow("FIFO on %s", where) << int(Kind::Fifo) << tmpfs;
        }
    }
    // The file systems here give a freed inode to the next item at once, within the tick of the
    // clock that stamps birth times: device, inode and birth time are then the same, and only the
    // handle's generation differs.
    void itemKeepsItsIdentityAndOneInItsPlaceHasAnother()
    {
        QFETCH(int, kind);
        QFETCH(bool, tmpfs);
        std::unique_ptr<testsupport::TmpfsMount> mount;
        int folder = m_folder;
        QString where = m_dir.path();
        if (tmpfs) {
            where = m_dir.path() + QStringLiteral("/tmpfs");
            QVERIFY(QDir().mkpath(where));
            mount = std::make_unique<testsupport::TmpfsMount>(where);
            if (!mount->mounted())
                QSKIP(qPrintable("no tmpfs here: " + mount->error()));
            folder = ::open(QFile::encodeName(where).constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(folder >= 0);
        }
        const QString path = where + QStringLiteral("/item");
        QVERIFY(make(path, Kind(kind)));
        const auto listed = platform::itemIdentityAt(folder, "item");
        QVERIFY(listed.has_value());
        QCOMPARE(platform::itemIdentityAt(folder, "item"), listed);

        // Renamed, it is still the same item.
        QCOMPARE(::renameat(folder, "item", folder, "moved"), 0);
        QCOMPARE(platform::itemIdentityAt(folder, "moved"), listed);
        QCOMPARE(::renameat(folder, "moved", folder, "item"), 0);

        // Removed and made again at once under the same name: another item, most often on the
        // same inode.
        int sameInode = 0;
        for (int i = 0; i < 20; ++i) {
            const auto before = platform::itemIdentityAt(folder, "item");
            QVERIFY(unmake(path, Kind(kind)));
            QVERIFY(make(path, Kind(kind)));
            const auto after = platform::itemIdentityAt(folder, "item");
            QVERIFY(before && after);
            sameInode += after->inode == before->inode;
            QVERIFY2(*after != *before, qPrintable(QString::number(i)));
        }
        qInfo("the inode was used again at once %d times of 20", sameInode);
        if (folder != m_folder)
            ::close(folder);
    }

    void folderItselfAndAnOpenItemAreDescribedAsTheirEntries()
    {
        QVERIFY(make(m_dir.path() + "/file", Kind::File));
        const int fd = ::openat(m_folder, "file", O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(platform::itemIdentityOf(fd), identity("file"));
        ::close(fd);
        QCOMPARE(identity("."), platform::itemIdentityOf(m_folder));
        QCOMPARE(identity(QByteArray()), platform::itemIdentityOf(m_folder));
    }

    void missingOrImpossibleNamesHaveNone()
    {
        QVERIFY(!identity("missing").has_value());
        QVERIFY(!identity(QByteArray("a\0b", 3)).has_value());
    }
};

QTEST_GUILESS_MAIN(TestItemIdentity)
#include "TestItemIdentity.moc"
