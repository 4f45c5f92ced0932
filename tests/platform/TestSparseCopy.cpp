// The copy of one open file that keeps its holes.
#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SparseCopy.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A piece of data at an offset of the source; the rest of it is a hole.
struct Extent
{
    qint64 offset;
    qint64 length;
};
using Extents = QList<Extent>;

constexpr qint64 MiB = qint64(1) << 20;

class Fd
{
public:
    Fd(const QString &path, int flags)
        : m_fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600))
    { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    operator int() const { return m_fd; }

private:
    int m_fd;
};

bool writeAt(int fd, const QByteArray &bytes, qint64 offset)
{
    return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(offset))
        == ssize_t(bytes.size());
}

// Whether both files hold the same bytes, read a piece at a time.
bool sameBytes(int a, int b, qint64 size)
{
    std::vector<char> left(size_t(4 * MiB));
    std::vector<char> right(left.size());
    for (qint64 offset = 0; offset < size; offset += qint64(left.size())) {
        const size_t wanted = size_t(std::min<qint64>(qint64(left.size()), size - offset));
        if (::pread(a, left.data(), wanted, off_t(offset)) != ssize_t(wanted)
            || ::pread(b, right.data(), wanted, off_t(offset)) != ssize_t(wanted)
            || std::memcmp(left.data(), right.data(), wanted) != 0)
            return false;
    }
    return true;
}

qint64 sizeOf(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? qint64(status.st_size) : -1;
}

} // namespace

Q_DECLARE_METATYPE(Extents)

class TestSparseCopy : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void copyHoldsTheSameBytesAndKeepsTheHoles_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Extents>("extents");
        QTest::newRow("a sparse file of 1 GiB holding a few kilobytes") << 1024
                * MiB << Extents { { 0, 4096 }, { 512 * MiB + 100, 8000 }, { 1024 * MiB - 3, 3 } };
        QTest::newRow("a hole at the end") << 64 * MiB << Extents { { 0, 5000 } };
        QTest::newRow("a hole at the start") << 16 * MiB << Extents { { 16 * MiB - 100, 100 } };
        QTest::newRow("a file without holes") << 3 * MiB + 17 << Extents { { 0, 3 * MiB + 17 } };
        QTest::newRow("only a hole") << 8 * MiB << Extents {};
        QTest::newRow("an empty file") << qint64(0) << Extents {};
    }

    void copyHoldsTheSameBytesAndKeepsTheHoles()
    {
        QFETCH(qint64, size);
        QFETCH(Extents, extents);
        {
            Fd source(path("source"), O_WRONLY | O_CREAT | O_EXCL);
            QVERIFY(source >= 0);
            QCOMPARE(::ftruncate(source, off_t(size)), 0);
            for (const Extent &extent : extents) {
                QByteArray bytes(extent.length, Qt::Uninitialized);
                for (char &byte : bytes)
                    byte = char(QRandomGenerator::global()->bounded(1, 256));
                QVERIFY(writeAt(source, bytes, extent.offset));
            }
        }
        // The copy goes into a file that held something already: none of it stays.
        {
            Fd stale(path("copy"), O_WRONLY | O_CREAT | O_EXCL);
            QVERIFY(writeAt(stale, QByteArray(int(2 * MiB), 'x'), 0));
        }
        Fd from(path("source"), O_RDONLY);
        Fd to(path("copy"), O_RDWR);
        QVERIFY(platform::copyFileContentsKeepingHoles(from, to));

        QCOMPARE(sizeOf(to), size);
        QVERIFY(sameBytes(from, to, size));
        const quint64 sourceAllocated = platform::allocatedBytes(from).value_or(0);
        const quint64 copyAllocated = platform::allocatedBytes(to).value_or(~quint64(0));
        // Block for block, give or take the file system's own bookkeeping.
        QVERIFY2(copyAllocated <= sourceAllocated + quint64(MiB),
            qPrintable(QStringLiteral("%1 against %2").arg(copyAllocated).arg(sourceAllocated)));
        if (size >= 1024 * MiB)
            QVERIFY(copyAllocated < quint64(MiB));
    }

    void cancelledCopyFails()
    {
        {
            Fd source(path("source"), O_WRONLY | O_CREAT | O_EXCL);
            QVERIFY(writeAt(source, QByteArray(int(3 * MiB), 'd'), 0));
        }
        Fd from(path("source"), O_RDONLY);
        Fd to(path("copy"), O_RDWR | O_CREAT | O_EXCL);
        int asked = 0;
        errno = 0;
        QVERIFY(
            !platform::copyFileContentsKeepingHoles(from, to, [&asked] { return ++asked > 1; }));
        QCOMPARE(errno, ECANCELED);
        QVERIFY(sizeOf(to) <= MiB); // the first piece at most
    }

    void whatIsNoRegularFileOrCannotBeWrittenFails()
    {
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        Fd to(path("copy"), O_RDWR | O_CREAT | O_EXCL);
        errno = 0;
        QVERIFY(!platform::copyFileContentsKeepingHoles(pipeEnds[0], to));
        QCOMPARE(errno, EINVAL);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);

        {
            Fd source(path("source"), O_WRONLY | O_CREAT | O_EXCL);
            QVERIFY(writeAt(source, QByteArray(100, 'd'), 0));
        }
        Fd from(path("source"), O_RDONLY);
        Fd readOnly(path("copy"), O_RDONLY);
        errno = 0;
        QVERIFY(!platform::copyFileContentsKeepingHoles(from, readOnly));
        QVERIFY(errno != 0);
    }

    void spaceIsMeasured()
    {
        {
            Fd source(path("source"), O_WRONLY | O_CREAT | O_EXCL);
            QCOMPARE(::ftruncate(source, off_t(256 * MiB)), 0);
            QVERIFY(writeAt(source, QByteArray(8192, 'd'), 0));
        }
        Fd file(path("source"), O_RDONLY);
        const std::optional<quint64> allocated = platform::allocatedBytes(file);
        QVERIFY(allocated && *allocated >= 8192 && *allocated < quint64(MiB));
        QVERIFY(platform::availableBytes(file).has_value());
        QVERIFY(!platform::allocatedBytes(-1));
        QVERIFY(!platform::availableBytes(-1));
    }
};

DOVREL_TEST_MAIN(TestSparseCopy)

#include "TestSparseCopy.moc"
