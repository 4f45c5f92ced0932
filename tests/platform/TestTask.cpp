#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathCodec.h"
#include "platform/Task.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/TestEnvironment.h"

using platform::runTask;
using platform::TaskResult;

namespace {

// Writes an executable shell script.
QString writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder held open, as a trash folder is.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    { }
    ~HeldFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The unprivileged user "nobody" as a tool can be run as.
std::optional<platform::TaskUser> nobody()
{
    const passwd *entry = getpwnam("nobody");
    return entry ? platform::taskUserForUid(entry->pw_uid) : std::nullopt;
}

// The values of a line "Name:\t..." of /proc/<pid>/status.
QList<QByteArray> statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).simplified().split(' ');
    }
    return {};
}

QStringList splitOnNul(const QByteArray &bytes)
{
    QStringList parts;
    for (const QByteArray &part : bytes.split('\0'))
        parts.append(platform::decodePath(part));
    parts.removeLast(); // after the last terminator
    return parts;
}

} // namespace

class TestTask : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void runCapturesOutputErrorAndExitStatus();
    void runReportsSignalAsStatusAbove128();
    void runGivesEmptyStandardInput();
    void argumentsArriveUnchanged_data();
    void argumentsArriveUnchanged();
    void pathArgumentCarriesTheNamesRealBytes();
    void argumentHoldingNulIsNotLaunched();
    void largeOutputOnBothPipesDoesNotBlock();
    void unlaunchableToolIsNotLaunched_data();
    void unlaunchableToolIsNotLaunched();
    void bareNameIsFoundInTheStandardFoldersNeverOnPath();
    void testToolFolderComesFirstAndCanBeTheOnlyOne();
    void rootTakesATestToolFolderOnlyWhenItIsRootsAlone();
    void pathWithSlashIsNotSearched();
    void concurrentRunsKeepTheirOwnOutput();
    void detachedLaunchRunsWithoutWaitingAndLeavesNoZombie();
    void detachedLaunchOfMissingToolFails();
    void userRunHoldsTheUsersIdsAndGroupsAlone();
    void userRunStartsInTheFolderWithTheUsersRightsAlone();
    void userRunStartsNothingWhenAStepFails_data();
    void userRunStartsNothingWhenAStepFails();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTask::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTask::runCapturesOutputErrorAndExitStatus()
{
    const TaskResult result = runTask(
        QStringLiteral("/bin/sh"), { "-c", "printf 'to out'; printf 'to err' >&2; exit 3" });
    QVERIFY(result.launched);
    QCOMPARE(result.exitStatus, 3);
    QCOMPARE(result.standardOutput, QByteArray("to out"));
    QCOMPARE(result.standardError, QByteArray("to err"));

    const TaskResult ok = runTask(QStringLiteral("/bin/echo"), { "hello" });
    QCOMPARE(ok.exitStatus, 0);
    QCOMPARE(ok.standardOutput, QByteArray("hello\n"));
    QVERIFY(ok.standardError.isEmpty());
}

void TestTask::runReportsSignalAsStatusAbove128()
{
    const TaskResult result = runTask(QStringLiteral("/bin/sh"), { "-c", "kill -TERM $$" });
    QVERIFY(result.launched);
    QCOMPARE(result.exitStatus, 128 + SIGTERM);
}

void TestTask::runGivesEmptyStandardInput()
{
    // cat reading the caller's terminal or a pipe nobody closes would never end.
    const TaskResult result = runTask(QStringLiteral("cat"), {});
    QVERIFY(result.launched);
    QCOMPARE(result.exitStatus, 0);
    QVERIFY(result.standardOutput.isEmpty());
}

void TestTask::argumentsArriveUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("blanks") << QStringList { "two words", "  lead and trail  ", "tab\there" };
    QTest::newRow("quotes") << QStringList { "it's", "say \"hi\"", "`date`", "\\back\\slash" };
    QTest::newRow("shell syntax") << QStringList { "$HOME", "*", "a;b", "a|b", "$(id)", "> out" };
    QTest::newRow("empty argument") << QStringList { "", "after empty", "" };
    QTest::newRow("options and newlines") << QStringList { "-n", "--", "line\nbreak" };
    QTest::newRow("unicode") << QStringList { "caf\u00e9", "\u65e5\u672c", "\U0001F600" };
    QTest::newRow("names that are not UTF-8")
        << QStringList { platform::decodePath("/Trash/caf\xe9.txt"),
               platform::decodePath("\xff\xfe"),
               platform::decodePath("x\xc0\xaf"
                                    "y") };
}

