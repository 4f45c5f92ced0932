#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <pthread.h>
#include <unistd.h>

#include "platform/Authorization.h"
#include "platform/PathCodec.h"
#include "platform/Task.h"
#include "tests/support/TestEnvironment.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a "Name:\t..." line of /proc/<pid>/status as the child wrote it.
QByteArray statusLine(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

// Whether a signal's bit is set in a mask as /proc/<pid>/status shows it (hexadecimal).
bool inMask(const QByteArray &mask, int signal)
{
    bool ok = false;
    const quint64 bits = mask.toULongLong(&ok, 16);
    return ok && (bits >> (signal - 1)) & 1;
}

} // namespace

// The one child-process start that running a system tool (a waited-for run and a start-and-
// forget) and starting a tool as administrator share: whatever this process ignores or blocks,
// the child starts with SIGPIPE at its default and nothing blocked, reads /dev/null, and a child
// nobody waits for leads a session of its own and is reaped when it ends (an unreaped one would
// stay in /proc as a zombie).
class TestChildProcess : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_script;
    QString m_report;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_report = m_dir->path() + QStringLiteral("/report");
        // The child writes its pid (whole, as a new file), what its standard input is and its
        // session, then becomes cat and writes its own status: the shell's would show what the
        // shell blocks while it waits for a command of its own.
        m_script = m_dir->path() + QStringLiteral("/child");
        QFile script(m_script);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "printf '%s' $$ > \"$1.pid.tmp\" && mv \"$1.pid.tmp\" \"$1.pid\"\n"
                     "{ printf 'Input:\\t%s\\n' \"$(readlink /proc/$$/fd/0)\";"
                     "  printf 'Session:\\t%s\\n' \"$(cut -d' ' -f6 /proc/$$/stat)\"; } > \"$1\"\n"
                     "exec cat /proc/self/status >> \"$1\"\n");
        script.close();
        QVERIFY(script.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void cleanup() { m_dir.reset(); }

    void childStartsWithDefaultSignalsAndNoInput_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("a run that is waited for") << "run";
        QTest::newRow("a start and forget") << "detached";
        QTest::newRow("a tool started as administrator by root") << "administrator";
    }

    void childStartsWithDefaultSignalsAndNoInput()
    {
        QFETCH(QString, start);
        if (start == QLatin1String("administrator") && geteuid() != 0)
            QSKIP("only root starts the administrator's tool itself");
        // As a Qt program does, this thread ignores SIGPIPE; it also blocks SIGUSR1.
        struct sigaction ignore
        {
        };
        struct sigaction previous
        {
        };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        sigset_t blocked;
        sigset_t previousMask;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

        bool started = false;
        if (start == QLatin1String("run")) {
            started = platform::runTask(m_script, { m_report }).exitStatus == 0;
        } else if (start == QLatin1String("detached")) {
            started = platform::launchDetached(m_script, { m_report });
        } else {
            platform::AuthorizationRef authorization = nullptr;
            started = platform::AuthorizationCreate(nullptr, nullptr,
                          platform::kAuthorizationFlagInteractionAllowed, &authorization)
                == platform::errAuthorizationSuccess;
            const QByteArray tool = platform::encodePath(m_script);
            const QByteArray report = platform::encodePath(m_report);
            char *const arguments[] = { const_cast<char *>(report.constData()), nullptr };
            started = started
                && platform::AuthorizationExecuteWithPrivileges(authorization, tool.constData(),
                       platform::kAuthorizationFlagDefaults, arguments, nullptr)
                    == platform::errAuthorizationSuccess;
            platform::AuthorizationFree(authorization, platform::kAuthorizationFlagDefaults);
        }
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        ::sigaction(SIGPIPE, &previous, nullptr);
        QVERIFY(started);

        // Once the child has ended (and been reaped, for the starts that do not wait), its report
        // is whole.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_report + QStringLiteral(".pid")), 20000);
        const QByteArray pid = readAll(m_report + QStringLiteral(".pid"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/") + pid), 20000);
        const QByteArray status = readAll(m_report);
        QVERIFY2(!inMask(statusLine(status, "SigIgn"), SIGPIPE), status.constData());
        QVERIFY2(!inMask(statusLine(status, "SigBlk"), SIGUSR1), status.constData());
        QCOMPARE(statusLine(status, "Input"), QByteArray("/dev/null"));
        QCOMPARE(statusLine(status, "Pid"), pid);
        // A child nobody waits for leads a session of its own.
        QCOMPARE(statusLine(status, "Session") == pid, start != QLatin1String("run"));
    }

    // Only a file that may be executed is started: not a missing path, a folder or a file without
    // the right to run it; the administrator's start wants an absolute path besides.
    void onlyAnExecutableFileIsStarted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("not executable") << "plain";
    }

    void onlyAnExecutableFileIsStarted()
    {
        QFETCH(QString, kind);
        QString path = m_dir->path() + QStringLiteral("/missing");
        if (kind == QLatin1String("folder")) {
            path = m_dir->path();
        } else if (kind == QLatin1String("plain")) {
            path = m_dir->path() + QStringLiteral("/plain");
            QFile plain(path);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("#!/bin/sh\n");
        }
        QVERIFY(!platform::runTask(path, {}).launched);
        QVERIFY(!platform::launchDetached(path, {}));
        platform::AuthorizationRecorder recorder; // nothing real is started
        platform::setAuthorizationRecorder(&recorder);
        platform::AuthorizationRef authorization = nullptr;
        QCOMPARE(platform::AuthorizationCreate(nullptr, nullptr,
                     platform::kAuthorizationFlagInteractionAllowed, &authorization),
            platform::errAuthorizationSuccess);
        const QByteArray tool = platform::encodePath(path);
        QCOMPARE(platform::AuthorizationExecuteWithPrivileges(authorization, tool.constData(),
                     platform::kAuthorizationFlagDefaults, nullptr, nullptr),
            platform::errAuthorizationToolExecuteFailure);
        // A relative path is no tool either, even one that names an executable file.
        QCOMPARE(platform::AuthorizationExecuteWithPrivileges(authorization, "child",
                     platform::kAuthorizationFlagDefaults, nullptr, nullptr),
            platform::errAuthorizationToolExecuteFailure);
        platform::AuthorizationFree(authorization, platform::kAuthorizationFlagDefaults);
        platform::setAuthorizationRecorder(nullptr);
        QVERIFY(recorder.executions.isEmpty());
    }
};

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    QCoreApplication app(argc, argv);
    TestChildProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestChildProcess.moc"
