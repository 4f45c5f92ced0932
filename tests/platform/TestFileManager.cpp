#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include "platform/ExtendedAttributes.h"
#include "platform/FileManager.h"
#include "platform/SparseCopy.h"
#include "tests/support/FolderChain.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"
#include "tests/support/Watchdog.h"

using platform::FileManager;

namespace {

QString realUserName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Sets or clears environment variables for one scope and restores them afterwards.
class EnvironmentScope
{
public:
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentScope()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

private:
    void remember(const char *name)
    {
        for (const auto &saved : m_saved)
            if (saved.first == name)
                return;
        m_saved.append({ name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray() });
    }
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

bool makeLink(const QString &target, const QString &link)
{
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// The text of a link as written (QFile::symLinkTarget would make it absolute).
QString linkTarget(const QString &link)
{
    char buffer[4096];
    const ssize_t n = readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
    return n < 0 ? QStringLiteral("<no link>") : QFile::decodeName(QByteArray(buffer, n));
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool chownItem(const QString &path, const QString &ids)
{
    const QStringList parts = ids.split(QLatin1Char(':'));
    return parts.size() == 2
        && lchown(QFile::encodeName(path).constData(), parts[0].toUInt(), parts[1].toUInt()) == 0;
}

mode_t modeOfItem(const QString &path)
{
    struct stat st
    {
    };
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Two small file systems of their own below `base`, "from" and "to", so that a move between them
// crosses a real device boundary.
struct TwoVolumes
{
    explicit TwoVolumes(const QString &base, const QString &size = QStringLiteral("64m"))
        : from(base + QStringLiteral("/from"), size)
        , to(base + QStringLiteral("/to"), size)
    { }
    bool mounted() const { return from.mounted() && to.mounted(); }
    testsupport::TmpfsMount from;
    testsupport::TmpfsMount to;
};

bool writeBytes(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

QByteArray attribute(const QString &path, const char *name)
{
    char buffer[4096];
    const ssize_t n = lgetxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return n < 0 ? QByteArray("<none>") : QByteArray(buffer, int(n));
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return setxattr(QFile::encodeName(path).constData(), name, value.constData(),
               size_t(value.size()), 0)
        == 0;
}

// An ACL's bytes as the kernel keeps them in its attribute: entries of tag, permissions and id.
struct AclEntry
{
    quint16 tag;
    quint16 permissions;
    quint32 id;
};
QByteArray aclBytes(const QList<AclEntry> &entries)
{
    QByteArray bytes;
    auto put = [&bytes](quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const AclEntry &entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return bytes;
}
constexpr quint32 noId = 0xffffffff;
constexpr quint32 nobodyUid = 65534;

} // namespace

class TestFileManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void systemRootIsTheVariableWithoutTrailingSlash_data();
    void systemRootIsTheVariableWithoutTrailingSlash();
    void loginNamePrefersTheElevatingUser_data();
    void loginNamePrefersTheElevatingUser();

    void fileExistsFollowsLinks_data();
    void fileExistsFollowsLinks();
    void attributesDescribeTheLinkItselfNotItsTarget();
    void attributesCarrySizeModeOwnerAndSubSecondDate();
    void attributesOfMissingItemAreAbsent();

    void contentsListHiddenAndOddNamesButNotDotEntries();
    void contentsOfUnreadablePathReportNotOk();

    void createDirectory_data();
    void createDirectory();

    void moveRenamesAndRefusesExistingDestination();
    void moveAcrossDevicesCopiesThenRemovesSource();
    void moveAcrossDevicesRenamesACheckedCopyIntoPlace();
    void moveAcrossDevicesLeavesSourceWholeWhenItCannotFinish_data();
    void moveAcrossDevicesLeavesSourceWholeWhenItCannotFinish();
    void moveAcrossDevicesKeepsOwnerAndGroup();
    void moveAcrossDevicesRefusesWhatCannotBeRemovedWhole_data();
    void moveAcrossDevicesRefusesWhatCannotBeRemovedWhole();
    void moveAcrossDevicesRefusesAMountPointAndRemovalLeavesIt();
    void moveAcrossDevicesRemovesOnlyWhatItCopied_data();
    void moveAcrossDevicesRemovesOnlyWhatItCopied();
    void aFileWrittenWhileItIsCopiedIsNeverStoredTorn_data();
    void aFileWrittenWhileItIsCopiedIsNeverStoredTorn();
    void aVolumeDetachedDuringTheMoveLeavesTheSourceWhole();
    void copiesKeepExtendedAttributesOrNarrowTheMode_data();
    void copiesKeepExtendedAttributesOrNarrowTheMode();
    void modeWithoutTheAclGivesNoOneMore_data();
    void modeWithoutTheAclGivesNoOneMore();
    void aSparseFileMovesWithItsHoles();
    void aTreeTwentyThousandLevelsDeepMovesCopiesAndGoesUnderALowDescriptorLimit();
    void leftoverCopiesOfEndedProcessesAreRemoved();
    void removeDeletesTreeWithoutFollowingLinks();
    void removeOfMissingItemFails();
    void copyReproducesTreeWithLinksAndModes();
    void copyRefusesExistingDestinationEvenDanglingLink();
    void copyIntoOwnSubfolderEnds();
    void readableReflectsAccess();

    void namesThatAreNotUtf8ListMoveCopyAndRemove();
    void pathsHoldingNulAreRefused();
    void toolkitPathsFindTheirRealNames();
    void onlyRegularFilesAreOpenedForReading_data();
    void onlyRegularFilesAreOpenedForReading();
    void contentsOfRegularFileAreReadUpToTheLimit();

private:
    std::unique_ptr<testsupport::TempMacRoot> m_root;
    QString m_base;
    FileManager &fm = FileManager::defaultManager();
};

void TestFileManager::init()
{
    m_root = std::make_unique<testsupport::TempMacRoot>();
    m_base = m_root->makeFolder(QStringLiteral("work"));
}

void TestFileManager::cleanup()
{
    m_root.reset();
}

void TestFileManager::systemRootIsTheVariableWithoutTrailingSlash_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("root");
    QTest::newRow("unset") << QByteArray() << QString();
    QTest::newRow("plain") << QByteArray("/tmp/mac") << QStringLiteral("/tmp/mac");
    QTest::newRow("trailing slash") << QByteArray("/tmp/mac/") << QStringLiteral("/tmp/mac");
    QTest::newRow("several slashes") << QByteArray("/tmp/mac//") << QStringLiteral("/tmp/mac");
    QTest::newRow("the real root") << QByteArray("/") << QString();
    QTest::newRow("blank and accent")
        << QByteArray("/tmp/Mac HD \xc3\xa9") << QStringLiteral("/tmp/Mac HD \u00e9");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("/tmp/caf\xe9/") << QStringLiteral("/tmp/caf") + QChar(char16_t(0xDCE9));
}

void TestFileManager::systemRootIsTheVariableWithoutTrailingSlash()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, root);
    EnvironmentScope env;
    env.set("DOVREL_SYSTEM_ROOT", value);
    QCOMPARE(platform::systemRoot(), root);
    QCOMPARE(platform::rootedPath(QStringLiteral("/Users/x/.Trash")),
        root + QStringLiteral("/Users/x/.Trash"));
}

void TestFileManager::loginNamePrefersTheElevatingUser_data()
{
    // Someone other than the user running the test: the super-user, or else "nobody".
    const passwd *other = getuid() != 0 ? getpwuid(0) : getpwnam("nobody");
    if (!other || other->pw_uid == getuid())
        QSKIP("needs a second user in the password database");
    const QString otherName = QString::fromLocal8Bit(other->pw_name);
    const QByteArray otherUid = QByteArray::number(other->pw_uid);
    const QByteArray ownUid = QByteArray::number(getuid());

    QTest::addColumn<QByteArray>("pkexecUid");
    QTest::addColumn<QByteArray>("sudoUid");
    QTest::addColumn<QString>("name");
    QTest::newRow("neither") << QByteArray() << QByteArray() << realUserName();
    QTest::newRow("sudo") << QByteArray() << otherUid << otherName;
    QTest::newRow("pkexec") << otherUid << QByteArray() << otherName;
    QTest::newRow("pkexec before sudo") << otherUid << ownUid << otherName;
    QTest::newRow("not a number") << QByteArray("abc") << QByteArray() << realUserName();
    QTest::newRow("unknown uid falls to sudo") << QByteArray("3999999999") << otherUid << otherName;
}

void TestFileManager::loginNamePrefersTheElevatingUser()
{
    QFETCH(QByteArray, pkexecUid);
    QFETCH(QByteArray, sudoUid);
    QFETCH(QString, name);
    EnvironmentScope env;
    env.set("PKEXEC_UID", pkexecUid);
    env.set("SUDO_UID", sudoUid);
    QCOMPARE(platform::loginName(), name);
}

void TestFileManager::fileExistsFollowsLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("directory");
    QTest::newRow("file") << "file" << true << false;
    QTest::newRow("folder") << "folder" << true << true;
    QTest::newRow("link to folder") << "folderLink" << true << true;
    QTest::newRow("link to file") << "fileLink" << true << false;
    QTest::newRow("dangling link") << "dangling" << false << false;
    QTest::newRow("missing") << "missing" << false << false;
    QTest::newRow("empty path") << "" << false << false;
}

void TestFileManager::fileExistsFollowsLinks()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, directory);
    m_root->writeFile(QStringLiteral("work/file"), "x");
    m_root->makeFolder(QStringLiteral("work/folder"));
    QVERIFY(makeLink(m_base + "/folder", m_base + "/folderLink"));
    QVERIFY(makeLink(m_base + "/file", m_base + "/fileLink"));
    QVERIFY(makeLink(m_base + "/nowhere", m_base + "/dangling"));

    const QString path = name.isEmpty() ? QString() : m_base + '/' + name;
    bool isDirectory = !directory; // must be overwritten
    QCOMPARE(fm.fileExistsAtPath(path, &isDirectory), exists);
    QCOMPARE(isDirectory, directory);
    QCOMPARE(fm.fileExistsAtPath(path), exists);
}

