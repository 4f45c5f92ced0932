// Quitting while a trash scan runs: the program, run as a child process exactly as Dovrel runs
// (the application runner, its event loop and its end), starts a scan of a large Trash and quits
// in the same turn of the loop. The worker is still scanning when the loop ends; the process must
// end cleanly, with no sanitizer report (the sanitizer build runs this test too).
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/ProgressIndicator.h"
#include "platform/Workspace.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr const char *ProgramFlag = "--be-the-program";
constexpr int Entries = 4000;

// In the child: once the launch has finished, start a scan and quit at once.
void scanAndQuitOnceLaunched()
{
    QTimer::singleShot(0, [] {
        AppDelegate *app = AppDelegate::GetAppControllor();
        if (!app) {
            std::puts("no application object");
            return;
        }
        app->CheckTrashSourceAction(nullptr);
        // Set without a synchronize: quitting writes it all the same.
        platform::Defaults::standard().setObject(
            QStringLiteral("at quit"), QStringLiteral("Probe"));
        app->QuiteAppAction(nullptr);
        const bool running = app->theIndProcesser && app->theIndProcesser->isAnimating();
        std::puts(running ? "quit while the scan runs" : "the scan had ended");
        std::fflush(stdout);
    });
}

int runAsTheProgram(char *argv0)
{
    platform::Bundle::setMainBundlePath(QStringLiteral(DOVREL_TEST_BUNDLE));
    registerDovrelInterfaceClasses();
    static platform::Workspace::Recorder recorder; // the first launch opens no web page
    platform::Workspace::shared().setRecorder(&recorder);
    qAddPreRoutine(scanAndQuitOnceLaunched);
    int argc = 1;
    char *argv[] = { argv0, nullptr };
    const int status = platform::applicationMain(argc, argv);
    // Reached only if the runner returns after its loop: then the worker still running goes on
    // for a while, so that any use of what the runner destroyed is reported.
    for (int i = 0; i < 2000 && platform::runningDetachedThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status;
}

} // namespace

class TestQuitDuringScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitDuringAScanEndsCleanly()
    {
        testsupport::TempMacRoot root;
        testsupport::DsStoreWriter records;
        for (int i = 0; i < Entries; i += 2)
            records.addPutBack(
                QStringLiteral("item %1").arg(i), QStringLiteral("Users/u/%1/").arg(i));
        QVERIFY(records.writeFile(root.trashPath() + "/.DS_Store"));
        for (int i = 0; i < Entries; ++i)
            root.writeFile(
                QStringLiteral("Users/%1/.Trash/item %2").arg(platform::loginName()).arg(i),
                QByteArray(i % 100, 'x'));

        QProcess program;
        program.setProgram(QCoreApplication::applicationFilePath());
        program.setArguments({ QString::fromLatin1(ProgramFlag) });
        program.start();
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(240000), "the program did not end after quitting");
        const QByteArray output = program.readAllStandardOutput();
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(output.contains("quit while the scan runs"), output.constData());
        QVERIFY2(
            !errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        platform::Defaults::resetForTesting();
        QCOMPARE(platform::Defaults::standard().stringForKey(QStringLiteral("Probe")),
            QStringLiteral("at quit"));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], ProgramFlag) == 0)
        return runAsTheProgram(argv[0]);
    testsupport::prepareTestProcess();
    QApplication app(argc, argv);
    TestQuitDuringScan test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestQuitDuringScan.moc"