void TestTask::argumentsArriveUnchanged()
{
    QFETCH(QStringList, arguments);
    const QString stub
        = writeScript(m_dir->path() + "/args", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done\n");
    const TaskResult result = runTask(stub, arguments);
    QVERIFY(result.launched);
    QCOMPARE(splitOnNul(result.standardOutput), arguments);
}

void TestTask::pathArgumentCarriesTheNamesRealBytes()
{
    // A file whose name is not UTF-8, measured by a real tool: with any other bytes than the
    // name's own it would find nothing.
    const QByteArray name = QFile::encodeName(m_dir->path()) + "/caf\xe9.txt";
    FILE *file = std::fopen(name.constData(), "wb");
    QVERIFY(file);
    std::fputs("twelve bytes", file);
    std::fclose(file);
    const QString path = platform::decodePath(name);
    const TaskResult result = runTask(QStringLiteral("wc"), { QStringLiteral("-c"), path });
    QCOMPARE(result.exitStatus, 0);
    QCOMPARE(result.standardOutput, QByteArray("12 ") + name + "\n");
    QVERIFY(::unlink(name.constData()) == 0); // QTemporaryDir cannot remove such a name
}

void TestTask::argumentHoldingNulIsNotLaunched()
{
    // The tool would see the argument cut at the U+0000: "/tmp" for "/tmp<NUL>/x".
    const QString marker = m_dir->path() + "/ran";
    const QString stub = writeScript(m_dir->path() + "/touch", "touch '" + marker.toUtf8() + "'\n");
    const QString cut = m_dir->path() + QChar(u'\0') + "/x";
    QVERIFY(!runTask(stub, { cut }).launched);
    QVERIFY(!platform::launchDetached(stub, { cut }));
    QVERIFY(runTask(stub, { "fine" }).launched);
    QVERIFY(QFile::exists(marker));
    QFile::remove(marker);
    QVERIFY(!runTask(stub + QChar(u'\0'), {}).launched);
    QVERIFY(!QFile::exists(marker));
}

void TestTask::largeOutputOnBothPipesDoesNotBlock()
{
    // A megabyte on standard error before anything on standard output: a reader that drained
    // only one pipe at a time would leave the tool stuck on a full pipe.
    const TaskResult result = runTask(QStringLiteral("/bin/sh"),
        { "-c",
            "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero; "
            "head -c 1000 /dev/zero | tr '\\0' f >&2" });
    QVERIFY(result.launched);
    QCOMPARE(result.exitStatus, 0);
    QCOMPARE(result.standardOutput.size(), 3000000);
    QCOMPARE(result.standardError.size(), 1048576 + 1000);
    QCOMPARE(result.standardError.count('e'), 1048576);
    QVERIFY(result.standardError.endsWith(QByteArray(1000, 'f')));
}

void TestTask::unlaunchableToolIsNotLaunched_data()
{
    QTest::addColumn<QString>("launchPath");
    QTest::newRow("missing absolute path") << "/nonexistent/tool";
    QTest::newRow("missing on PATH") << "dovrel-no-such-tool-anywhere";
    QTest::newRow("not executable") << "@notexec";
    QTest::newRow("a folder") << "@";
    QTest::newRow("empty") << "";
}

void TestTask::unlaunchableToolIsNotLaunched()
{
    QFETCH(QString, launchPath);
    QFile plain(m_dir->path() + "/notexec");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho ran\n");
    plain.close();
    launchPath.replace(QLatin1Char('@'), m_dir->path() + "/");
    if (launchPath.endsWith(QLatin1String("notexec")) && geteuid() == 0)
        QSKIP("the super-user may run a file without execute permission");

    const TaskResult result = runTask(launchPath, { "x" });
    QVERIFY(!result.launched);
    QCOMPARE(result.exitStatus, -1);
    QVERIFY(result.standardOutput.isEmpty());
}

void TestTask::bareNameIsFoundInTheStandardFoldersNeverOnPath()
{
    // Tools planted where the inherited PATH points, "." and an empty entry included, never run;
    // the child's PATH is the standard one, whatever this process has.
    const QString marker = m_dir->path() + "/planted ran";
    for (const char *tool : { "rm", "printenv", "sh" })
        writeScript(m_dir->path() + "/" + tool, "touch '" + QFile::encodeName(marker) + "'\n");
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldTools = qgetenv("DOVREL_TOOL_FOLDER");
    qunsetenv("DOVREL_TOOL_FOLDER");
    qputenv("PATH", ".::" + QFile::encodeName(m_dir->path()) + ':' + oldPath);
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const TaskResult environment = runTask(QStringLiteral("printenv"), { "PATH" });
    const TaskResult shell = runTask(QStringLiteral("sh"), { "-c", "echo $PATH" });
    QFile victim(m_dir->path() + "/victim");
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.close();
    const TaskResult removal = runTask(QStringLiteral("rm"), { "victim" });
    QDir::setCurrent(oldCwd);
    qputenv("PATH", oldPath);
    if (!oldTools.isNull())
        qputenv("DOVREL_TOOL_FOLDER", oldTools);

    QVERIFY(!QFile::exists(marker));
    QCOMPARE(environment.standardOutput, QByteArray(platform::standardToolSearchPath) + '\n');
    QCOMPARE(shell.standardOutput, QByteArray(platform::standardToolSearchPath) + '\n');
    QCOMPARE(removal.exitStatus, 0);
    QVERIFY(!victim.exists()); // the real rm ran
    QCOMPARE(platform::systemToolPath(QStringLiteral("rm")).section('/', -1), QStringLiteral("rm"));
    QVERIFY(platform::systemToolPath(QStringLiteral("rm")).startsWith('/'));
    QVERIFY(platform::systemToolPath(QStringLiteral("dovrel-no-such-tool-anywhere")).isEmpty());
    QVERIFY(platform::systemToolPath(QStringLiteral("../bin/rm")).isEmpty());
}

void TestTask::testToolFolderComesFirstAndCanBeTheOnlyOne()
{
    const QString record = m_dir->path() + "/record";
    writeScript(m_dir->path() + "/du",
        "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + QFile::encodeName(record)
            + "'; done\necho stub\n");
    const QByteArray oldTools = qgetenv("DOVREL_TOOL_FOLDER");
    qputenv("DOVREL_TOOL_FOLDER", QFile::encodeName(m_dir->path()));
    const TaskResult result = runTask(QStringLiteral("du"), { "-sk", "/a folder/with 'quotes'" });
    const bool echoFromTheSystem = runTask(QStringLiteral("echo"), { "x" }).launched;
    QFile only(m_dir->path() + "/.only");
    QVERIFY(only.open(QIODevice::WriteOnly));
    only.close();
    const bool echoWithOnlyStubs = runTask(QStringLiteral("echo"), { "x" }).launched;
    qputenv("DOVREL_TOOL_FOLDER", oldTools);

    QVERIFY(result.launched);
    QCOMPARE(result.standardOutput, QByteArray("stub\n"));
    QCOMPARE(splitOnNul(readAll(record)), (QStringList { "-sk", "/a folder/with 'quotes'" }));
    QVERIFY(echoFromTheSystem);
    QVERIFY(!echoWithOnlyStubs);
}

void TestTask::rootTakesATestToolFolderOnlyWhenItIsRootsAlone()
{
    if (geteuid() != 0)
        QSKIP("the rule is root's");
    const QString marker = m_dir->path() + "/stub ran";
    const QString tools = m_dir->path() + "/tools";
    QVERIFY(QDir().mkpath(tools));
    writeScript(tools + "/true", "touch '" + QFile::encodeName(marker) + "'\n");
    const QByteArray oldTools = qgetenv("DOVREL_TOOL_FOLDER");
    qputenv("DOVREL_TOOL_FOLDER", QFile::encodeName(tools));
    auto stubRuns = [&] {
        QFile::remove(marker);
        return runTask(QStringLiteral("true"), {}).launched && QFile::exists(marker);
    };
    const QByteArray folder = QFile::encodeName(tools);
    const QByteArray tool = folder + "/true";
    const bool rootsAlone = stubRuns();
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    const bool folderWritable = stubRuns();
    QCOMPARE(::chmod(folder.constData(), 0700), 0);
    QCOMPARE(::chmod(tool.constData(), 0757), 0);
    const bool toolWritable = stubRuns();
    QCOMPARE(::chmod(tool.constData(), 0700), 0);
    QCOMPARE(::chown(tool.constData(), 65534, 65534), 0);
    const bool toolOfAnother = stubRuns();
    qputenv("DOVREL_TOOL_FOLDER", oldTools);

    QVERIFY(rootsAlone);
    QVERIFY(!folderWritable);
    QVERIFY(!toolWritable);
    QVERIFY(!toolOfAnother); // the system's own true ran instead
}

void TestTask::pathWithSlashIsNotSearched()
{
    // "bin/echo" exists only below a folder on PATH, not below the working folder.
    QDir(m_dir->path()).mkpath(QStringLiteral("bin"));
    writeScript(m_dir->path() + "/bin/echo", "echo wrong\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->path()) + ':' + oldPath);
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    const TaskResult relative = runTask(QStringLiteral("bin/echo"), { "right" });
    QDir::setCurrent(oldCwd);
    qputenv("PATH", oldPath);

    QVERIFY(relative.launched); // /bin/echo reached through the working folder "/"
    QCOMPARE(relative.standardOutput, QByteArray("right\n"));
}

void TestTask::concurrentRunsKeepTheirOwnOutput()
{
    constexpr int threadCount = 12;
    constexpr int runsPerThread = 15;
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int r = 0; r < runsPerThread; ++r) {
                const QString tag = QStringLiteral("%1-%2").arg(t).arg(r);
                const TaskResult result = runTask(QStringLiteral("/bin/sh"),
                    { "-c", "printf \"$1\"; printf \"e$1\" >&2", "sh", tag });
                if (!result.launched || result.exitStatus != 0
                    || result.standardOutput != tag.toUtf8()
                    || result.standardError != "e" + tag.toUtf8())
                    ++mismatches;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
}

void TestTask::detachedLaunchRunsWithoutWaitingAndLeavesNoZombie()
{
    const QString argument = m_dir->path() + "/argument";
    const QString pidFile = m_dir->path() + "/pid";
    const QString gate = m_dir->path() + "/gate";
    // The tool waits for the test to open the gate: a launch that waited would never return.
    const QString stub = writeScript(m_dir->path() + "/detached",
        "printf '%s' \"$1\" > \"$2\"\n"
        "printf '%s' $$ > \"$3.tmp\" && mv \"$3.tmp\" \"$3\"\n"
        "while [ ! -e \"$4\" ]; do sleep 0.05; done\n");
    QVERIFY(platform::launchDetached(stub, { "with blank", argument, pidFile, gate }));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 20000);
    QCOMPARE(readAll(argument), QByteArray("with blank"));
    const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(readAll(pidFile));
    QVERIFY(QFile::exists(proc));

    QFile(gate).open(QIODevice::WriteOnly);
    // An ended child that nobody reaps stays in /proc as a zombie for as long as we live.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(proc), 20000);
}

void TestTask::detachedLaunchOfMissingToolFails()
{
    QVERIFY(!platform::launchDetached(QStringLiteral("/nonexistent/tool"), {}));
    QVERIFY(!platform::launchDetached(QStringLiteral("dovrel-no-such-tool-anywhere"), {}));
}

void TestTask::userRunHoldsTheUsersIdsAndGroupsAlone()
{
    const auto user = nobody();
    if (geteuid() != 0 || !user)
        QSKIP("starting a tool as another user needs root and the user \"nobody\"");
    HeldFolder folder(QStringLiteral("/"));
    const TaskResult status = platform::runTaskInFolderAsUser(
        folder.fd(), QStringLiteral("cat"), { QStringLiteral("/proc/self/status") }, *user);
    QVERIFY(status.launched);
    QCOMPARE(status.exitStatus, 0);
    // Real, effective, saved and file-system ids alike.
    const QByteArray uid = QByteArray::number(user->uid);
    const QByteArray gid = QByteArray::number(user->gid);
    QCOMPARE(statusField(status.standardOutput, "Uid"), (QList<QByteArray> { uid, uid, uid, uid }));
    QCOMPARE(statusField(status.standardOutput, "Gid"), (QList<QByteArray> { gid, gid, gid, gid }));
    QList<QByteArray> groups = statusField(status.standardOutput, "Groups");
    groups.removeAll(QByteArray());
    QList<QByteArray> expected;
    for (const gid_t group : user->groups)
        expected.append(QByteArray::number(group));
    std::sort(groups.begin(), groups.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(groups, expected);
    // None of root's capabilities is left, not even one it could take back.
    for (const QByteArray set : { "CapInh", "CapPrm", "CapEff", "CapAmb" })
        QCOMPARE(statusField(status.standardOutput, set).value(0).toULongLong(nullptr, 16), 0ull);
}

void TestTask::userRunStartsInTheFolderWithTheUsersRightsAlone()
{
    const auto user = nobody();
    if (geteuid() != 0 || !user)
        QSKIP("starting a tool as another user needs root and the user \"nobody\"");
    const QString roots = m_dir->path() + "/root's";
    const QString users = m_dir->path() + "/the user's";
    QVERIFY(QDir().mkpath(roots) && QDir().mkpath(users));
    QCOMPARE(::chmod(QFile::encodeName(roots).constData(), 0755), 0);
    QCOMPARE(::chown(QFile::encodeName(users).constData(), user->uid, user->gid), 0);
    // The temporary folder above is root's alone: the folders are reached through descriptors.
    HeldFolder rootsFolder(roots);
    HeldFolder usersFolder(users);
    const QStringList touch { QStringLiteral("--"), QStringLiteral("./made") };

    const TaskResult inRoots
        = platform::runTaskInFolderAsUser(rootsFolder.fd(), QStringLiteral("touch"), touch, *user);
    QVERIFY(inRoots.launched);
    QVERIFY(inRoots.exitStatus != 0);
    QVERIFY(!QFile::exists(roots + "/made"));

    const TaskResult inUsers
        = platform::runTaskInFolderAsUser(usersFolder.fd(), QStringLiteral("touch"), touch, *user);
    QVERIFY(inUsers.launched);
    QCOMPARE(inUsers.exitStatus, 0);
    struct stat st
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(users + "/made").constData(), &st), 0);
    QCOMPARE(st.st_uid, user->uid);
    QCOMPARE(st.st_gid, user->gid);
}