void TestFileManager::attributesDescribeTheLinkItselfNotItsTarget()
{
    m_root->makeFolder(QStringLiteral("work/folder"));
    QVERIFY(makeLink(m_base + "/folder", m_base + "/link"));
    QVERIFY(makeLink(m_base + "/nowhere", m_base + "/dangling"));

    const auto link = fm.attributesOfItemAtPath(m_base + "/link");
    QVERIFY(link);
    QVERIFY(link->isSymbolicLink);
    QVERIFY(!link->isDirectory);
    QCOMPARE(link->size, quint64(QFile::encodeName(m_base + "/folder").size()));

    const auto dangling = fm.attributesOfItemAtPath(m_base + "/dangling");
    QVERIFY(dangling);
    QVERIFY(dangling->isSymbolicLink);

    const auto folder = fm.attributesOfItemAtPath(m_base + "/folder");
    QVERIFY(folder);
    QVERIFY(folder->isDirectory);
    QVERIFY(!folder->isSymbolicLink);
}

void TestFileManager::attributesCarrySizeModeOwnerAndSubSecondDate()
{
    const QString path = m_root->writeFile(QStringLiteral("work/data"), QByteArray(1234, 'z'));
    QVERIFY(chmod(QFile::encodeName(path).constData(), 04751) == 0);
    // 2001-09-09 01:46:40.123456789 UTC
    const timespec times[2] = { { 1000000000, 123456789 }, { 1000000000, 123456789 } };
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);

    const auto attributes = fm.attributesOfItemAtPath(path);
    QVERIFY(attributes);
    QCOMPARE(attributes->size, quint64(1234));
    QCOMPARE(attributes->permissions, quint32(04751));
    QCOMPARE(attributes->owner, getuid());
    QVERIFY(!attributes->isDirectory);
    QVERIFY(!attributes->isSymbolicLink);
    QCOMPARE(attributes->modificationDate.timeSpec(), Qt::UTC);
    QCOMPARE(attributes->modificationDate.toMSecsSinceEpoch(), qint64(1000000000123));
}

void TestFileManager::attributesOfMissingItemAreAbsent()
{
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/missing"));
    QVERIFY(!fm.attributesOfItemAtPath(QString()));
}

void TestFileManager::contentsListHiddenAndOddNamesButNotDotEntries()
{
    const QStringList names
        = { ".hidden", "with blank", "caf\u00e9", "quote\"and'", "new\nline", "folder" };
    for (const QString &name : names.mid(0, 5))
        m_root->writeFile("work/" + name);
    m_root->makeFolder(QStringLiteral("work/folder/inner"));

    bool ok = false;
    QStringList listed = fm.contentsOfDirectoryAtPath(m_base, &ok);
    QVERIFY(ok);
    listed.sort();
    QStringList expected = names;
    expected.sort();
    QCOMPARE(listed, expected);

    QCOMPARE(fm.contentsOfDirectoryAtPath(m_base + "/folder"), QStringList { "inner" });
    fm.contentsOfDirectoryAtPath(m_base + "/folder/inner", &ok);
    QVERIFY(ok); // empty, but readable
}

void TestFileManager::contentsOfUnreadablePathReportNotOk()
{
    const QString file = m_root->writeFile(QStringLiteral("work/file"), "x");
    for (const QString &path : { m_base + "/missing", file, QString() }) {
        bool ok = true;
        QVERIFY(fm.contentsOfDirectoryAtPath(path, &ok).isEmpty());
        QVERIFY2(!ok, qPrintable(path));
    }
}

void TestFileManager::createDirectory_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("intermediates");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("folderAfter");
    QTest::newRow("one level") << "new" << false << true << true;
    QTest::newRow("nested without intermediates") << "a/b/c" << false << false << false;
    QTest::newRow("nested with intermediates") << "a/b/c" << true << true << true;
    QTest::newRow("trailing slash") << "a/b/" << true << true << true;
    QTest::newRow("existing without intermediates") << "existing" << false << false << true;
    QTest::newRow("existing with intermediates") << "existing" << true << true << true;
    QTest::newRow("through a link to a folder") << "link/deeper" << true << true << true;
    QTest::newRow("over a file") << "file" << true << false << false;
    QTest::newRow("below a file") << "file/sub" << true << false << false;
}

void TestFileManager::createDirectory()
{
    QFETCH(QString, relative);
    QFETCH(bool, intermediates);
    QFETCH(bool, succeeds);
    QFETCH(bool, folderAfter);
    m_root->makeFolder(QStringLiteral("work/existing"));
    m_root->writeFile(QStringLiteral("work/file"), "keep");
    QVERIFY(makeLink(m_base + "/existing", m_base + "/link"));

    const QString path = m_base + '/' + relative;
    QCOMPARE(fm.createDirectoryAtPath(path, intermediates), succeeds);
    bool isDirectory = false;
    QCOMPARE(fm.fileExistsAtPath(path, &isDirectory) && isDirectory, folderAfter);
    QCOMPARE(contentsOf(m_base + "/file"), QByteArray("keep"));
}

void TestFileManager::moveRenamesAndRefusesExistingDestination()
{
    const QString from = m_root->writeFile(QStringLiteral("work/from/inner/f"), "moved");
    const QString taken = m_root->writeFile(QStringLiteral("work/taken"), "mine");

    QVERIFY(!fm.moveItemAtPath(m_base + "/from", taken));
    QCOMPARE(contentsOf(taken), QByteArray("mine"));
    QCOMPARE(contentsOf(from), QByteArray("moved"));

    QVERIFY(fm.moveItemAtPath(m_base + "/from", m_base + "/to"));
    QVERIFY(!fm.fileExistsAtPath(m_base + "/from"));
    QCOMPARE(contentsOf(m_base + "/to/inner/f"), QByteArray("moved"));

    QVERIFY(!fm.moveItemAtPath(m_base + "/missing", m_base + "/elsewhere"));
    QVERIFY(!fm.fileExistsAtPath(m_base + "/elsewhere"));
}

