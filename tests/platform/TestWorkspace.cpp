#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Watchdog.h"

using platform::Workspace;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray infoPlist(const QByteArray &identifier)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        + identifier + "</string></dict></plist>\n";
}

// The processes this program started that are not reaped yet.
QList<int> childProcesses()
{
    QList<int> children;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            children.append(pid.toInt());
    }
    return children;
}

// Starts a copy of /bin/sleep at the given path; the process is killed with the object.
class SleepingCopy
{
public:
    explicit SleepingCopy(const QString &executable)
    {
        QDir().mkpath(QFileInfo(executable).absolutePath());
        if (QFile::copy(QStringLiteral("/bin/sleep"), executable)) {
            QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_process.start(executable, { QStringLiteral("60") });
            m_process.waitForStarted();
        }
    }
    ~SleepingCopy()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void simulatedVolumesAreRootThenSortedFoldersOfVolumes();
    void simulatedRootWithoutVolumesFolderIsTheOnlyVolume();
    void overrideReplacesVolumesUntilCleared();
    void realMountsStartWithTheRootFolder();
    void parseMountInfo_data();
    void parseMountInfo();

    void recorderTakesRequestsAndLaunchesNothing();
    void openAndRevealWithoutRecorderRunXdgOpen();
    void openFileOfMissingPathFails();
    void iconForFileIsNeverEmpty();
    void iconOfSpecialItemsIsTheirKindsWithoutOpeningThem();

    void runningApplicationsNameBundlesRunFromAppFolders();

private:
    std::unique_ptr<testsupport::TempMacRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_tools;
    Workspace &ws = Workspace::shared();
};

void TestWorkspace::initTestCase()
{
    // No session bus: revealing falls back to opening the folder with the stub below.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dovrel-test-bus");
}

void TestWorkspace::init()
{
    m_root = std::make_unique<testsupport::TempMacRoot>();
    m_tools = std::make_unique<QTemporaryDir>();
    // An xdg-open that records its arguments, one per line, into <tools>/xdg-open.log.
    const QString stub = m_tools->path() + "/xdg-open";
    QVERIFY(writeBytes(stub,
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.tmp\"\n"
        "mv \"$0.tmp\" \"$0.log\"\n"));
    QFile::setPermissions(
        stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("DOVREL_TOOL_FOLDER", QFile::encodeName(m_tools->path()));
}

void TestWorkspace::cleanup()
{
    ws.setRecorder(nullptr);
    ws.setMountedVolumesForTesting(std::nullopt);
    qunsetenv("DOVREL_TOOL_FOLDER");
    m_root.reset();
}

void TestWorkspace::simulatedVolumesAreRootThenSortedFoldersOfVolumes()
{
    const QString gamma = m_root->addVolume(QStringLiteral("gamma disk"));
    const QString alpha = m_root->addVolume(QStringLiteral("Alpha"));
    const QString beta = m_root->addVolume(QStringLiteral("beta"));
    m_root->writeFile(QStringLiteral("Volumes/notes.txt"), "a file is no volume");
    m_root->makeFolder(QStringLiteral("Volumes/.hidden"));
    // The Mac keeps a link to the start-up volume in /Volumes; it is not listed twice.
    QVERIFY(QFile::link(m_root->path(), m_root->path() + "/Volumes/Macintosh HD"));

    QCOMPARE(ws.mountedLocalVolumePaths(), (QStringList { m_root->path(), alpha, beta, gamma }));
}

void TestWorkspace::simulatedRootWithoutVolumesFolderIsTheOnlyVolume()
{
    QVERIFY(QDir(m_root->path() + "/Volumes").removeRecursively());
    QCOMPARE(ws.mountedLocalVolumePaths(), QStringList { m_root->path() });
}

void TestWorkspace::overrideReplacesVolumesUntilCleared()
{
    const QString volume = m_root->addVolume(QStringLiteral("Real"));
    ws.setMountedVolumesForTesting(QStringList { "/fake/one", "/fake/two" });
    QCOMPARE(ws.mountedLocalVolumePaths(), (QStringList { "/fake/one", "/fake/two" }));
    ws.setMountedVolumesForTesting(QStringList {});
    QVERIFY(ws.mountedLocalVolumePaths().isEmpty());
    ws.setMountedVolumesForTesting(std::nullopt);
    QCOMPARE(ws.mountedLocalVolumePaths(), (QStringList { m_root->path(), volume }));
}

void TestWorkspace::realMountsStartWithTheRootFolder()
{
    const QByteArray saved = qgetenv("DOVREL_SYSTEM_ROOT");
    qunsetenv("DOVREL_SYSTEM_ROOT");
    QStringList volumes = ws.mountedLocalVolumePaths();
    qputenv("DOVREL_SYSTEM_ROOT", saved);

    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.first(), QStringLiteral("/"));
    QCOMPARE(volumes.removeDuplicates(), 0);
    for (const QString &volume : volumes) {
        bool isDirectory = false;
        QVERIFY2(platform::FileManager::defaultManager().fileExistsAtPath(volume, &isDirectory)
                && isDirectory,
            qPrintable(volume));
        QVERIFY2(!volume.startsWith(QLatin1String("/proc")), qPrintable(volume));
    }
}

