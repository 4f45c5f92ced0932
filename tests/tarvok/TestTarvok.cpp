// Tarvok run as a real process on a temporary Mac root, with stub tools recording what it starts
// (its removals and flag clearing are its own work, without a tool).
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QFile>
#include <QTest>

#include <QRegularExpression>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "JXCrashReport/AppDelegate.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/StubTools.h"
#include "tests/support/SwapAttack.h"
#include "tests/support/TestEnvironment.h"

using testsupport::argumentTexts;
using testsupport::StubTools;
using testsupport::TempMacRoot;
using testsupport::treeDigest;

namespace {

QString tarvokPath()
{
    return QStringLiteral(
        DOVREL_TEST_BUNDLE "/Contents/Resources/Tarvok.app/Contents/MacOS/Tarvok");
}

struct TarvokRun
{
    bool launched = false;
    int exitStatus = -1;
    QStringList alerts; // message texts of the alerts it showed
    QStringList logLines;
};

TarvokRun runTarvok(const QStringList &arguments = {}, const QByteArray &answers = "1000")
{
    qputenv("DOVREL_ALERT_ANSWERS", answers);
    const platform::TaskResult result = platform::runTask(tarvokPath(), arguments);
    qunsetenv("DOVREL_ALERT_ANSWERS");
    TarvokRun run;
    run.launched = result.launched;
    run.exitStatus = result.exitStatus;
    for (const QByteArray &line : result.standardOutput.split('\n')) {
        if (line.startsWith("alert: "))
            run.alerts.append(QString::fromUtf8(line.mid(7)));
    }
    for (const QByteArray &line : result.standardError.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("QStandardPaths"))
            run.logLines.append(QString::fromUtf8(line));
    }
    return run;
}

const QString leftOverMessage = QStringLiteral(
    "Dovrel failed to change the permissions because of System Integrity Protection module.");

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A folder tree outside every trash folder that an attack points at.
QString makeOutsideTree(const QString &base)
{
    const QString outside = base + QStringLiteral("/outside");
    QDir().mkpath(outside + QStringLiteral("/deep"));
    for (const char *name : { "precious.txt", ".DS_Store", "deep/inner.txt" }) {
        QFile file(outside + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("keep me: ") + name);
    }
    return outside;
}

// A file system with 1024-byte blocks mounted over a folder, so that sizes in whole kilobyte
// blocks can be laid out exactly. Needs root and loop devices; unavailable otherwise.
class KilobyteFileSystem
{
public:
    explicit KilobyteFileSystem(const QString &mountPoint)
        : m_mountPoint(mountPoint)
    {
        m_image = QDir::tempPath() + QStringLiteral("/dovrel-1k-%1.img").arg(getpid());
        QFile::remove(m_image);
        const auto make = platform::runTask(QStringLiteral("/sbin/mkfs.ext4"),
            { QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-b"),
                QStringLiteral("1024"), QStringLiteral("-O"), QStringLiteral("^has_journal"),
                m_image, QStringLiteral("4096") });
        if (!make.launched || make.exitStatus != 0)
            return;
        const auto mount = platform::runTask(QStringLiteral("mount"),
            { QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mountPoint });
        m_mounted = mount.launched && mount.exitStatus == 0;
        if (m_mounted)
            QDir(m_mountPoint).removeRecursively(); // lost+found
        QDir().mkpath(m_mountPoint);
    }
    ~KilobyteFileSystem()
    {
        if (m_mounted)
            platform::runTask(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint });
        QFile::remove(m_image);
    }
    bool isMounted() const { return m_mounted; }

private:
    QString m_mountPoint;
    QString m_image;
    bool m_mounted = false;
};

quint64 duKilobytes(const QString &path)
{
    const auto du = platform::runTask(QStringLiteral("/usr/bin/du"),
        { QStringLiteral("-k"), QStringLiteral("-d"), QStringLiteral("0"), path });
    return du.standardOutput.split('\t').value(0).toULongLong();
}

} // namespace