void TestFileManager::moveAcrossDevicesCopiesThenRemovesSource()
{
    struct stat here
    {
    }, shm {};
    if (stat(QFile::encodeName(m_base).constData(), &here) != 0 || stat("/dev/shm", &shm) != 0
        || here.st_dev == shm.st_dev || access("/dev/shm", W_OK))
        QSKIP("needs a writable /dev/shm on another device than the temporary folder");
    QTemporaryDir other(QStringLiteral("/dev/shm/dovrel-move-XXXXXX"));
    QVERIFY(other.isValid());

    m_root->writeFile(QStringLiteral("work/tree/a.txt"), "alpha");
    m_root->writeFile(QStringLiteral("work/tree/sub/.b"), "beta");
    QVERIFY(makeLink(QStringLiteral("a.txt"), m_base + "/tree/link"));

    const QString taken = other.path() + "/taken";
    QVERIFY(fm.createDirectoryAtPath(taken, false));
    QVERIFY(!fm.moveItemAtPath(m_base + "/tree", taken));
    QVERIFY(fm.fileExistsAtPath(m_base + "/tree/a.txt"));
    QVERIFY(fm.contentsOfDirectoryAtPath(taken).isEmpty());

    const QString to = other.path() + "/tree";
    QVERIFY(fm.moveItemAtPath(m_base + "/tree", to));
    QVERIFY(!fm.fileExistsAtPath(m_base + "/tree"));
    QCOMPARE(contentsOf(to + "/a.txt"), QByteArray("alpha"));
    QCOMPARE(contentsOf(to + "/sub/.b"), QByteArray("beta"));
    QCOMPARE(linkTarget(to + "/link"), QStringLiteral("a.txt"));
    const auto listed = [&] {
        QStringList names = fm.contentsOfDirectoryAtPath(other.path());
        names.sort();
        return names;
    };
    QCOMPARE(listed(), QStringList({ "taken", "tree" }));

    // A copy that fails part way (a socket cannot be copied) leaves nothing at the destination,
    // not even under a temporary name, and the source whole.
    m_root->writeFile(QStringLiteral("work/half/first.txt"), "1");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(m_base) + "/half/socket";
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QVERIFY(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    ::close(sock);
    QVERIFY(!fm.moveItemAtPath(m_base + "/half", other.path() + "/half"));
    QCOMPARE(listed(), QStringList({ "taken", "tree" }));
    QVERIFY(fm.fileExistsAtPath(m_base + "/half/first.txt"));
}

void TestFileManager::moveAcrossDevicesRenamesACheckedCopyIntoPlace()
{
    m_root->writeFile(QStringLiteral("work/tree/a.txt"), "alpha");
    m_root->writeFile(QStringLiteral("work/tree/sub/b.bin"), QByteArray(300000, 'b'));
    QVERIFY(testsupport::makeFifo(m_base + "/tree/pipe"));
    const QString folder = m_root->makeFolder(QStringLiteral("dest"));

    QString temporary;
    QStringList besideDuringCopy;
    bool sourceWholeDuringCopy = false;
    FileManager::MoveSeam seam;
    seam.forceCrossDevice = true;
    seam.afterCopy = [&](const QString &path) {
        temporary = path;
        besideDuringCopy = fm.contentsOfDirectoryAtPath(folder);
        sourceWholeDuringCopy = contentsOf(m_base + "/tree/a.txt") == "alpha";
    };
    FileManager::setMoveSeamForTesting(&seam);
    const bool moved = fm.moveItemAtPath(m_base + "/tree", folder + "/tree");
    FileManager::setMoveSeamForTesting(nullptr);

    QVERIFY(moved);
    // The copy was whole beside the destination, under another name, before the source went.
    QCOMPARE(QFileInfo(temporary).absolutePath(), folder);
    QCOMPARE(besideDuringCopy, QStringList { QFileInfo(temporary).fileName() });
    QVERIFY(sourceWholeDuringCopy);
    QCOMPARE(fm.contentsOfDirectoryAtPath(folder), QStringList { QStringLiteral("tree") });
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/tree"));
    QCOMPARE(contentsOf(folder + "/tree/a.txt"), QByteArray("alpha"));
    QCOMPARE(contentsOf(folder + "/tree/sub/b.bin"), QByteArray(300000, 'b'));
    QVERIFY(S_ISFIFO(modeOfItem(folder + "/tree/pipe")));
}

void TestFileManager::moveAcrossDevicesLeavesSourceWholeWhenItCannotFinish_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("a socket inside cannot be copied") << "socket";
    QTest::newRow("the destination is taken while copying") << "taken";
    QTest::newRow("a folder into its own subfolder") << "own";
    QTest::newRow("the destination folder is missing") << "nofolder";
}

void TestFileManager::moveAcrossDevicesLeavesSourceWholeWhenItCannotFinish()
{
    QFETCH(QString, scenario);
    m_root->writeFile(QStringLiteral("work/tree/a.txt"), "alpha");
    m_root->writeFile(QStringLiteral("work/tree/sub/b.txt"), "beta");
    QString folder = m_root->makeFolder(QStringLiteral("dest"));
    FileManager::MoveSeam seam;
    seam.forceCrossDevice = true;
    if (scenario == QLatin1String("socket"))
        QVERIFY(testsupport::makeSocket(m_base + "/tree/sub/sock"));
    if (scenario == QLatin1String("taken"))
        seam.afterCopy = [&](const QString &) {
            m_root->writeFile(QStringLiteral("dest/tree"), "came first");
        };
    if (scenario == QLatin1String("own"))
        folder = m_base + "/tree/sub";
    if (scenario == QLatin1String("nofolder"))
        folder = m_root->path() + "/absent";
    const QStringList before = fm.contentsOfDirectoryAtPath(folder);

    FileManager::setMoveSeamForTesting(&seam);
    const bool moved = fm.moveItemAtPath(m_base + "/tree", folder + "/tree");
    FileManager::setMoveSeamForTesting(nullptr);

    QVERIFY(!moved);
    QCOMPARE(contentsOf(m_base + "/tree/a.txt"), QByteArray("alpha"));
    QCOMPARE(contentsOf(m_base + "/tree/sub/b.txt"), QByteArray("beta"));
    QStringList after = fm.contentsOfDirectoryAtPath(folder);
    if (scenario == QLatin1String("taken")) {
        QCOMPARE(after, QStringList { QStringLiteral("tree") });
        QCOMPARE(contentsOf(folder + "/tree"), QByteArray("came first"));
    } else {
        QCOMPARE(after, before); // no partial item, no temporary copy
    }
}

void TestFileManager::moveAcrossDevicesKeepsOwnerAndGroup()
{
    const QString nobody = testsupport::nobodyIds();
    if (geteuid() != 0 || nobody.isEmpty())
        QSKIP("giving an item to another user needs root");
    m_root->writeFile(QStringLiteral("work/tree/a.txt"), "alpha");
    m_root->writeFile(QStringLiteral("work/tree/sub/b.txt"), "beta");
    QVERIFY(makeLink(QStringLiteral("a.txt"), m_base + "/tree/link"));
    QVERIFY(chmod(QFile::encodeName(m_base + "/tree/a.txt").constData(), 02750) == 0);
    for (const char *item : { "tree", "tree/a.txt", "tree/sub", "tree/sub/b.txt", "tree/link" })
        QVERIFY(chownItem(m_base + '/' + QLatin1String(item), nobody));
    QVERIFY(chmod(QFile::encodeName(m_base + "/tree/a.txt").constData(), 02750) == 0);
    const QString folder = m_root->makeFolder(QStringLiteral("dest"));

    FileManager::MoveSeam seam;
    seam.forceCrossDevice = true;
    FileManager::setMoveSeamForTesting(&seam);
    const FileManager::MoveResult result = fm.moveItem(m_base + "/tree", folder + "/tree");
    FileManager::setMoveSeamForTesting(nullptr);

    QCOMPARE(result, FileManager::MoveResult::Moved);
    const struct stat original = statOf(folder + "/tree");
    QCOMPARE(QStringLiteral("%1:%2").arg(original.st_uid).arg(original.st_gid), nobody);
    for (const char *item : { "tree/a.txt", "tree/sub", "tree/sub/b.txt", "tree/link" }) {
        const struct stat copy = statOf(folder + '/' + QLatin1String(item));
        QVERIFY2(copy.st_uid == original.st_uid && copy.st_gid == original.st_gid, item);
    }
    QCOMPARE(modeOf(folder + "/tree/a.txt"), mode_t(02750)); // the mode set after the owner
}

