// Secure erase of files chosen in the open panel or handed to Dovrel to open.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/OpenFilesChannel.h"
#include "platform/OpenPanel.h"
#include "platform/PathCodec.h"
#include "tests/support/AppHarness.h"
#include "tests/support/EraseRecorder.h"
#include "tests/support/StubTools.h"
#include "tests/support/TestEnvironment.h"
#include "trash/TrashItemActions.h"
#include "trash/TrashPlaces.h"

using testsupport::AppHarness;
using testsupport::StubTools;
using testsupport::TempMacRoot;

namespace {
const QString confirmMessage
    = QStringLiteral("Are you sure you want to permanently erase the selected items ?");
constexpr int eraseButton = platform::Alert::FirstButtonReturn;
constexpr int cancelButton = platform::Alert::FirstButtonReturn + 1;
} // namespace

class TestSecureErase : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<StubTools> m_tools;
    std::unique_ptr<testsupport::EraseRecorder> m_erased;
    std::unique_ptr<AppHarness> m_harness;

    AppDelegate *launch()
    {
        m_harness = std::make_unique<AppHarness>();
        platform::OpenPanelResponder::setScripted(true);
        platform::OpenPanelResponder::reset();
        return m_harness->launch() ? m_harness->app() : nullptr;
    }
    bool waitForLogLine(const platform::LogCapture &log, const QString &line, int count = 1)
    {
        return QTest::qWaitFor([&] { return log.lines().count(line) >= count; }, 60000);
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        // No tool takes part in an erase: stubs are there only to show that none is started.
        m_tools = std::make_unique<StubTools>();
        m_tools->add("srm");
        m_tools->add("shred");
        m_tools->add("rm");
        m_erased = std::make_unique<testsupport::EraseRecorder>();
    }
    void cleanup()
    {
        platform::limitThreadStartsForTesting(std::nullopt);
        // Workers still running hand their end to the application object: let them finish.
        QVERIFY(QTest::qWaitFor([] { return platform::runningDetachedThreads() == 0; }, 60000));
        AppDelegate *app = m_harness ? m_harness->app() : nullptr;
        QVERIFY(!app || QTest::qWaitFor([app] { return !app->eraseThreader; }, 60000));
        m_harness.reset();
        platform::OpenPanelResponder::setScripted(false);
        m_erased.reset();
        m_tools.reset();
        m_root.reset();
    }

    void informativeTextListsEachPathOnALine_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("text");
        QTest::newRow("two paths") << QStringList { "/a", "/b" } << QStringLiteral(" \n /a \n /b");
        QTest::newRow("percent signs")
            << QStringList { "/x%1%d%@" } << QStringLiteral(" \n /x%1%d%@");
        QTest::newRow("none") << QStringList {} << QString();
    }
    void informativeTextListsEachPathOnALine()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, text);
        QCOMPARE(secureEraseInformativeText(paths), text);
    }

    void confirmationListsThePathsAndOffersEraseThenCancel()
    {
        const platform::Alert alert = secureEraseAlert({ "/a", "/b %@" });
        QCOMPARE(alert.messageText, confirmMessage);
        QCOMPARE(alert.informativeText, QStringLiteral(" \n /a \n /b %@"));
        QCOMPARE(alert.buttons(), (QStringList { " Erase ", " Cancel " }));
    }

    void panelAsksForFilesAndFoldersInTheTrash()
    {
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::OpenPanelResponder::queueCancel();
        app->StartSafeDeleteFileAction(nullptr);
        const auto panels = platform::OpenPanelResponder::shownPanels();
        QCOMPARE(panels.size(), 1);
        QVERIFY(panels.first().canChooseFiles && panels.first().canChooseDirectories);
        QVERIFY(panels.first().allowsMultipleSelection);
        QCOMPARE(panels.first().message,
            QStringLiteral("Choose the file(s) or folder(s) to secure deletion."));
        QCOMPARE(panels.first().directory, homeTrashPath());
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty()); // cancelled: no alert
        QVERIFY(!app->eraseThreader);
    }

    void chosenFolderAndFilesAreErasedAndGone()
    {
        const QString folder = m_root->makeFolder("Work");
        const QString a = m_root->writeFile("Work/a.txt", "a");
        m_root->writeFile("Work/.DS_Store", "ds");
        const QString b = m_root->writeFile("Work/sub/b.txt", "b");
        const QString file = m_root->writeFile("loose.txt", "loose");
        const QString vanished = m_root->path() + "/vanished.txt";
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::OpenPanelResponder::queueChoice({ folder, vanished, file });
        platform::AlertResponder::queueAnswer(eraseButton);
        platform::LogCapture log;
        app->StartSafeDeleteFileAction(nullptr);
        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList { confirmMessage });
        QVERIFY(waitForLogLine(log, "erase file finished"));

        QVERIFY(!itemStandsAtPath(folder) && !itemStandsAtPath(file));
        // The folder's visible files in listing order (.DS_Store only removed), then the file.
        QList<QByteArray> erased = m_erased->erasedPaths();
        QCOMPARE(erased.size(), 3);
        QCOMPARE(erased.takeLast(), platform::encodePath(file));
        std::sort(erased.begin(), erased.end());
        QCOMPARE(erased, (QList<QByteArray> { platform::encodePath(a), platform::encodePath(b) }));
        QVERIFY(m_tools->calls().isEmpty());
        QCOMPARE(log.lines().filter("[openDeleteFilePanel URLs]===").size(), 3);
    }

    void cancelledAlertErasesNothing()
    {
        const QString file = m_root->writeFile("keep.txt", "keep");
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::OpenPanelResponder::queueChoice({ file });
        platform::AlertResponder::queueAnswer(cancelButton);
        app->StartSafeDeleteFileAction(nullptr);
        platform::AlertResponder::queueAnswer(cancelButton);
        app->application_openFiles(nullptr, { file });
        QCOMPARE(platform::AlertResponder::shownMessages(),
            (QStringList { confirmMessage, confirmMessage }));
        QVERIFY(QFile::exists(file));
        QVERIFY(m_tools->calls().isEmpty());
        QVERIFY(!app->eraseThreader);
    }

    void eraseThatGetsNoThreadErasesNothingAndKeepsNoThreadObject()
    {
        const QString file = m_root->writeFile("keep.txt", "keep");
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;
        platform::limitThreadStartsForTesting(0);
        platform::OpenPanelResponder::queueChoice({ file });
        platform::AlertResponder::queueAnswer(eraseButton);
        app->StartSafeDeleteFileAction(nullptr);
        platform::AlertResponder::queueAnswer(eraseButton);
        app->application_openFiles(nullptr, { file });
        platform::limitThreadStartsForTesting(std::nullopt);
        QVERIFY(!app->eraseThreader);
        QCOMPARE(platform::runningDetachedThreads(), 0);
        QCOMPARE(log.lines().filter("Could not start a worker thread: ").size(), 2);
        QVERIFY(QFile::exists(file));
        QVERIFY(m_tools->calls().isEmpty());
    }

    void twoWorkersAtOnceEachReleaseOnlyTheirOwnThread()
    {
        // Each erase waits for a release file of its own.
        m_erased->holdUntilFileExists(m_root->path() + "/release-{name}");
        const QString first = m_root->writeFile("first.txt", "1");
        const QString second = m_root->writeFile("second.txt", "2");
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;
        platform::OpenPanelResponder::queueChoice({ first });
        platform::AlertResponder::queueAnswer(eraseButton);
        app->StartSafeDeleteFileAction(nullptr);
        const std::weak_ptr<platform::Thread> firstThread = app->eraseThreader;
        platform::OpenPanelResponder::queueChoice({ second });
        platform::AlertResponder::queueAnswer(eraseButton);
        app->StartSafeDeleteFileAction(nullptr);
        const std::weak_ptr<platform::Thread> secondThread = app->eraseThreader;
        QVERIFY(!firstThread.expired() && firstThread.lock() != secondThread.lock());

        QFile(m_root->path() + "/release-first.txt").open(QIODevice::WriteOnly);
        QVERIFY(waitForLogLine(log, "erase file finished"));
        QVERIFY(QTest::qWaitFor([&] { return firstThread.expired(); }, 60000));
        QCOMPARE(app->eraseThreader, secondThread.lock()); // the later request's object untouched
        QVERIFY(app->eraseThreader->isExecuting());

        QFile(m_root->path() + "/release-second.txt").open(QIODevice::WriteOnly);
        QVERIFY(waitForLogLine(log, "erase file finished", 2));
        QVERIFY(QTest::qWaitFor([&] { return !app->eraseThreader; }, 60000));
        QVERIFY(!QFile::exists(first) && !QFile::exists(second));
    }

    void filesHandedToOpenAreErasedAfterTheAlert()
    {
        const QString dropped = m_root->writeFile("dropped.txt", "x");
        const QString odd
            = platform::decodePath(platform::encodePath(m_root->path()) + "/-caf\xe9");
        QFile(m_root->path() + "/placeholder").open(QIODevice::WriteOnly);
        {
            const QByteArray bytes = platform::encodePath(odd);
            FILE *f = fopen(bytes.constData(), "w");
            QVERIFY(f);
            fclose(f);
        }
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;
        platform::AlertResponder::queueAnswer(eraseButton);
        app->application_openFiles(nullptr, { dropped, odd });
        QVERIFY(log.lines().first().startsWith("FileName2===="));
        QVERIFY(waitForLogLine(log, "erase file finished"));
        QVERIFY(!itemStandsAtPath(dropped) && !itemStandsAtPath(odd));
        QCOMPARE(m_erased->erasedPaths().last(), platform::encodePath(odd));
    }

    void commandLineStartShowsTheAlertAndCancelKeepsTheFile()
    {
        // Dovrel itself, started with a path; a second start hands its path to the first.
        const QString file = m_root->writeFile("handed.txt", "keep");
        const QString second = m_root->writeFile("second.txt", "keep");
        QTemporaryDir runtime;
        const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", platform::encodePath(runtime.path()));
        QProcess dovrel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DOVREL_ALERT_ANSWERS", "1001,1001");
        dovrel.setProcessEnvironment(environment);
        dovrel.start(QStringLiteral(DOVREL_TEST_BUNDLE "/Contents/MacOS/Dovrel"), { file });
        QVERIFY(dovrel.waitForStarted(10000));
        QByteArray output;
        auto waitForAlerts = [&](int count) {
            return QTest::qWaitFor(
                [&] {
                    output += dovrel.readAllStandardOutput();
                    return output.count("alert: " + confirmMessage.toUtf8()) >= count;
                },
                30000);
        };
        QVERIFY2(waitForAlerts(1), output.constData());
        const QString channel = platform::openFilesChannelName("com.Quarnix.Dovrel");
        QVERIFY(QTest::qWaitFor(
            [&] { return platform::handOpenFilesToRunningInstance(channel, { second }); }, 20000));
        QVERIFY2(waitForAlerts(2), output.constData());
        dovrel.kill();
        dovrel.waitForFinished(10000);
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        QVERIFY(QFile::exists(file));
        QVERIFY(QFile::exists(second));
        QVERIFY(m_tools->calls().isEmpty());
    }

    void argumentsKeepTheirBytesAndBecomeAbsolute()
    {
        QByteArray program("Dovrel"), option("-psn_0_1"), relative("rel\xe9.txt"),
            absolute("/abs/x");
        char *argv[] = { program.data(), option.data(), relative.data(), absolute.data(), nullptr };
        const QStringList files = platform::openFilesFromArguments(4, argv);
        QCOMPARE(files.size(), 2);
        QCOMPARE(platform::encodePath(files.at(0)),
            platform::encodePath(QDir::currentPath()) + "/rel\xe9.txt");
        QCOMPARE(files.at(1), QStringLiteral("/abs/x"));
    }
};

DOVREL_TEST_MAIN(TestSecureErase)
#include "TestSecureErase.moc"