class TestTarvok : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<StubTools> m_tools;

    QString home() const { return m_root->trashPath(); }
    QString write(const QString &relative, const QByteArray &bytes = "x")
    {
        return m_root->writeFile(relative, bytes);
    }
    QString homeRelative(const QString &name) const
    {
        return QStringLiteral("Users/%1/.Trash/%2").arg(platform::loginName(), name);
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_tools = std::make_unique<StubTools>();
        for (const char *tool : { "rm", "chflags", "tmutil" })
            m_tools->add(QLatin1String(tool));
    }
    void cleanup()
    {
        m_tools.reset();
        m_root.reset();
    }

    void emptyTrashesQuitAtOnceWithoutAlert()
    {
        const TarvokRun run = runTarvok();
        QVERIFY(run.launched);
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(run.alerts.isEmpty());
    }

    void emptiesHomeAndVolumeTrashesDsStoreIncluded()
    {
        write(homeRelative(QStringLiteral("a.txt")));
        write(homeRelative(QStringLiteral(".DS_Store")));
        write(homeRelative(QStringLiteral("folder/inner.txt")));
        const QString volume = m_root->addVolume(QStringLiteral("Data"));
        const QString trashes = volume + QStringLiteral("/.Trashes");
        write(QStringLiteral("Volumes/Data/.Trashes/501/.DS_Store"));
        write(QStringLiteral("Volumes/Data/.Trashes/501/b.txt"));
        write(QStringLiteral("Volumes/Data/.Trashes/502/c.txt"));
        write(QStringLiteral("Volumes/Data/.Trashes/.DS_Store"));

        const TarvokRun run = runTarvok();
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(run.alerts.isEmpty());
        QVERIFY(namesIn(home()).isEmpty());
        QVERIFY(namesIn(trashes + QStringLiteral("/501")).isEmpty());
        QVERIFY(namesIn(trashes + QStringLiteral("/502")).isEmpty());
        QCOMPARE(namesIn(trashes), (QStringList { ".DS_Store", "501", "502" }));

        // No tool removes or clears flags: only the backup tool is started.
        QVERIFY(m_tools->callsOf(QStringLiteral("rm")).isEmpty());
        QVERIFY(m_tools->callsOf(QStringLiteral("chflags")).isEmpty());
        // The backup tool is asked about the per-user folders, never about ".DS_Store".
        QStringList backups;
        for (const auto &call : m_tools->resolvedCallsOf(QStringLiteral("tmutil")))
            backups.append(argumentTexts(call).join(QLatin1Char(' ')));
        backups.sort();
        QCOMPARE(
            backups, (QStringList { "delete " + trashes + "/501", "delete " + trashes + "/502" }));
    }

    void emptiesVolume502WithoutA501()
    {
        m_root->addVolume(QStringLiteral("Data"));
        write(QStringLiteral("Volumes/Data/.Trashes/502/only.txt"));
        const TarvokRun run = runTarvok();
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(namesIn(m_root->path() + QStringLiteral("/Volumes/Data/.Trashes/502")).isEmpty());
    }

    void withoutTheMacToolsTheStandInsRun()
    {
        // No tmutil on the search path: nothing stands in for the backup tool; Tarvok's own walk
        // clears the flags (no chattr or chflags runs).
        m_tools->remove(QStringLiteral("chflags"));
        m_tools->remove(QStringLiteral("tmutil"));
        m_tools->add(QStringLiteral("chattr"));
        m_tools->restrictPathTo({ QStringLiteral("rm"), QStringLiteral("chattr") });
        m_root->addVolume(QStringLiteral("Data"));
        write(QStringLiteral("Volumes/Data/.Trashes/501/b.txt"));
        const QString top = write(homeRelative(QStringLiteral("a.txt")));
        const QString inner = write(homeRelative(QStringLiteral("folder/deeper/inner.txt")));
        const bool flags = testsupport::setImmutable(inner, true)
            && testsupport::setImmutable(top, true)
            && testsupport::setImmutable(home() + QStringLiteral("/folder"), true);
        const TarvokRun run = runTarvok();
        for (const QString &path : { inner, top, home() + QStringLiteral("/folder") })
            testsupport::setImmutable(path, false); // in case one stayed
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(namesIn(home()).isEmpty());
        QVERIFY(namesIn(m_root->path() + QStringLiteral("/Volumes/Data/.Trashes/501")).isEmpty());
        QVERIFY(m_tools->callsOf(QStringLiteral("chattr")).isEmpty());
        QVERIFY(m_tools->callsOf(QStringLiteral("tmutil")).isEmpty());
        QVERIFY(m_tools->callsOf(QStringLiteral("chflags")).isEmpty());
        if (!flags)
            QSKIP("the file system here keeps no immutable attribute (the rest was checked)");
    }

    void immutableEntryIsFreedThenRemoved()
    {
        // The flag clearing frees the immutable file that kept the removal away.
        const QString stuck = write(homeRelative(QStringLiteral("stuck.txt")));
        const auto set
            = platform::runTask(QStringLiteral("chattr"), { QStringLiteral("+i"), stuck });
        if (!set.launched || set.exitStatus != 0)
            QSKIP("the file system here keeps no immutable attribute");
        const TarvokRun run = runTarvok({ stuck });
        if (QFile::exists(stuck))
            platform::runTask(QStringLiteral("chattr"), { QStringLiteral("-i"), stuck });
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(!QFile::exists(stuck));
    }

    void specialFilesLoopsAndUnreadableFoldersAreRemovedWithoutBlocking()
    {
        // The flag clearing and the removal meet a named pipe, a socket, link loops, a link to a
        // folder outside and a folder nobody may read.
        const QByteArray trash = platform::encodePath(home());
        const QString outside = makeOutsideTree(m_root->path());
        QCOMPARE(::mkfifo(trash + "/pipe", 0644), 0);
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = trash + "/sock";
        QVERIFY(size_t(socketPath.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(sock);
        QVERIFY(QFile::link(QStringLiteral("loop"), home() + QStringLiteral("/loop")));
        QVERIFY(QFile::link(QStringLiteral("."), home() + QStringLiteral("/self")));
        QVERIFY(QFile::link(outside, home() + QStringLiteral("/outside")));
        const QString closed = write(homeRelative(QStringLiteral("closed/inner.txt")));
        QVERIFY(QFile::setPermissions(home() + QStringLiteral("/closed"), {}));
        m_root->addVolume(QStringLiteral("Data"));
        QDir().mkpath(m_root->path() + QStringLiteral("/Volumes/Data/.Trashes/501"));
        QCOMPARE(::mkfifo(platform::encodePath(m_root->path()) + "/Volumes/Data/.Trashes/501/pipe",
                     0644),
            0);
        const QByteArray before = treeDigest(outside);

        const TarvokRun run = runTarvok();
        QCOMPARE(run.exitStatus, 0);
        QFile::setPermissions(home() + QStringLiteral("/closed"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); // in case it stayed
        if (geteuid() == 0)
            QVERIFY(namesIn(home()).isEmpty());
        else
            QCOMPARE(namesIn(home()), QStringList { QStringLiteral("closed") });
        QVERIFY(namesIn(m_root->path() + QStringLiteral("/Volumes/Data/.Trashes/501")).isEmpty());
        QCOMPARE(treeDigest(outside), before);
    }

    void startupVolumeTrashesCountButAreNeverEmptied_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("the button") << QByteArray("1000");
        QTest::newRow("closed otherwise") << QByteArray("1001");
    }
    void startupVolumeTrashesCountButAreNeverEmptied()
    {
        QFETCH(QByteArray, answer);
        const QString kept
            = write(QStringLiteral(".Trashes/501/big.bin"), QByteArray(1200 * 1024, 'z'));
        const TarvokRun run = runTarvok({}, answer);
        QCOMPARE(run.exitStatus, 0); // quits after the alert, however it was closed
        QCOMPARE(run.alerts, QStringList { leftOverMessage });
        QVERIFY(QFile::exists(kept));
        QVERIFY(m_tools->callsOf(QStringLiteral("tmutil")).isEmpty());
    }

    void leftOverLimitIsMoreThanAMillionBytes_data()
    {
        QTest::addColumn<quint64>("blocks");
        QTest::addColumn<bool>("alert");
        QTest::newRow("976 blocks, 999424 bytes") << quint64(976) << false;
        QTest::newRow("977 blocks, 1000448 bytes") << quint64(977) << true;
    }
    void leftOverLimitIsMoreThanAMillionBytes()
    {
        QFETCH(quint64, blocks);
        QFETCH(bool, alert);
        if (geteuid() != 0)
            QSKIP("laying out exact kilobyte blocks needs a mounted file system (root)");
        // The start-up volume's ".Trashes" on a file system of 1024-byte blocks, so that the total
        // (the home Trash plus that folder) is exactly the number of blocks wanted.
        const QString trashes = m_root->path() + QStringLiteral("/.Trashes");
        QDir().mkpath(trashes);
        KilobyteFileSystem fileSystem(trashes);
        if (!fileSystem.isMounted())
            QSKIP("no loop device to mount a file system of 1024-byte blocks");
        const quint64 base = duKilobytes(home()) + duKilobytes(trashes);
        QVERIFY(blocks > base);
        write(QStringLiteral(".Trashes/fill.bin"),
            QByteArray(qsizetype((blocks - base) * 1024), 'f'));
        QCOMPARE(duKilobytes(home()) + duKilobytes(trashes), blocks);

        const TarvokRun run = runTarvok();
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(run.alerts, alert ? QStringList { leftOverMessage } : QStringList());
    }

    void leftOverAlertHasOneButtonAndTheGuidePageOnTheServerHost_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("authority"); // empty: the host the bundle was built with
        QTest::newRow("no setting") << QString("") << QString();
        QTest::newRow("a host") << QString("guide.example.org") << QString("guide.example.org");
        QTest::newRow("a host and a port")
            << QString("127.0.0.1:8080") << QString("127.0.0.1:8080");
    }
    void leftOverAlertHasOneButtonAndTheGuidePageOnTheServerHost()
    {
        QFETCH(QString, setting);
        QFETCH(QString, authority);
        platform::Bundle::setMainBundlePath(
            QStringLiteral(DOVREL_TEST_BUNDLE "/Contents/Resources/Tarvok.app"));
        platform::Defaults::resetForTesting();
        platform::Defaults::standard().setObject(setting, QStringLiteral("ServerHost"));
        if (authority.isEmpty())
            authority
                = platform::Bundle::main().objectForInfoDictionaryKey("ServerHost").toString();
        QVERIFY(!authority.isEmpty());

        const platform::Alert alert = leftOverAlert();
        platform::Defaults::standard().removeObjectForKey(QStringLiteral("ServerHost"));
        platform::Defaults::resetForTesting();
        platform::Bundle::setMainBundlePath(QStringLiteral(DOVREL_TEST_BUNDLE));
        QCOMPARE(alert.messageText, leftOverMessage);
        QCOMPARE(alert.buttons(), QStringList { QStringLiteral(" Ok ") });
        QCOMPARE(alert.informativeText,
            QStringLiteral(
                "You need to disable system Integrity Protection module on macOS, http://")
                + authority
                + QStringLiteral("/guide/how-to-disable-system-integrity-protection-module.html"));
    }

    void givenPathsAloneAreRemoved()
    {
        const QString a = write(homeRelative(QStringLiteral("a.txt")));
        const QString b = write(homeRelative(QStringLiteral("b.txt")));
        m_root->addVolume(QStringLiteral("Data"));
        const QString c = write(QStringLiteral("Volumes/Data/.Trashes/502/c.txt"));
        const QString d = write(QStringLiteral("Volumes/Data/.Trashes/502/d.txt"));
        const QString inside = write(homeRelative(QStringLiteral("folder/inner.txt")));
        const QString outsideFile = write(QStringLiteral("Users/elsewhere.txt"));

        const TarvokRun run
            = runTarvok({ a, c, inside, outsideFile, home() + QStringLiteral("/../elsewhere.txt"),
                QStringLiteral("b.txt"), home() + QStringLiteral("/gone.txt") });
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(!QFile::exists(a));
        QVERIFY(!QFile::exists(c));
        QVERIFY(QFile::exists(b));
        QVERIFY(QFile::exists(d));
        QVERIFY(QFile::exists(inside)); // below an entry, not an entry itself
        QVERIFY(QFile::exists(outsideFile));
        QCOMPARE(run.logLines.filter(QStringLiteral("Refused")).size(), 5);
        QVERIFY(m_tools->callsOf(QStringLiteral("tmutil")).isEmpty());
    }

    void givenPathsAreMeasuredForTheAlert()
    {
        // An entry that cannot be removed is what is left; nothing else is measured. The
        // append-only attribute keeps even root away, and Tarvok clears only the immutable one.
        const QString big
            = write(homeRelative(QStringLiteral("big.bin")), QByteArray(1100000, 'b'));
        const QString small = write(homeRelative(QStringLiteral("small.bin")), QByteArray(10, 's'));
        write(QStringLiteral(".Trashes/elsewhere.bin"), QByteArray(1200000, 'e'));
        const testsupport::RemovalFlag bigFlag(big, testsupport::RemovalFlag::AppendOnly);
        const testsupport::RemovalFlag smallFlag(small, testsupport::RemovalFlag::AppendOnly);
        if (!bigFlag.ok() || !smallFlag.ok())
            QSKIP("the append-only attribute needs root and a file system that keeps it");
        QCOMPARE(runTarvok({ small }).alerts, QStringList());
        QCOMPARE(runTarvok({ big }).alerts, QStringList { leftOverMessage });
    }

    void namesThatAreNotUtf8OrStartWithADash_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9\xff.txt");
        QTest::newRow("leading dash") << QByteArray("-rf");
        QTest::newRow("newline") << QByteArray("two\nlines");
    }
    void namesThatAreNotUtf8OrStartWithADash()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = platform::encodePath(home()) + '/' + name;
        {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const QString kept = write(homeRelative(QStringLiteral("kept.txt")));
        const TarvokRun run = runTarvok({ platform::decodePath(path) });
        QCOMPARE(run.exitStatus, 0);
        struct stat st
        {
        };
        const bool removed = ::lstat(path.constData(), &st) != 0;
        ::unlink(path.constData()); // a name the temporary folder's clean-up cannot spell
        QVERIFY(removed);
        QVERIFY(QFile::exists(kept));
    }

    void rootNeverFollowsAPlantedLink_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::newRow("home Trash is a link") << QStringLiteral("home");
        QTest::newRow(".Trashes/501 is a link") << QStringLiteral("501");
        QTest::newRow(".Trashes is a link") << QStringLiteral("trashes");
        QTest::newRow("entry is a link to a folder") << QStringLiteral("entry");
        QTest::newRow("entry given through a linked trash") << QStringLiteral("given");
        QTest::newRow("entry given with ..") << QStringLiteral("dotdot");
    }
    void rootNeverFollowsAPlantedLink()
    {
        QFETCH(QString, attack);
        if (geteuid() != 0)
            QSKIP("the link attacks matter where Tarvok runs as root");
        const QString outside = makeOutsideTree(m_root->path());
        const QString volume = m_root->addVolume(QStringLiteral("Data"));
        QStringList arguments;
        if (attack == QLatin1String("home") || attack == QLatin1String("given")) {
            QDir(home()).removeRecursively();
            QVERIFY(QFile::link(outside, home()));
            if (attack == QLatin1String("given"))
                arguments << home() + QStringLiteral("/precious.txt");
        } else if (attack == QLatin1String("501")) {
            QDir().mkpath(volume + QStringLiteral("/.Trashes"));
            QVERIFY(QFile::link(outside, volume + QStringLiteral("/.Trashes/501")));
        } else if (attack == QLatin1String("trashes")) {
            write(QStringLiteral("outside/501/in501.txt"));
            QVERIFY(QFile::link(outside, volume + QStringLiteral("/.Trashes")));
        } else if (attack == QLatin1String("entry")) {
            QVERIFY(QFile::link(outside, home() + QStringLiteral("/planted")));
        } else if (attack == QLatin1String("dotdot")) {
            QDir().mkpath(volume + QStringLiteral("/.Trashes/501"));
            arguments << volume + QStringLiteral("/.Trashes/501/../../../../outside/precious.txt");
        }
        const QByteArray before = treeDigest(outside);

        const TarvokRun run = runTarvok(arguments);
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(treeDigest(outside), before);
        if (attack == QLatin1String("entry")) {
            // The link itself went, as a link.
            QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/planted"))
                && !QFileInfo(home() + QStringLiteral("/planted")).isSymLink());
        } else {
            QVERIFY2(!run.logLines.filter(QRegularExpression(QStringLiteral("Skipped|Refused")))
                          .isEmpty(),
                qPrintable(run.logLines.join(QLatin1Char('\n'))));
        }
    }

    void swapLoopLeadsTheFlagClearingAndRemovalNowhereOutside()
    {
        // Root's Tarvok clears the flags below the home Trash with its own walk while the Trash's
        // owner swaps a folder in it, and the Trash itself, for links to a victim tree, again and
        // again; Tarvok runs again and again meanwhile.
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("the attacker drops from root to an unprivileged user");
        QCOMPARE(::chmod(platform::encodePath(m_root->path()).constData(), 0755), 0);
        testsupport::VictimTree victim(m_root->path());
        if (!victim.flagged())
            QSKIP("the file system here keeps no immutable attribute");
        const QString trash = home();
        QCOMPARE(::chown(platform::encodePath(m_root->homePath()).constData(), uid, gid), 0);
        QCOMPARE(::chmod(platform::encodePath(trash).constData(), 0777), 0);
        testsupport::SwapAttack attack(
            { { trash + "/sub", trash + "/sub link" }, { trash, trash + " link" } }, victim.path(),
            uid, gid);
        QVERIFY(attack.started());
        const int runs = attack.repeatWhileSwapping([] { return runTarvok().exitStatus == 0; });
        QVERIFY(runs > 1);
        QVERIFY(victim.untouched());
    }

    void toolsPlantedInTheTrashNeverRunWhatEverPathSays()
    {
        // With "." and an empty entry first on PATH, tools planted in the Trash (where root runs
        // its tools) would run as root if PATH were searched.
        m_tools.reset(); // the real tools of the system
        const QString marker = m_root->path() + QStringLiteral("/planted tool ran");
        for (const char *tool : { "rm", "chflags", "chattr", "tmutil", "du", "shred", "srm" })
            testsupport::writeScript(home() + QLatin1Char('/') + QLatin1String(tool),
                "touch '" + platform::encodePath(marker) + "'\n");
        write(homeRelative(QStringLiteral("folder/inner.txt")));
        QProcess tarvok;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            QStringLiteral("PATH"), QStringLiteral(".::") + platform::decodePath(qgetenv("PATH")));
        environment.remove(QStringLiteral("DOVREL_TOOL_FOLDER"));
        tarvok.setProcessEnvironment(environment);
        tarvok.setWorkingDirectory(home());
        tarvok.start(tarvokPath(), {});
        QVERIFY(tarvok.waitForFinished(60000));
        QCOMPARE(tarvok.exitCode(), 0);
        QVERIFY(!QFile::exists(marker));
        QVERIFY(namesIn(home()).isEmpty()); // the planted tools were removed too
    }

    void loginNameComesFromTheElevatingUser_data()
    {
        QTest::addColumn<bool>("ownedByRoot");
        QTest::newRow("the user's own Trash is emptied") << false;
        // A root-owned folder renamed to ".Trash" in the user's home: the user could not have
        // removed a thing in it.
        QTest::newRow("a root-owned folder at its place is left") << true;
    }
    void loginNameComesFromTheElevatingUser()
    {
        // Under pkexec or sudo the home Trash is the user's, not root's.
        QFETCH(bool, ownedByRoot);
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("acting for another user needs root");
        const QString entry = write(QStringLiteral("Users/nobody/.Trash/n.txt"));
        const QString trash = m_root->path() + QStringLiteral("/Users/nobody/.Trash");
        if (!ownedByRoot)
            QCOMPARE(::chown(platform::encodePath(trash).constData(), uid, gid), 0);
        const QString mine = write(homeRelative(QStringLiteral("mine.txt")));
        qputenv("PKEXEC_UID", QByteArray::number(uid));
        const TarvokRun run = runTarvok();
        qunsetenv("PKEXEC_UID");
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(QFile::exists(entry), ownedByRoot);
        QVERIFY(QFile::exists(mine));
        QCOMPARE(
            run.logLines.contains(
                QStringLiteral("Skipped the trash folder %1: owned by another user").arg(trash)),
            ownedByRoot);
    }

    void aHardLinkToALockedFileLeavesItLocked()
    {
        // The user's hard link in the Trash to a file the administrator locked later: Tarvok never
        // unlocks a file that has names elsewhere; the link stays, as what is left.
        if (geteuid() != 0)
            QSKIP("the immutable attribute needs root");
        const QString locked = write(QStringLiteral("Library/locked.conf"), "locked on purpose");
        const QString link = home() + QStringLiteral("/link.conf");
        QCOMPARE(::link(platform::encodePath(locked).constData(),
                     platform::encodePath(link).constData()),
            0);
        if (!testsupport::setImmutable(locked, true))
            QSKIP("the file system here keeps no immutable attribute");
        const TarvokRun run = runTarvok();
        const bool stillLocked = testsupport::isImmutable(locked);
        testsupport::setImmutable(locked, false);
        QCOMPARE(run.exitStatus, 0);
        QVERIFY(stillLocked);
        QVERIFY(QFileInfo::exists(link));
    }

    void aBindMountDeepInsideAnEntryKeepsItsSource()
    {
        if (geteuid() != 0)
            QSKIP("mounting needs root");
        const QString outside = makeOutsideTree(m_root->path());
        const QByteArray before = treeDigest(outside);
        const QString mountPoint = home() + QStringLiteral("/Project/a/b/mnt");
        write(homeRelative(QStringLiteral("Project/a/loose.txt")));
        QDir().mkpath(mountPoint);
        // Tarvok is another process: the bind mount is made where it sees it, and undone after.
        const auto bind = platform::runTask(
            QStringLiteral("mount"), { QStringLiteral("--bind"), outside, mountPoint });
        if (!bind.launched || bind.exitStatus != 0)
            QSKIP("no bind mount here");
        const TarvokRun run = runTarvok();
        platform::runTask(QStringLiteral("umount"), { QStringLiteral("-l"), mountPoint });
        QCOMPARE(run.exitStatus, 0);
        QCOMPARE(treeDigest(outside), before);
        QVERIFY(!QFile::exists(home() + QStringLiteral("/Project/a/loose.txt")));
    }

    void anUnprivilegedTarvokEmptiesAVolumeTrashThroughAnUnreadableTrashes()
    {
        // The Mac's ".Trashes" is root's with mode 1333: its users may search it, never list it.
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("the user is a child dropped from root to an unprivileged user");
        QCOMPARE(::chmod(platform::encodePath(m_root->path()).constData(), 0755), 0);
        const QString volume = m_root->addVolume(QStringLiteral("Data"));
        const QString trash = volume + QStringLiteral("/.Trashes/501");
        const QString item = write(QStringLiteral("Volumes/Data/.Trashes/501/a.txt"));
        for (const QString &path : { trash, item })
            QCOMPARE(::chown(platform::encodePath(path).constData(), uid, gid), 0);
        QCOMPARE(
            ::chmod(platform::encodePath(volume + QStringLiteral("/.Trashes")).constData(), 01333),
            0);
        const testsupport::CappedRun run
            = testsupport::runAsUser(uid, gid, [] { return runTarvok().exitStatus == 0; });
        QVERIFY2(run.ok, qPrintable(run.how));
        QVERIFY(!QFileInfo::exists(item));
    }
};

DOVREL_TEST_MAIN(TestTarvok)
#include "TestTarvok.moc"