void TestFileManager::moveAcrossDevicesRefusesWhatCannotBeRemovedWhole_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("an immutable file inside") << "immutable";
    QTest::newRow("an append-only file inside") << "append";
    QTest::newRow("an immutable folder inside") << "immutable folder";
    QTest::newRow("a folder inside its user may not write to") << "read-only folder";
}

void TestFileManager::moveAcrossDevicesRefusesWhatCannotBeRemovedWhole()
{
    QFETCH(QString, scenario);
    // A base that another user may reach: the unprivileged case runs as "nobody" when the test
    // runs as root, whose rights would let it remove anything.
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/dovrel-removable-XXXXXX"));
    QVERIFY(base.isValid());
    QVERIFY(chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString tree = base.path() + "/tree";
    const QString folder = base.path() + "/dest";
    QVERIFY(QDir().mkpath(tree + "/sub") && QDir().mkpath(folder));
    for (const char *name : { "/a.txt", "/sub/b.txt" }) {
        QFile file(tree + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    std::unique_ptr<testsupport::RemovalFlag> flag;
    QString result;
    if (scenario == QLatin1String("read-only folder")) {
        QVERIFY(chmod(QFile::encodeName(tree + "/sub").constData(), 0555) == 0);
        QStringList arguments { QStringLiteral("--cross-device"), tree, folder + "/tree" };
        if (geteuid() == 0) {
            const QString nobody = testsupport::nobodyIds();
            if (nobody.isEmpty())
                QSKIP("no unprivileged user to run the move as");
            for (const QString &item :
                { tree, tree + "/a.txt", tree + "/sub", tree + "/sub/b.txt", folder })
                QVERIFY(chownItem(item, nobody));
            arguments = QStringList { QStringLiteral("--as"), nobody } + arguments;
        }
        result = testsupport::runMoveHelper(arguments);
        QVERIFY(chmod(QFile::encodeName(tree + "/sub").constData(), 0755) == 0);
    } else {
        const QString flagged
            = scenario == QLatin1String("immutable folder") ? tree + "/sub" : tree + "/sub/b.txt";
        flag = std::make_unique<testsupport::RemovalFlag>(flagged,
            scenario == QLatin1String("append") ? testsupport::RemovalFlag::AppendOnly
                                                : testsupport::RemovalFlag::Immutable);
        if (!flag->ok())
            QSKIP("setting an immutable or append-only flag needs root and a file system with "
                  "such flags");
        FileManager::MoveSeam seam;
        seam.forceCrossDevice = true;
        FileManager::setMoveSeamForTesting(&seam);
        const FileManager::MoveResult moved = fm.moveItem(tree, folder + "/tree");
        FileManager::setMoveSeamForTesting(nullptr);
        result = moved == FileManager::MoveResult::NotRemovable ? QStringLiteral("NotRemovable")
                                                                : QString::number(int(moved));
    }

    // Nothing was copied, and the source was not touched.
    QCOMPARE(result, QStringLiteral("NotRemovable"));
    QVERIFY(fm.contentsOfDirectoryAtPath(folder).isEmpty());
    QCOMPARE(contentsOf(tree + "/a.txt"), QByteArray("x"));
    QCOMPARE(contentsOf(tree + "/sub/b.txt"), QByteArray("x"));
}

void TestFileManager::moveAcrossDevicesRefusesAMountPointAndRemovalLeavesIt()
{
    m_root->writeFile(QStringLiteral("work/Outer/notes.txt"), "notes");
    testsupport::TmpfsMount inner(m_base + QStringLiteral("/Outer/Volume"), "1m");
    testsupport::TmpfsMount whole(m_base + QStringLiteral("/Volume"), "1m");
    if (!inner.mounted() || !whole.mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(inner.error())));
    m_root->writeFile(QStringLiteral("work/Outer/Volume/on the volume.txt"), "kept");
    m_root->writeFile(QStringLiteral("work/Volume/on the volume.txt"), "kept");
    const QString folder = m_root->makeFolder(QStringLiteral("dest"));

    FileManager::MoveSeam seam;
    seam.forceCrossDevice = true;
    FileManager::setMoveSeamForTesting(&seam);
    const auto outer = fm.moveItem(m_base + "/Outer", folder + "/Outer");
    const auto volume = fm.moveItem(m_base + "/Volume", folder + "/Volume");
    FileManager::setMoveSeamForTesting(nullptr);
    QCOMPARE(outer, FileManager::MoveResult::HoldsMountPoint);
    QCOMPARE(volume, FileManager::MoveResult::HoldsMountPoint);
    QVERIFY(fm.contentsOfDirectoryAtPath(folder).isEmpty());
    QCOMPARE(contentsOf(m_base + "/Outer/Volume/on the volume.txt"), QByteArray("kept"));
    QCOMPARE(contentsOf(m_base + "/Volume/on the volume.txt"), QByteArray("kept"));

    // A removal takes what is its own and leaves the mounted volume whole.
    QVERIFY(!fm.removeItemAtPath(m_base + "/Outer"));
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/Outer/notes.txt"));
    QCOMPARE(contentsOf(m_base + "/Outer/Volume/on the volume.txt"), QByteArray("kept"));
}

void TestFileManager::moveAcrossDevicesRemovesOnlyWhatItCopied_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("stayed");
    using Result = FileManager::MoveResult;
    QTest::newRow("nothing changes, hard links too")
        << "none" << int(Result::Moved) << QStringList();
    QTest::newRow("a file saved into a folder while it moves")
        << "saved" << int(Result::MovedInPart) << QStringList { "aaa/late.txt" };
    QTest::newRow("a folder made while it moves")
        << "folder" << int(Result::MovedInPart) << QStringList { "new" };
    QTest::newRow("a file changed once copied")
        << "changed" << int(Result::MovedInPart) << QStringList { "aaa/first.txt" };
    QTest::newRow("a file another program has open for writing")
        << "open" << int(Result::MovedInPart) << QStringList { "log.txt" };
}

void TestFileManager::moveAcrossDevicesRemovesOnlyWhatItCopied()
{
    QFETCH(QString, scenario);
    QFETCH(int, result);
    QFETCH(QStringList, stayed);
    TwoVolumes volumes(m_base);
    if (!volumes.mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volumes.from.error())));
    const QString project = volumes.from.folder() + QStringLiteral("/Project");
    QMap<QString, QByteArray> files { { "aaa/first.txt", "first" }, { "aaa/second.txt", "second" },
        { "bbb/c.txt", QByteArray(70000, 'c') }, { "log.txt", "line 1\n" } };
    QVERIFY(QDir().mkpath(project + "/aaa") && QDir().mkpath(project + "/bbb"));
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        QVERIFY(writeBytes(project + '/' + file.key(), file.value(), QIODevice::WriteOnly));
    QVERIFY(::link(QFile::encodeName(project + "/aaa/second.txt").constData(),
                QFile::encodeName(project + "/bbb/second again.txt").constData())
        == 0);
    files.insert("bbb/second again.txt", "second");

    QFile writer(project + "/log.txt");
    if (scenario == QLatin1String("open"))
        QVERIFY(writer.open(QIODevice::Append));
    FileManager::MoveSeam seam;
    seam.entryCopied = [&](const QString &entry) {
        if (entry != QLatin1String("Project/aaa/first.txt"))
            return;
        // The folder's names were read before this: what comes now is new to the move.
        if (scenario == QLatin1String("saved")) {
            QVERIFY(writeBytes(project + "/aaa/late.txt", "saved late", QIODevice::WriteOnly));
            files.insert("aaa/late.txt", "saved late");
        } else if (scenario == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(project + "/new"));
            QVERIFY(writeBytes(project + "/new/inside.txt", "new", QIODevice::WriteOnly));
            files.insert("new/inside.txt", "new");
        }
    };
    seam.afterCopy = [&](const QString &) {
        if (scenario == QLatin1String("changed")) {
            QVERIFY(writeBytes(project + "/aaa/first.txt", " and more", QIODevice::Append));
            files["aaa/first.txt"] = "first and more";
        }
    };
    FileManager::setMoveSeamForTesting(&seam);
    FileManager::MoveReport report;
    const FileManager::MoveResult moved
        = fm.moveItem(project, volumes.to.folder() + QStringLiteral("/Project"), &report);
    FileManager::setMoveSeamForTesting(nullptr);
    writer.close();

    QCOMPARE(int(moved), result);
    QStringList named;
    for (const FileManager::MoveReport::Stayed &entry : report.stayed)
        named.append(entry.entry);
    QCOMPARE(named, stayed);
    QCOMPARE(report.stayedCount, int(stayed.size()));
    if (scenario == QLatin1String("open"))
        QCOMPARE(report.stayed.first().reason, FileManager::MoveReport::Stayed::InUse);
    // Every file is found, whole and as it is now, in exactly one of the two places: what stayed
    // at the source, everything else in the copy.
    const QString copy = volumes.to.folder() + QStringLiteral("/Project");
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const bool stays = stayed.contains(file.key())
            || std::any_of(stayed.cbegin(), stayed.cend(),
                [&](const QString &entry) { return file.key().startsWith(entry + '/'); });
        const QString there = (stays ? project : copy) + '/' + file.key();
        const QString elsewhere = (stays ? copy : project) + '/' + file.key();
        QVERIFY2(contentsOf(there) == file.value(), qPrintable(there));
        if (!(scenario == QLatin1String("changed") || scenario == QLatin1String("open")))
            QVERIFY2(!fm.attributesOfItemAtPath(elsewhere), qPrintable(elsewhere));
    }
    QCOMPARE(fm.attributesOfItemAtPath(project).has_value(), !stayed.isEmpty());
}