void TestTask::userRunStartsNothingWhenAStepFails_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("no folder") << "folder";
    QTest::newRow("a program that cannot be started") << "program";
    QTest::newRow("ids the process may not take") << "ids";
}

void TestTask::userRunStartsNothingWhenAStepFails()
{
    QFETCH(QString, step);
    const auto user = nobody();
    if (geteuid() != 0 || !user)
        QSKIP("starting a tool as another user needs root and the user \"nobody\"");
    const QString marker = m_dir->path() + "/ran";
    const QString script
        = writeScript(m_dir->path() + "/mark", "touch '" + QFile::encodeName(marker) + "'\n");
    // The user may run the program and write the marker beside it.
    QCOMPARE(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777), 0);
    HeldFolder folder(m_dir->path());
    if (step == "folder") {
        QVERIFY(!platform::runTaskInFolderAsUser(-1, script, {}, *user).launched);
    } else if (step == "program") {
        // The tool's own start fails in the child, after the drop.
        QVERIFY(!platform::runTaskInFolderAsUser(folder.fd(), "/dev/null", {}, *user).launched);
    } else {
        // A process of the user's asks for root's ids.
        const platform::TaskUser root { 0, 0, { 0 } };
        const testsupport::CappedRun run = testsupport::runAsUser(user->uid, user->gid, [&] {
            return !platform::runTaskInFolderAsUser(folder.fd(), script, {}, root).launched;
        });
        QVERIFY2(run.ok, qPrintable(run.how));
    }
    QVERIFY(!QFile::exists(marker));
    // The same program starts as the user where nothing fails.
    const TaskResult started = platform::runTaskInFolderAsUser(folder.fd(), script, {}, *user);
    QVERIFY(started.launched);
    QCOMPARE(started.exitStatus, 0);
    QVERIFY(QFile::exists(marker));
}

DOVREL_TEST_MAIN(TestTask)

#include "TestTask.moc"