void TestWorkspace::parseMountInfo_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QStringList>("points");

    const QByteArray root = "22 1 252:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
    QTest::newRow("root only") << root << QStringList { "/" };
    QTest::newRow("empty text") << QByteArray() << QStringList { "/" };
    QTest::newRow("local kinds kept in order")
        << root
            + "30 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
              "31 22 0:40 / /var/lib/docker/x rw - overlay overlay rw,lowerdir=/a\n"
              "32 22 8:18 / /mnt/win rw,relatime shared:7 - fuseblk /dev/sdb2 rw\n"
              "33 22 8:19 / /data rw master:3 propagate_from:2 - btrfs /dev/sdc rw\n"
        << QStringList { "/", "/media/usb", "/var/lib/docker/x", "/mnt/win", "/data" };
    QTest::newRow("pseudo file systems left out") << root
            + "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
              "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
              "25 22 0:7 / /dev rw - devtmpfs udev rw\n"
              "26 22 0:8 / /run rw - tmpfs tmpfs rw\n"
              "27 24 0:9 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
              "28 24 0:10 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
              "29 22 0:11 / /dev/pts rw - devpts devpts rw\n"
              "34 22 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
                                                  << QStringList { "/" };
    QTest::newRow("network file systems left out") << root
            + "40 22 0:50 / /net/home rw - nfs4 server:/home rw\n"
              "41 22 0:51 / /net/share rw - cifs //server/share rw\n"
              "42 22 0:52 / /net/ssh rw - fuse.sshfs me@host: rw\n"
                                                   << QStringList { "/" };
    QTest::newRow("escaped blank, tab and backslash")
        << root
            + "50 22 8:33 / /media/My\\040Disk rw - exfat /dev/sdd1 rw\n"
              "51 22 8:34 / /media/tab\\011in\\134name rw - ext4 /dev/sdd2 rw\n"
              "52 22 8:35 / /media/not\\escape\\04 rw - ext4 /dev/sdd3 rw\n"
        << QStringList { "/", "/media/My Disk", "/media/tab\tin\\name", "/media/not\\escape\\04" };
    QTest::newRow("bytes that are not UTF-8, raw and escaped")
        << root
            + "53 22 8:36 / /media/caf\xe9 rw - ext4 /dev/sdd4 rw\n"
              "54 22 8:37 / /media/D\\377 rw - ext4 /dev/sdd5 rw\n"
        << QStringList { "/", platform::decodePath("/media/caf\xe9"),
               platform::decodePath("/media/D\xff") };
    QTest::newRow("repeated mount point listed once") << root
            + "60 22 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
              "61 60 8:2 / /boot rw - xfs /dev/sda2 rw\n"
                                                      << QStringList { "/", "/boot" };
    QTest::newRow("root not first in the text")
        << "70 22 8:1 / /home rw - ext4 /dev/sda3 rw\n" + root << QStringList { "/", "/home" };
    QTest::newRow("malformed lines skipped") << root
            + "garbage\n"
              "80 22 8:1 / /no/separator rw ext4 /dev/sda rw\n"
              "81 22 8:1 / /no/type rw -\n"
              "82 22 - ext4\n"
              "83 22 8:1 / relative rw - ext4 /dev/sda rw\n"
              "\n\n"
              "84 22 8:1 / /fine rw - ext4 /dev/sda rw"
                                             << QStringList { "/", "/fine" };
}