void TestFileManager::aFileWrittenWhileItIsCopiedIsNeverStoredTorn_data()
{
    QTest::addColumn<QString>("item"); // moved: the file itself, or the folder holding it
    QTest::addColumn<bool>("sameSize"); // rewritten in place at its size, else appended to
    QTest::newRow("appended to, on its own") << "Log.txt" << false;
    QTest::newRow("rewritten at the same size, on its own") << "Log.txt" << true;
    QTest::newRow("appended to, in a folder") << "Logs" << false;
}

void TestFileManager::aFileWrittenWhileItIsCopiedIsNeverStoredTorn()
{
    QFETCH(QString, item);
    QFETCH(bool, sameSize);
    TwoVolumes volumes(m_base);
    if (!volumes.mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volumes.from.error())));
    QByteArray lines;
    for (int i = 1; i <= 100; ++i)
        lines += "line " + QByteArray::number(i) + '\n';
    const bool inFolder = item == QLatin1String("Logs");
    const QString log
        = volumes.from.folder() + (inFolder ? QStringLiteral("/Logs/a.txt") : "/Log.txt");
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    QVERIFY(writeBytes(log, lines, QIODevice::WriteOnly));
    if (inFolder)
        QVERIFY(writeBytes(volumes.from.folder() + "/Logs/b.txt", "b", QIODevice::WriteOnly));
    QByteArray now = lines;
    FileManager::MoveSeam seam;
    // While its bytes are copied (once they are, before the check).
    seam.entryCopied = [&](const QString &entry) {
        if (!entry.endsWith(QFileInfo(log).fileName()))
            return;
        if (sameSize) {
            now = QByteArray(lines.size(), 'X');
            QVERIFY(writeBytes(log, now, QIODevice::ReadWrite));
        } else {
            QVERIFY(writeBytes(log, "line 101\n", QIODevice::Append));
            now += "line 101\n";
        }
    };
    FileManager::setMoveSeamForTesting(&seam);
    FileManager::MoveReport report;
    const FileManager::MoveResult moved = fm.moveItem(
        volumes.from.folder() + '/' + item, volumes.to.folder() + '/' + item, &report);
    FileManager::setMoveSeamForTesting(nullptr);

    QCOMPARE(contentsOf(log), now); // whole, at the source
    if (inFolder) {
        QCOMPARE(moved, FileManager::MoveResult::MovedInPart);
        QCOMPARE(report.stayed.size(), 1);
        QCOMPARE(report.stayed.first().entry, QStringLiteral("a.txt"));
        QCOMPARE(fm.contentsOfDirectoryAtPath(volumes.to.folder() + "/Logs"),
            QStringList { "b.txt" }); // no torn copy beside what moved
    } else {
        QCOMPARE(moved, FileManager::MoveResult::Failed);
        QCOMPARE(report.problem, FileManager::MoveProblem::ChangedWhileCopied);
        QVERIFY(fm.contentsOfDirectoryAtPath(volumes.to.folder()).isEmpty());
    }
}

void TestFileManager::aVolumeDetachedDuringTheMoveLeavesTheSourceWhole()
{
    TwoVolumes volumes(m_base);
    if (!volumes.mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volumes.from.error())));
    const QString photos = volumes.from.folder() + QStringLiteral("/Photos");
    QVERIFY(QDir().mkpath(photos));
    for (int i = 0; i < 40; ++i)
        QVERIFY(writeBytes(photos + QStringLiteral("/IMG_%1.jpg").arg(i),
            QByteArray(20000, char('a' + i % 26)), QIODevice::WriteOnly));
    int copied = 0;
    FileManager::MoveSeam seam;
    seam.entryCopied = [&](const QString &) {
        if (++copied == 20) // umount -l, half way
            QVERIFY(umount2(QFile::encodeName(volumes.to.folder()).constData(), MNT_DETACH) == 0);
    };
    FileManager::setMoveSeamForTesting(&seam);
    FileManager::MoveReport report;
    const FileManager::MoveResult moved
        = fm.moveItem(photos, volumes.to.folder() + QStringLiteral("/Photos"), &report);
    FileManager::setMoveSeamForTesting(nullptr);

    QCOMPARE(moved, FileManager::MoveResult::Failed);
    QCOMPARE(report.problem, FileManager::MoveProblem::DestinationGone);
    QCOMPARE(fm.contentsOfDirectoryAtPath(photos).size(), 40);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(contentsOf(photos + QStringLiteral("/IMG_%1.jpg").arg(i)),
            QByteArray(20000, char('a' + i % 26)));
    QVERIFY(fm.contentsOfDirectoryAtPath(volumes.to.folder()).isEmpty());
}

void TestFileManager::copiesKeepExtendedAttributesOrNarrowTheMode_data()
{
    QTest::addColumn<bool>("keepsThem"); // the destination's file system keeps attributes
    QTest::newRow("onto a file system that keeps them") << true;
    QTest::newRow("onto one that keeps none") << false;
}

