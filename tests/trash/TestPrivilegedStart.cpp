#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/PathCodec.h"
#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/Authorization.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "tests/support/RunningApplication.h"
#include "tests/support/StubTools.h"
#include "tests/support/TestEnvironment.h"
#include "trash/PrivilegedStart.h"

using testsupport::TempMacRoot;
using testsupport::writeScript;

class TestPrivilegedStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppDelegate> m_app;
    platform::AuthorizationRecorder m_recorder;

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_app = std::make_unique<AppDelegate>();
        m_recorder = {};
        platform::setAuthorizationRecorder(&m_recorder);
        // An alert nobody expects ends the test.
        platform::AlertResponder::setScripted(true);
        platform::AlertResponder::reset();
    }
    void cleanup()
    {
        platform::setAuthorizationRecorder(nullptr);
        platform::setElevationProgramForTesting({});
        platform::Bundle::setMainBundlePath(QStringLiteral(DOVREL_TEST_BUNDLE));
        platform::AlertResponder::setScripted(false);
        m_app.reset();
        m_root.reset();
    }

    void startsTheRemoverWithTheAdminRightAndTheGivenEntries()
    {
        const QStringList entries { m_root->trashPath() + QStringLiteral("/a.txt"),
            m_root->trashPath() + QStringLiteral("/-rf") };
        platform::LogCapture log;
        m_app->RunAdmintoRemoveTrashFile(entries);

        const QByteArray tool = platform::encodePath(removerToolPath());
        QCOMPARE(m_recorder.creations.size(), 1);
        const auto &creation = m_recorder.creations.first();
        QCOMPARE(creation.flags, platform::AuthorizationFlags(3));
        QCOMPARE(creation.rights.size(), 1);
        QCOMPARE(creation.rights.first().name, QByteArray("system.privilege.admin"));
        QCOMPARE(creation.rights.first().value, tool);
        QCOMPARE(creation.rights.first().valueLength, size_t(tool.size()));
        QCOMPARE(creation.rights.first().flags, quint32(0));
        QCOMPARE(m_recorder.executions.size(), 1);
        QCOMPARE(m_recorder.executions.first().tool, tool);
        QCOMPARE(m_recorder.executions.first().options, platform::AuthorizationFlags(0));
        QCOMPARE(m_recorder.executions.first().arguments,
            (QList<QByteArray> {
                platform::encodePath(entries[0]), platform::encodePath(entries[1]) }));
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.lines().at(0).startsWith(QLatin1String("array====")));
        QCOMPARE(log.lines().at(1), removerToolPath());
    }

    void rightValueLengthIsTheUtf8ByteCount()
    {
        // A bundle whose path holds letters beyond ASCII.
        const QString bundle
            = m_root->makeFolder(QStringLiteral("Applications/Dövrel Ünïcode.app"));
        const QString tool
            = bundle + QStringLiteral("/Contents/Resources/Tarvok.app/Contents/MacOS/Tarvok");
        QDir().mkpath(QFileInfo(tool).path());
        writeScript(tool, "exit 0\n");
        platform::Bundle::setMainBundlePath(bundle);
        m_app->RunAdmintoRemoveTrashFile({ m_root->trashPath() + QStringLiteral("/a") });
        QCOMPARE(m_recorder.creations.size(), 1);
        const auto &right = m_recorder.creations.first().rights.first();
        QCOMPARE(right.valueLength, size_t(tool.toUtf8().size()));
        QVERIFY(right.valueLength > size_t(tool.size()));
    }

    void nothingStartsWhileTheBlockerRunsOrWithoutEntries()
    {
        m_app->RunAdmintoRemoveTrashFile({});
        QVERIFY(m_recorder.creations.isEmpty());
        testsupport::RunningApplication blocker(QStringLiteral("com.Vantrel.Melquist"));
        QVERIFY(blocker.isListed());
        platform::LogCapture log;
        m_app->RunAdmintoRemoveTrashFile({ m_root->trashPath() + QStringLiteral("/a.txt") });
        QVERIFY(m_recorder.creations.isEmpty());
        QVERIFY(m_recorder.executions.isEmpty());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().contains(QLatin1String("com.Vantrel.Melquist")));
    }

    void failuresLogTheirLineAndStartNothing_data()
    {
        QTest::addColumn<QByteArray>("elevation");
        QTest::addColumn<bool>("toolPresent");
        QTest::addColumn<QString>("line");
        QTest::newRow("dialog dismissed")
            << QByteArray("exit 126\n") << true << QStringLiteral("AuthorizationCreate failed!");
        QTest::newRow("refused or no agent")
            << QByteArray("exit 127\n") << true << QStringLiteral("AuthorizationCreate failed!");
        QTest::newRow("no elevation program")
            << QByteArray() << true << QStringLiteral("AuthorizationCreate failed!");
        QTest::newRow("remover missing")
            << QByteArray("shift; exec \"$@\"\n") << false
            << QStringLiteral("AuthorizationExecuteWithPrivileges failed!");
    }
    void failuresLogTheirLineAndStartNothing()
    {
        QFETCH(QByteArray, elevation);
        QFETCH(bool, toolPresent);
        QFETCH(QString, line);
        platform::setAuthorizationRecorder(nullptr);
        const QString program = m_root->path() + QStringLiteral("/elevate");
        if (!elevation.isEmpty())
            writeScript(program, elevation);
        platform::setElevationProgramForTesting(program);
        const QString tool = toolPresent
            ? writeScript(m_root->path() + QStringLiteral("/tool"), "touch \"$1\"\n")
            : m_root->path() + QStringLiteral("/missing-tool");
        const QString marker = m_root->path() + QStringLiteral("/started");

        platform::LogCapture log;
        QVERIFY(!RunPrivilegedTool(tool, { marker }));
        QCOMPARE(log.lines(), QStringList { line });
        QVERIFY(!QFile::exists(marker));
    }

    void failedStartAfterTheUsersOkIsTold_data()
    {
        QTest::addColumn<QByteArray>("elevation");
        QTest::addColumn<bool>("removerPresent");
        QTest::addColumn<QString>("why");
        QTest::newRow("authorization not given")
            << QByteArray("exit 126\n") << true
            << QStringLiteral("The administrator's authorization was not given.");
        QTest::newRow("remover missing")
            << QByteArray("shift; exec \"$@\"\n") << false
            << QStringLiteral("The remover Tarvok could not be started.");
    }
    void failedStartAfterTheUsersOkIsTold()
    {
        QFETCH(QByteArray, elevation);
        QFETCH(bool, removerPresent);
        QFETCH(QString, why);
        platform::setAuthorizationRecorder(nullptr);
        platform::setElevationProgramForTesting(
            writeScript(m_root->path() + QStringLiteral("/elevate"), elevation));
        // A bundle of our own, whose remover would do nothing.
        platform::Bundle::setMainBundlePath(
            m_root->makeFolder(QStringLiteral("Applications/Dovrel.app")));
        if (removerPresent) {
            QDir().mkpath(QFileInfo(removerToolPath()).path());
            writeScript(removerToolPath(), "exit 0\n");
        }
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        m_app->RunAdmintoRemoveTrashFile({ m_root->trashPath() + QStringLiteral("/a.txt") });
        QCOMPARE(platform::AlertResponder::shownMessages(),
            QStringList { QStringLiteral("Nothing was removed as administrator.") });
        QCOMPARE(platform::AlertResponder::shownInformativeTexts(), QStringList { why });
        QCOMPARE(platform::AlertResponder::pendingAnswers(), 0);
    }

    void elevationStartsTheToolWithItsArgumentsAndDoesNotWait()
    {
        platform::setAuthorizationRecorder(nullptr);
        // pkexec is told never to fall back to asking on a terminal: without an agent it refuses.
        platform::setElevationProgramForTesting(
            writeScript(m_root->path() + QStringLiteral("/elevate"),
                "[ \"$1\" = --disable-internal-agent ] || exit 127\nshift; exec \"$@\"\n"));
        const QString release = m_root->path() + QStringLiteral("/release");
        const QString marker = m_root->path() + QStringLiteral("/started");
        // The tool outlives the call: it waits for the test's word before it ends.
        const QString tool = writeScript(m_root->path() + QStringLiteral("/tool"),
            "echo \"$@\" > \"$1.args\"; mv \"$1.args\" \"$1\"\n"
            "i=0; while [ ! -e \"$2\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
            "touch \"$2.seen\"\n");
        platform::LogCapture log;
        QVERIFY(RunPrivilegedTool(tool, { marker, release }));
        QVERIFY(log.lines().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(marker); }, 20000));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(
            file.readAll().trimmed(), platform::encodePath(marker + QLatin1Char(' ') + release));
        QFile(release).open(QIODevice::WriteOnly);
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(release + QStringLiteral(".seen")); }, 20000));
    }
};

DOVREL_TEST_MAIN(TestPrivilegedStart)
#include "TestPrivilegedStart.moc"