void TestWorkspace::parseMountInfo()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QStringList, points);
    QCOMPARE(platform::parseMountInfo(mountInfo), points);
}

void TestWorkspace::recorderTakesRequestsAndLaunchesNothing()
{
    Workspace::Recorder recorder;
    ws.setRecorder(&recorder);
    const QUrl url(QStringLiteral("https://example.com/a?b=c"));
    QVERIFY(ws.openURL(url));
    QVERIFY(ws.openFile(QStringLiteral("/missing/but/recorded")));
    QVERIFY(ws.selectFile(QStringLiteral("/x/item"), QStringLiteral("/x")));
    QVERIFY(ws.selectFile(QString(), QStringLiteral("/y")));

    QCOMPARE(recorder.openedURLs, QList<QUrl> { url });
    QCOMPARE(recorder.openedFiles, QStringList { "/missing/but/recorded" });
    QCOMPARE(
        recorder.revealed, (QList<QPair<QString, QString>> { { "/x/item", "/x" }, { "", "/y" } }));
    // A launched tool stays a child of this program until it has written its log, ended and been
    // reaped: with no child left, the missing log shows that nothing was launched.
    QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 20000);
    QVERIFY(!QFile::exists(m_tools->path() + "/xdg-open.log"));
}

void TestWorkspace::openAndRevealWithoutRecorderRunXdgOpen()
{
    const QString log = m_tools->path() + "/xdg-open.log";
    const QString file = m_root->writeFile(QStringLiteral("Users/me/Desktop/a file.txt"), "x");
    const QString desktop = QFileInfo(file).absolutePath();
    // A file in a folder whose names are not UTF-8: the tool gets the real bytes.
    const QString latinFolder = m_root->path() + "/" + platform::decodePath("D\xff");
    const QString latin = latinFolder + "/" + platform::decodePath("caf\xe9.txt");
    QVERIFY(platform::FileManager::defaultManager().createDirectoryAtPath(latinFolder, false));
    QVERIFY(
        ::close(::open(platform::encodePath(latin).constData(), O_WRONLY | O_CREAT, 0644)) == 0);

    struct Case
    {
        std::function<bool()> request;
        QByteArray expected;
    };
    const QList<Case> cases = {
        { [&] { return ws.openFile(file); }, QFile::encodeName(file) },
        { [&] { return ws.openURL(QUrl(QStringLiteral("https://example.com/x y"))); },
            "https://example.com/x%20y" },
        { [&] { return ws.openURL(QUrl::fromLocalFile(file)); }, QFile::encodeName(file) },
        { [&] { return ws.selectFile(file, QString()); }, QFile::encodeName(desktop) },
        { [&] { return ws.selectFile(file, m_root->path()); }, QFile::encodeName(m_root->path()) },
        { [&] { return ws.openFile(latin); }, platform::encodePath(latin) },
        { [&] { return ws.selectFile(latin, QString()); }, platform::encodePath(latinFolder) },
    };
    for (const Case &c : cases) {
        QFile::remove(log);
        QVERIFY(c.request());
        QTRY_COMPARE_WITH_TIMEOUT(readAll(log), c.expected + '\n', 20000);
    }
}

void TestWorkspace::openFileOfMissingPathFails()
{
    QVERIFY(!ws.openFile(m_root->path() + "/missing"));
}