void TestFileManager::copiesKeepExtendedAttributesOrNarrowTheMode()
{
    QFETCH(bool, keepsThem);
    testsupport::TmpfsMount from(m_base + QStringLiteral("/from"));
    std::unique_ptr<testsupport::TmpfsMount> tmpfs;
    std::unique_ptr<testsupport::RamfsMount> ramfs;
    const QString to = m_base + QStringLiteral("/to");
    if (keepsThem)
        tmpfs = std::make_unique<testsupport::TmpfsMount>(to);
    else
        ramfs = std::make_unique<testsupport::RamfsMount>(to);
    if (!from.mounted() || !(tmpfs ? tmpfs->mounted() : ramfs->mounted()))
        QSKIP(qPrintable(QStringLiteral("no tmpfs or ramfs here: %1").arg(from.error())));
    const QString shared = from.folder() + QStringLiteral("/Shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(chmod(QFile::encodeName(shared).constData(), 0750) == 0);
    const QString secret = shared + QStringLiteral("/taxes.pdf");
    const QString page = shared + QStringLiteral("/page.html");
    QVERIFY(writeBytes(secret, "%PDF", QIODevice::WriteOnly));
    QVERIFY(writeBytes(page, "<html>", QIODevice::WriteOnly));
    QVERIFY(chmod(QFile::encodeName(page).constData(), 0644) == 0);
    QVERIFY(chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    // The owner alone, and nobody may read: the mode shows the mask's r-- as the group's bits.
    const QByteArray access = aclBytes({ { 0x01, 6, noId }, { 0x02, 4, nobodyUid },
        { 0x04, 0, noId }, { 0x10, 4, noId }, { 0x20, 0, noId } });
    const QByteArray inherited = aclBytes({ { 0x01, 7, noId }, { 0x02, 5, nobodyUid },
        { 0x04, 5, noId }, { 0x10, 5, noId }, { 0x20, 0, noId } });
    QVERIFY(setAttribute(secret, platform::accessAclAttribute, access));
    QVERIFY(setAttribute(shared, platform::defaultAclAttribute, inherited));
    QVERIFY(setAttribute(page, "user.xdg.origin.url", "https://example.org/page.html"));
    QCOMPARE(modeOf(secret), mode_t(0640));
    // A default ACL where the copy is made would be inherited: the copy carries what the original
    // carried all the same.
    const QByteArray storageDefault = aclBytes({ { 0x01, 7, noId }, { 0x02, 7, nobodyUid },
        { 0x04, 7, noId }, { 0x10, 7, noId }, { 0x20, 7, noId } });
    if (keepsThem)
        QVERIFY(setAttribute(to, platform::defaultAclAttribute, storageDefault));

    const FileManager::MoveResult moved = fm.moveItem(shared, to + QStringLiteral("/Shared"));
    QCOMPARE(moved, FileManager::MoveResult::Moved);

    const QString copy = to + QStringLiteral("/Shared");
    if (keepsThem) {
        QCOMPARE(attribute(copy + "/taxes.pdf", platform::accessAclAttribute), access);
        QCOMPARE(attribute(copy, platform::defaultAclAttribute), inherited);
        QCOMPARE(attribute(copy + "/page.html", "user.xdg.origin.url"),
            QByteArray("https://example.org/page.html"));
        QCOMPARE(modeOf(copy + "/taxes.pdf"), mode_t(0640));
        QCOMPARE(attribute(copy, platform::accessAclAttribute), QByteArray("<none>"));
        QCOMPARE(
            attribute(copy + "/page.html", platform::accessAclAttribute), QByteArray("<none>"));
        QCOMPARE(modeOf(copy + "/page.html"), mode_t(0644));
    } else {
        QCOMPARE(attribute(copy + "/page.html", "user.xdg.origin.url"), QByteArray("<none>"));
        // Without its ACL the group would read it: the copy is the owner's alone.
        QCOMPARE(modeOf(copy + "/taxes.pdf"), mode_t(0600));
    }
    QCOMPARE(modeOf(copy), mode_t(0750));
    QCOMPARE(contentsOf(copy + "/taxes.pdf"), QByteArray("%PDF"));
}

void TestFileManager::modeWithoutTheAclGivesNoOneMore_data()
{
    QTest::addColumn<QByteArray>("acl");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("narrowed");
    QTest::newRow("a named reader, the group kept out") << aclBytes({ { 0x01, 6, noId },
        { 0x02, 4, nobodyUid }, { 0x04, 0, noId }, { 0x10, 4, noId }, { 0x20, 0, noId } })
                                                        << 0640 << 0600;
    QTest::newRow("the group's entry within the mask") << aclBytes({ { 0x01, 7, noId },
        { 0x04, 7, noId }, { 0x08, 5, 100 }, { 0x10, 5, noId }, { 0x20, 5, noId } })
                                                       << 02755 << 02755;
    QTest::newRow("a named user kept out of what others may do") << aclBytes({ { 0x01, 6, noId },
        { 0x02, 0, nobodyUid }, { 0x04, 4, noId }, { 0x10, 4, noId }, { 0x20, 4, noId } })
                                                                 << 0644 << 0600;
    QTest::newRow("a named group kept out") << aclBytes({ { 0x01, 6, noId }, { 0x04, 4, noId },
        { 0x08, 0, 100 }, { 0x10, 4, noId }, { 0x20, 4, noId } })
                                            << 0644 << 0640;
    QTest::newRow("an ACL that cannot be read")
        << QByteArray("\x02\x00\x00\x00\x01", 5) << 04755 << 04700;
}

void TestFileManager::modeWithoutTheAclGivesNoOneMore()
{
    QFETCH(QByteArray, acl);
    QFETCH(int, mode);
    QFETCH(int, narrowed);
    QCOMPARE(int(platform::modeNarrowedToAcl(acl, mode_t(mode))), narrowed);
}

void TestFileManager::aSparseFileMovesWithItsHoles()
{
    TwoVolumes volumes(m_base, QStringLiteral("16m"));
    if (!volumes.mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volumes.from.error())));
    const QString image = volumes.from.folder() + QStringLiteral("/disk.img");
    const qint64 size = qint64(1) << 30;
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        QVERIFY(file.seek(size / 2) && file.write(QByteArray(4096, 'd')) == 4096);
    }
    const QString copy = volumes.to.folder() + QStringLiteral("/disk.img");
    QCOMPARE(fm.moveItem(image, copy), FileManager::MoveResult::Moved);

    QFile moved(copy);
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.size(), size);
    QVERIFY(platform::allocatedBytes(moved.handle()).value_or(size) < (1 << 20));
    QVERIFY(moved.seek(size / 2));
    QCOMPARE(moved.read(4096), QByteArray(4096, 'd'));
    QVERIFY(moved.seek(size / 4));
    QCOMPARE(moved.read(16), QByteArray(16, '\0'));
}

void TestFileManager::aTreeTwentyThousandLevelsDeepMovesCopiesAndGoesUnderALowDescriptorLimit()
{
    TwoVolumes volumes(m_base, QStringLiteral("256m"));
    if (!volumes.mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(volumes.from.error())));
    const int levels = 20000;
    const QString deep = volumes.from.folder() + QStringLiteral("/deep");
    QVERIFY(testsupport::makeFolderChain(deep, levels));
    const testsupport::DescriptorLimit limit(256);
    QVERIFY(limit.set());

    const QString moved = volumes.to.folder() + QStringLiteral("/deep");
    QCOMPARE(fm.moveItem(deep, moved), FileManager::MoveResult::Moved);
    QVERIFY(!fm.attributesOfItemAtPath(deep));
    QByteArray bottom;
    QCOMPARE(testsupport::folderChainLevels(moved, &bottom), levels);
    QCOMPARE(bottom, QByteArray("end"));

    const QString copied = volumes.from.folder() + QStringLiteral("/copy");
    QVERIFY(fm.copyItemAtPath(moved, copied));
    QCOMPARE(testsupport::folderChainLevels(copied, &bottom), levels);
    QCOMPARE(bottom, QByteArray("end"));

    QVERIFY(fm.removeItemAtPath(moved));
    QVERIFY(fm.removeItemAtPath(copied));
    QVERIFY(!fm.attributesOfItemAtPath(moved) && !fm.attributesOfItemAtPath(copied));
}

void TestFileManager::leftoverCopiesOfEndedProcessesAreRemoved()
{
    m_root->writeFile(QStringLiteral("work/tree/a.txt"), "alpha");
    m_root->writeFile(QStringLiteral("work/tree/sub/b.bin"), QByteArray(100000, 'b'));
    const QString folder = m_root->makeFolder(QStringLiteral("dest"));
    const QString keptByUs = folder + QStringLiteral("/.dovrel-move-unrelated");
    QVERIFY(fm.createDirectoryAtPath(keptByUs, false));

    // Killed with its copy whole but not in place: the copy stays behind, hidden, the source whole.
    QCOMPARE(testsupport::runMoveHelper(
                 { QStringLiteral("--cross-device"), QStringLiteral("--after-copy"),
                     QStringLiteral("kill"), m_base + "/tree", folder + "/tree" }),
        QString());
    QStringList left = fm.contentsOfDirectoryAtPath(folder);
    left.removeOne(QStringLiteral(".dovrel-move-unrelated"));
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first().startsWith(QStringLiteral(".dovrel-move-")));
    QCOMPARE(contentsOf(m_base + "/tree/a.txt"), QByteArray("alpha"));

    // A copy whose process still runs stays, whatever else is cleared.
    QProcess holder;
    holder.start(testsupport::moveHelperPath(),
        { QStringLiteral("--cross-device"), QStringLiteral("--after-copy"), QStringLiteral("hold"),
            m_base + "/tree", folder + "/again" });
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 30000);
    const QString held
        = QFileInfo(QString::fromLocal8Bit(holder.readLine().trimmed().mid(7))).fileName();
    QVERIFY(held.startsWith(QStringLiteral(".dovrel-move-")));

    QCOMPARE(fm.removeLeftoverMoveCopies(folder), 1);
    QStringList now = fm.contentsOfDirectoryAtPath(folder);
    now.sort();
    QStringList expected { held, QStringLiteral(".dovrel-move-unrelated") };
    expected.sort();
    QCOMPARE(now, expected);

    holder.kill(); // ended as a kill -9 would end it
    QVERIFY(holder.waitForFinished());
    QCOMPARE(fm.removeLeftoverMoveCopies(folder), 1);
    QCOMPARE(fm.contentsOfDirectoryAtPath(folder), QStringList { ".dovrel-move-unrelated" });
    QCOMPARE(contentsOf(m_base + "/tree/sub/b.bin").size(), 100000);
}

void TestFileManager::removeDeletesTreeWithoutFollowingLinks()
{
    const QString outside = m_root->writeFile(QStringLiteral("outside/precious"), "keep");
    m_root->writeFile(QStringLiteral("work/tree/sub/deep/f"), "x");
    m_root->writeFile(QStringLiteral("work/tree/.hidden"), "x");
    QVERIFY(makeLink(m_root->path() + "/outside", m_base + "/tree/sub/toOutside"));
    QVERIFY(makeLink(m_root->path() + "/outside", m_base + "/linkToOutside"));
    QVERIFY(chmod(QFile::encodeName(m_base + "/tree/sub/deep/f").constData(), 0) == 0);

    QVERIFY(fm.removeItemAtPath(m_base + "/tree"));
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/tree"));

    QVERIFY(fm.removeItemAtPath(m_base + "/linkToOutside"));
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/linkToOutside"));
    QCOMPARE(contentsOf(outside), QByteArray("keep"));
}

void TestFileManager::removeOfMissingItemFails()
{
    QVERIFY(!fm.removeItemAtPath(m_base + "/missing"));
    QVERIFY(!fm.removeItemAtPath(QString()));
}

void TestFileManager::copyReproducesTreeWithLinksAndModes()
{
    m_root->writeFile(QStringLiteral("work/tree/run.sh"), "#!/bin/sh\n");
    m_root->writeFile(QStringLiteral("work/tree/sub/.hidden"), QByteArray(200000, '\x01'));
    m_root->makeFolder(QStringLiteral("work/tree/empty"));
    QVERIFY(makeLink(QStringLiteral("../run.sh"), m_base + "/tree/sub/rel"));
    QVERIFY(makeLink(QStringLiteral("/nowhere"), m_base + "/tree/dangling"));
    QVERIFY(chmod(QFile::encodeName(m_base + "/tree/run.sh").constData(), 0751) == 0);
    QVERIFY(chmod(QFile::encodeName(m_base + "/tree/sub").constData(), 0705) == 0);

    const QString to = m_base + "/copy";
    QVERIFY(fm.copyItemAtPath(m_base + "/tree", to));

    QCOMPARE(contentsOf(to + "/run.sh"), QByteArray("#!/bin/sh\n"));
    QCOMPARE(contentsOf(to + "/sub/.hidden"), QByteArray(200000, '\x01'));
    QVERIFY(fm.contentsOfDirectoryAtPath(to + "/empty").isEmpty());
    QCOMPARE(linkTarget(to + "/sub/rel"), QStringLiteral("../run.sh"));
    QCOMPARE(linkTarget(to + "/dangling"), QStringLiteral("/nowhere"));
    QCOMPARE(modeOf(to + "/run.sh"), mode_t(0751));
    QCOMPARE(modeOf(to + "/sub"), mode_t(0705));
    QCOMPARE(fm.attributesOfItemAtPath(to + "/run.sh")->modificationDate,
        fm.attributesOfItemAtPath(m_base + "/tree/run.sh")->modificationDate);
    // The source is untouched.
    QCOMPARE(contentsOf(m_base + "/tree/run.sh"), QByteArray("#!/bin/sh\n"));
}

void TestFileManager::copyRefusesExistingDestinationEvenDanglingLink()
{
    const QString from = m_root->writeFile(QStringLiteral("work/from"), "new");
    const QString taken = m_root->writeFile(QStringLiteral("work/taken"), "old");
    QVERIFY(makeLink(m_base + "/nowhere", m_base + "/dangling"));

    QVERIFY(!fm.copyItemAtPath(from, taken));
    QCOMPARE(contentsOf(taken), QByteArray("old"));
    QVERIFY(!fm.copyItemAtPath(from, m_base + "/dangling"));
    QVERIFY(!fm.fileExistsAtPath(m_base + "/nowhere"));
    QVERIFY(!fm.copyItemAtPath(m_base + "/missing", m_base + "/fresh"));
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/fresh"));
}

void TestFileManager::copyIntoOwnSubfolderEnds()
{
    m_root->writeFile(QStringLiteral("work/tree/sub/f"), "x");
    QVERIFY(fm.copyItemAtPath(m_base + "/tree", m_base + "/tree/sub/copy"));
    QCOMPARE(contentsOf(m_base + "/tree/sub/copy/sub/f"), QByteArray("x"));
    QVERIFY(!fm.attributesOfItemAtPath(m_base + "/tree/sub/copy/sub/copy"));
}

void TestFileManager::readableReflectsAccess()
{
    const QString file = m_root->writeFile(QStringLiteral("work/file"), "x");
    QVERIFY(fm.isReadableFileAtPath(file));
    QVERIFY(fm.isReadableFileAtPath(m_base));
    QVERIFY(!fm.isReadableFileAtPath(m_base + "/missing"));
    QVERIFY(!fm.isReadableFileAtPath(QString()));
    QVERIFY(chmod(QFile::encodeName(file).constData(), 0) == 0);
    if (geteuid() == 0)
        QSKIP("the super-user reads files without read permission");
    QVERIFY(!fm.isReadableFileAtPath(file));
}