void TestWorkspace::iconForFileIsNeverEmpty()
{
    const QString file = m_root->writeFile(QStringLiteral("doc.txt"), "x");
    for (const QString &path : { file, m_root->path(), m_root->path() + "/missing" })
        QVERIFY2(!ws.iconForFile(path).isNull(), qPrintable(path));
}

void TestWorkspace::iconOfSpecialItemsIsTheirKindsWithoutOpeningThem()
{
    const QByteArray base = QFile::encodeName(m_root->path());
    QVERIFY(mkfifo(base + "/fifo", 0644) == 0);
    QVERIFY(symlink("loop", base + "/loop") == 0);
    QVERIFY(symlink("fifo", base + "/link-to-fifo") == 0);
    QVERIFY(symlink("/dev/null", base + "/link-to-device") == 0);
    QVERIFY(symlink("nowhere", base + "/dangling") == 0);
    const QString first = m_root->writeFile(QStringLiteral("first.txt"), "1");
    const QString second = m_root->writeFile(QStringLiteral("second.txt"), "2");
    const QString folder = m_root->makeFolder(QStringLiteral("folder"));
    const QString latin = m_root->path() + "/" + platform::decodePath("caf\xe9.txt");
    QVERIFY(
        ::close(::open(platform::encodePath(latin).constData(), O_WRONLY | O_CREAT, 0644)) == 0);

    testsupport::Watchdog watchdog("the icons of special items");
    for (const char *name : { "fifo", "loop", "link-to-fifo", "link-to-device", "dangling" })
        QVERIFY2(!ws.iconForFile(m_root->path() + "/" + name).isNull(), name);
    // One icon per kind: items of the same kind share it, a folder's is another.
    QCOMPARE(ws.iconForFile(first).cacheKey(), ws.iconForFile(second).cacheKey());
    QCOMPARE(ws.iconForFile(latin).cacheKey(), ws.iconForFile(first).cacheKey());
    QCOMPARE(ws.iconForFile(folder).cacheKey(), ws.iconForFile(m_root->path()).cacheKey());
    QVERIFY(ws.iconForFile(folder).cacheKey() != ws.iconForFile(first).cacheKey());
}

void TestWorkspace::runningApplicationsNameBundlesRunFromAppFolders()
{
    const QString apps = m_root->makeFolder(QStringLiteral("Applications"));
    const QString bundle = apps + "/Sleepy Thing.app";
    QVERIFY(writeBytes(bundle + "/Contents/Info.plist", infoPlist("com.example.sleepy")));
    const QString nested = bundle + "/Contents/Resources/Helper.app";
    QVERIFY(writeBytes(nested + "/Contents/Info.plist", infoPlist("com.example.helper")));
    QVERIFY(writeBytes(apps + "/Bare.app/Contents/Info.plist", infoPlist("com.example.bare")));

    SleepingCopy app(bundle + "/Contents/MacOS/Sleepy Thing");
    SleepingCopy secondInstance(bundle + "/Contents/MacOS/Sleepy Thing copy");
    SleepingCopy helper(nested + "/Contents/MacOS/Helper");
    SleepingCopy outsideMacOS(apps + "/Bare.app/Contents/Resources/tool");
    SleepingCopy noPlist(apps + "/Empty.app/Contents/MacOS/Empty");
    QVERIFY(app.running() && secondInstance.running() && helper.running() && outsideMacOS.running()
        && noPlist.running());

    QStringList running = ws.runningApplicationBundleIdentifiers();
    QCOMPARE(running.count(QStringLiteral("com.example.sleepy")), 1);
    QVERIFY(running.contains(QStringLiteral("com.example.helper")));
    QVERIFY(!running.contains(QStringLiteral("com.example.bare")));
    QCOMPARE(running.removeDuplicates(), 0);

    app.stop();
    secondInstance.stop();
    QVERIFY(
        !ws.runningApplicationBundleIdentifiers().contains(QStringLiteral("com.example.sleepy")));
}

DOVREL_TEST_MAIN(TestWorkspace)

#include "TestWorkspace.moc"