// Names as the system holds them, made and examined with POSIX calls on their bytes.
void TestFileManager::toolkitPathsFindTheirRealNames()
{
    // The file dialog hands back "D\ufffd/caf\ufffd.txt" for these bytes; the real path is found.
    const QByteArray base = QFile::encodeName(m_base);
    QVERIFY(mkdir((base + "/D\xff").constData(), 0755) == 0);
    QVERIFY(
        ::close(::open((base + "/D\xff/caf\xe9.txt").constData(), O_WRONLY | O_CREAT, 0644)) == 0);
    const QString real = platform::decodePath(base + "/D\xff/caf\xe9.txt");
    const QString toolkit = QFile::decodeName(base + "/D\xff/caf\xe9.txt");
    QVERIFY(toolkit != real);
    QCOMPARE(platform::pathFromToolkitPath(toolkit), real);
    QCOMPARE(platform::pathFromToolkitPath(real), real);

    // Two names that the dialog shows alike: neither is taken for the other.
    QVERIFY(::close(::open((base + "/a\xe9").constData(), O_WRONLY | O_CREAT, 0644)) == 0);
    QVERIFY(::close(::open((base + "/a\xfe").constData(), O_WRONLY | O_CREAT, 0644)) == 0);
    const QString alike = m_base + QStringLiteral("/a\ufffd");
    QCOMPARE(platform::pathFromToolkitPath(alike), alike);
    // A name that really holds U+FFFD is itself.
    const QString replacement = m_base + QStringLiteral("/r\ufffd");
    QVERIFY(::close(::open(platform::encodePath(replacement).constData(), O_WRONLY | O_CREAT, 0644))
        == 0);
    QCOMPARE(platform::pathFromToolkitPath(replacement), replacement);
}

void TestFileManager::namesThatAreNotUtf8ListMoveCopyAndRemove()
{
    const QByteArray base = QFile::encodeName(m_base);
    const QByteArray latin = base + "/caf\xe9.txt"; // Latin-1, as another system wrote it
    const QByteArray folder = base + "/D\xff";
    QVERIFY(mkdir(folder.constData(), 0755) == 0);
    const int fd = ::open(latin.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "12345", 5), ssize_t(5));
    ::close(fd);
    QVERIFY(::close(::open((folder + "/in\x80side").constData(), O_WRONLY | O_CREAT, 0644)) == 0);

    QStringList names = fm.contentsOfDirectoryAtPath(m_base);
    names.sort();
    const QString latinName = platform::decodePath("caf\xe9.txt");
    const QString folderName = platform::decodePath("D\xff");
    QCOMPARE(names, QStringList({ folderName, latinName }));
    QCOMPARE(platform::displayName(latinName), QStringLiteral("caf\ufffd.txt"));

    const QString latinPath = m_base + "/" + latinName;
    bool isDirectory = true;
    QVERIFY(fm.fileExistsAtPath(latinPath, &isDirectory));
    QVERIFY(!isDirectory);
    QCOMPARE(fm.attributesOfItemAtPath(latinPath)->size, quint64(5));
    QCOMPARE(fm.contentsOfRegularFileAtPath(latinPath), std::optional<QByteArray>("12345"));
    const QString folderPath = m_base + "/" + folderName;
    QCOMPARE(fm.contentsOfDirectoryAtPath(folderPath),
        QStringList { platform::decodePath("in\x80side") });

    // Moved into the folder under another such name, copied back, removed: each on the real bytes.
    const QString moved = folderPath + "/" + platform::decodePath("\xfe\xfd");
    QVERIFY(fm.moveItemAtPath(latinPath, moved));
    struct stat st
    {
    };
    QVERIFY(lstat((folder + "/\xfe\xfd").constData(), &st) == 0);
    QVERIFY(lstat(latin.constData(), &st) != 0);
    QVERIFY(fm.copyItemAtPath(moved, latinPath));
    QVERIFY(lstat(latin.constData(), &st) == 0 && st.st_size == 5);
    QVERIFY(fm.createDirectoryAtPath(folderPath + "/"
            + platform::decodePath("n\xe9"
                                   "w/s\xfc"
                                   "b"),
        true));
    QVERIFY(lstat((folder
                      + "/n\xe9"
                        "w/s\xfc"
                        "b")
                      .constData(),
                &st)
            == 0
        && S_ISDIR(st.st_mode));
    QVERIFY(fm.removeItemAtPath(folderPath));
    QVERIFY(lstat(folder.constData(), &st) != 0);
    QVERIFY(fm.isReadableFileAtPath(latinPath));
}

void TestFileManager::pathsHoldingNulAreRefused()
{
    // The system would see the path cut at the U+0000, here the folder itself.
    const QString file = m_root->writeFile(QStringLiteral("work/keep"), "k");
    const QString cut = m_base + QChar(u'\0') + "/keep";
    QVERIFY(!fm.fileExistsAtPath(cut));
    QVERIFY(!fm.attributesOfItemAtPath(cut));
    QVERIFY(!fm.removeItemAtPath(cut));
    QVERIFY(!fm.moveItemAtPath(file, cut));
    QVERIFY(!fm.copyItemAtPath(file, cut));
    QVERIFY(!fm.createDirectoryAtPath(cut, true));
    bool ok = true;
    fm.contentsOfDirectoryAtPath(cut, &ok);
    QVERIFY(!ok);
    QVERIFY(!fm.openRegularFileForReading(file + QChar(u'\0')));
    QVERIFY(QFile::exists(file) && QFileInfo(m_base).isDir());
}

void TestFileManager::onlyRegularFilesAreOpenedForReading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("link to a regular file") << "link-to-file" << true;
    QTest::newRow("empty regular file") << "empty" << true;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to a FIFO") << "link-to-fifo" << false;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("character device") << "link-to-device" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("link loop") << "loop" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestFileManager::onlyRegularFilesAreOpenedForReading()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    m_root->writeFile(QStringLiteral("work/file"), "bytes");
    m_root->writeFile(QStringLiteral("work/empty"));
    m_root->makeFolder(QStringLiteral("work/folder"));
    const QByteArray base = QFile::encodeName(m_base);
    QVERIFY(mkfifo(base + "/fifo", 0644) == 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = base + "/socket";
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QVERIFY(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(makeLink("file", m_base + "/link-to-file"));
    QVERIFY(makeLink("fifo", m_base + "/link-to-fifo"));
    QVERIFY(makeLink("/dev/null", m_base + "/link-to-device"));
    QVERIFY(makeLink("nowhere", m_base + "/dangling"));
    QVERIFY(makeLink("loop", m_base + "/loop"));

    const QString path = m_base + "/" + name;
    {
        testsupport::Watchdog watchdog("opening " + name.toStdString());
        const std::unique_ptr<QFile> file = fm.openRegularFileForReading(path);
        QCOMPARE(bool(file), opens);
        if (file)
            QCOMPARE(file->readAll(), name == QLatin1String("empty") ? QByteArray() : "bytes");
        QCOMPARE(fm.contentsOfRegularFileAtPath(path).has_value(), opens);
    }
    ::close(sock);
}

void TestFileManager::contentsOfRegularFileAreReadUpToTheLimit()
{
    QByteArray large(3 << 20, 'a');
    for (qsizetype i = 0; i < large.size(); i += 4093)
        large[i] = char(i % 251);
    const QString path = m_root->writeFile(QStringLiteral("work/large"), large);
    QCOMPARE(fm.contentsOfRegularFileAtPath(path), std::optional<QByteArray>(large));
    QCOMPARE(
        fm.contentsOfRegularFileAtPath(path, 1000), std::optional<QByteArray>(large.left(1000)));
    QCOMPARE(fm.contentsOfRegularFileAtPath(path, 0), std::optional<QByteArray>(QByteArray()));

    // A file that tells a size of 0, as those of /proc do, is read to its end all the same.
    const std::optional<QByteArray> status = fm.contentsOfRegularFileAtPath("/proc/self/status");
    QVERIFY(status && status->startsWith("Name:") && status->contains("\nPid:"));
    QCOMPARE(
        fm.contentsOfRegularFileAtPath("/proc/self/status", 5), std::optional<QByteArray>("Name:"));
}

DOVREL_TEST_MAIN(TestFileManager)

#include "TestFileManager.moc"
