#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "app/WKCustomeWindow.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/OpenFilesChannel.h"
#include "platform/PropertyList.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

// Answers the version selectors as a Mac of the given version would.
void answerVersion(qint32 sysv, qint32 major, qint32 minor, qint32 bugFix, qint16 failOn = 0)
{
    platform::setGestaltAnswersForTesting(
        [=](platform::OSType selector, qint32 *response) -> qint16 {
            qint32 value = 0;
            if (selector == platform::gestaltSystemVersion)
                value = sysv;
            else if (selector == platform::gestaltSystemVersionMajor)
                value = major;
            else if (selector == platform::gestaltSystemVersionMinor)
                value = minor;
            else if (selector == platform::gestaltSystemVersionBugFix)
                value = bugFix;
            if (failOn && selector == platform::gestaltSystemVersionMinor)
                return failOn;
            *response = value;
            return 0;
        });
}

QVariantMap storedDefaults(const AppHarness &harness)
{
    return platform::readPropertyListFile(const_cast<AppHarness &>(harness).defaultsFilePath())
        .toMap();
}

} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { answerVersion(0x1095, 10, 9, 5); }
    void cleanup()
    {
        platform::setGestaltAnswersForTesting(nullptr);
        platform::setClockForTesting(nullptr);
    }

    void noApplicationObjectBeforeTheInterfaceFile()
    {
        QCOMPARE(AppDelegate::GetAppControllor(), nullptr);
    }

    void firstLaunchStoresExactlyTheStartingSettings()
    {
        TempMacRoot root;
        AppHarness harness;
        const QDateTime firstLaunch(QDate(2024, 3, 9), QTime(23, 30, 15), Qt::UTC);
        platform::setClockForTesting([firstLaunch] { return firstLaunch; });
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QVERIFY(app);
        QCOMPARE(AppDelegate::GetAppControllor(), app);

        const QVariantMap stored = storedDefaults(harness);
        QCOMPARE(stored.keys(),
            QStringList(
                { "BAutoTidy", "BShowWarning", "FirstLauch", "LastCleanDate", "TrashStorage" }));
        QCOMPARE(stored.value("TrashStorage").typeId(), QMetaType::ULongLong);
        QCOMPARE(stored.value("TrashStorage").toULongLong(), 500000000ULL);
        QCOMPARE(stored.value("BAutoTidy"), QVariant(QStringLiteral("YES")));
        QCOMPARE(stored.value("BShowWarning"), QVariant(QStringLiteral("YES")));
        QCOMPARE(stored.value("FirstLauch"), QVariant(firstLaunch));
        QCOMPARE(stored.value("LastCleanDate"), QVariant(firstLaunch));

        // The product page opens once and the guide shows.
        QCOMPARE(harness.recorder().openedURLs.size(), 1);
        QCOMPARE(harness.recorder().openedURLs.first().scheme(), QStringLiteral("http"));
        QCOMPARE(harness.recorder().openedURLs.first().path(), QStringLiteral("/Dovrel.html"));
        QVERIFY(!harness.recorder().openedURLs.first().host().isEmpty());
        QVERIFY(app->guideWindow && app->guideWindow->isVisible());

        // The popover shows the launch day, in UTC, as the last emptying.
        QVERIFY(app->thePopViewController->lastCleanupDatelab);
        QCOMPARE(
            app->thePopViewController->lastCleanupDatelab->text(), QStringLiteral("(2024-03-09)"));

        // A second launch an hour later opens no page, hides the guide and changes nothing
        // stored: neither date is taken again from the later clock.
        harness.quit();
        harness.recorder().openedURLs.clear();
        const QDateTime secondLaunch = firstLaunch.addSecs(3600);
        platform::setClockForTesting([secondLaunch] { return secondLaunch; });
        QVERIFY(harness.launch());
        QCOMPARE(storedDefaults(harness), stored);
        QVERIFY(harness.recorder().openedURLs.isEmpty());
        QVERIFY(!harness.app()->guideWindow->isVisible());
    }

    void launchNeverReplacesAPresentValue()
    {
        TempMacRoot root;
        AppHarness harness;
        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.setObject(QVariant::fromValue<quint64>(0), "TrashStorage");
        defaults.setObject(QStringLiteral("NO"), "BAutoTidy");
        defaults.setObject(QStringLiteral("NO"), "BShowWarning");
        const QDateTime lastClean = QDateTime(QDate(2017, 5, 12), QTime(23, 30), Qt::UTC);
        defaults.setObject(lastClean, "LastCleanDate");
        defaults.setObject(QStringLiteral("1.50KB"), "LastsCleanTrashData");
        defaults.synchronize();

        QVERIFY(harness.launch());
        const QVariantMap stored = storedDefaults(harness);
        QCOMPARE(stored.value("TrashStorage").toULongLong(), 0ULL);
        QCOMPARE(stored.value("BAutoTidy"), QVariant(QStringLiteral("NO")));
        QCOMPARE(stored.value("BShowWarning"), QVariant(QStringLiteral("NO")));
        QCOMPARE(stored.value("LastCleanDate").toDateTime(), lastClean);
        PPopoverviewConterller *popover = harness.app()->thePopViewController;
        QCOMPARE(popover->lastCleanupDatelab->text(), QStringLiteral("(2017-05-12)"));
        QCOMPARE(popover->lastCleanupSizelab->text(), QStringLiteral("1.50KB"));
        QVERIFY(!harness.app()->autoCleanupSelectBtn->isChecked());
    }

    void unusableLastCleanDateIsReplacedWithNow_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("a string") << QVariant(QStringLiteral("2017-05-12"));
        QTest::newRow("a number") << QVariant::fromValue<quint64>(1494631800);
        QTest::newRow("the year 2100")
            << QVariant(QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    }
    void unusableLastCleanDateIsReplacedWithNow()
    {
        QFETCH(QVariant, stored);
        const QDateTime now(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        platform::setClockForTesting([now] { return now; });
        TempMacRoot root;
        AppHarness harness;
        platform::Defaults::standard().setObject(stored, "LastCleanDate");
        platform::Defaults::standard().synchronize();
        platform::LogCapture log;
        const bool launched = harness.launch();
        platform::setClockForTesting(nullptr);
        QVERIFY(launched);
        QCOMPARE(storedDefaults(harness).value("LastCleanDate"), QVariant(now));
        QCOMPARE(harness.app()->thePopViewController->lastCleanupDatelab->text(),
            QStringLiteral("(2024-05-01)"));
        QVERIFY(
            log.lines().contains(QStringLiteral("LastCleanDate (%1) is no past date; now is stored")
                                     .arg(stored.toString())));
    }

    // A settings file with one value that cannot be read: the launch keeps the rest (no first
    // launch, the box as stored) and a copy of the file.
    void damagedSettingsKeepWhatCanBeReadAndACopy()
    {
        TempMacRoot root;
        AppHarness harness;
        const QDateTime firstLaunch(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QByteArray bytes = testsupport::binaryListWithANull(
            { { "FirstLauch", firstLaunch }, { "BAutoTidy", QStringLiteral("NO") } },
            QStringLiteral("LastsCleanTrashData"));
        QFile file(harness.defaultsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();

        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QVERIFY(!app->guideWindow->isVisible());
        QVERIFY(harness.recorder().openedURLs.isEmpty());
        QVERIFY(!app->autoCleanupSelectBtn->isChecked());
        const QVariantMap stored = storedDefaults(harness);
        QCOMPARE(stored.value("FirstLauch").toDateTime(), firstLaunch);
        QCOMPARE(stored.value("BAutoTidy"), QVariant(QStringLiteral("NO")));
        QVERIFY(stored.contains("TrashStorage"));
        QVERIFY(!stored.contains("LastsCleanTrashData"));
        QFile copy(harness.defaultsFilePath() + QStringLiteral(".damaged"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
    }

    // A second start hands over to the running Dovrel, which shows its main window again.
    void secondStartBringsTheMainWindowForward()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        QWidget *window = harness.app()->window();
        platform::orderOut(window);
        const QString channel
            = platform::openFilesChannelName(QStringLiteral("com.Quarnix.Reopen"));
        platform::OpenFilesListener listener(channel);
        QVERIFY(listener.isListening());

        std::atomic<int> handedOver { -1 };
        std::thread second(
            [&] { handedOver = platform::handOpenFilesToRunningInstance(channel, {}) ? 1 : 0; });
        const bool shown = QTest::qWaitFor([&] { return window->isVisible(); }, 20000);
        second.join();
        QVERIFY(shown);
        QCOMPARE(handedOver.load(), 1);
    }

    void settingsReadersFollowTheirOwnRules_data()
    {
        QTest::addColumn<QVariant>("autoLogin");
        QTest::addColumn<QVariant>("autoTidy");
        QTest::addColumn<QVariant>("hideInDock");
        QTest::addColumn<QVariant>("agent");
        QTest::addColumn<bool>("loginBox");
        QTest::addColumn<bool>("tidyBox");
        QTest::addColumn<bool>("dockHidden");
        const QVariant absent;
        const QVariant yes = QStringLiteral("YES");
        const QVariant no = QStringLiteral("NO");
        QTest::newRow("all absent")
            << absent << absent << absent << absent << false << true << false;
        QTest::newRow("YES and YES") << yes << yes << absent << absent << true << true << false;
        QTest::newRow("NO") << no << no << absent << absent << false << false << false;
        // Other programs' spellings read the same (app/AppSettings.h).
        QTest::newRow("lower-case yes and no")
            << QVariant(QStringLiteral("yes")) << QVariant(QStringLiteral("no")) << absent << absent
            << true << false << false;
        QTest::newRow("booleans under yes/no keys")
            << QVariant(true) << QVariant(false) << absent << absent << true << false << false;
        QTest::newRow("other words count as none")
            << QVariant(QStringLiteral("on")) << QVariant(QStringLiteral("off")) << absent << absent
            << false << true << false;
        QTest::newRow("hidden dock stored as NO still hides")
            << absent << absent << no << absent << false << true << true;
        QTest::newRow("agent keeps the dock icon")
            << absent << absent << yes << QVariant(true) << false << true << false;
    }

    void settingsReadersFollowTheirOwnRules()
    {
        QFETCH(QVariant, autoLogin);
        QFETCH(QVariant, autoTidy);
        QFETCH(QVariant, hideInDock);
        QFETCH(QVariant, agent);
        QFETCH(bool, loginBox);
        QFETCH(bool, tidyBox);
        QFETCH(bool, dockHidden);

        TempMacRoot root;
        AppHarness harness;
        platform::Defaults &defaults = platform::Defaults::standard();
        const QList<QPair<QString, QVariant>> values
            = { { "BAutoLogin", autoLogin }, { "BAutoTidy", autoTidy },
                  { "BHideAppInDock", hideInDock }, { "LaunchAsAgentApp", agent } };
        for (const auto &[key, value] : values) {
            if (value.isValid())
                defaults.setObject(value, key);
        }
        defaults.synchronize();

        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        QCOMPARE(app->autoLunchBtn->isChecked(), loginBox);
        QCOMPARE(app->autoCleanupSelectBtn->isChecked(), tidyBox);
        QCOMPARE(platform::Application::shared().activationPolicy()
                == platform::ActivationPolicy::Accessory,
            dockHidden);
    }

    void hidingTheDockIconIsStoredUnlessAgent()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        harness.app()->HideAppIConDockAction(nullptr);
        QCOMPARE(platform::Application::shared().activationPolicy(),
            platform::ActivationPolicy::Accessory);
        QCOMPARE(platform::Application::shared().presentationOptions(), 0);
        QVERIFY(platform::Application::shared().menuBarVisible());
        QCOMPARE(storedDefaults(harness).value("BHideAppInDock"), QVariant(QStringLiteral("YES")));

        harness.quit();
        platform::Defaults::standard().removeObjectForKey("BHideAppInDock");
        platform::Defaults::standard().setObject(true, "LaunchAsAgentApp");
        platform::Defaults::standard().synchronize();
        QVERIFY(harness.launch());
        harness.app()->HideAppIConDockAction(nullptr);
        QCOMPARE(platform::Application::shared().activationPolicy(),
            platform::ActivationPolicy::Regular);
        QVERIFY(!storedDefaults(harness).contains("BHideAppInDock"));
    }

    void versionIsReadThroughEitherPath_data()
    {
        QTest::addColumn<qint32>("sysv");
        QTest::addColumn<qint32>("minor");
        QTest::addColumn<qint16>("failure");
        QTest::addColumn<qint32>("expectedMinor");
        QTest::newRow("10.3.9 in binary-coded decimal") << qint32(0x1039) << 3 << qint16(0) << 3;
        QTest::newRow("10.9.5 through the three selectors")
            << qint32(0x1095) << 9 << qint16(0) << 9;
        QTest::newRow("10.15 through the three selectors")
            << qint32(0x10F7) << 15 << qint16(0) << 15;
        QTest::newRow("a failing selector gives 10.0.0")
            << qint32(0x10F7) << 15 << qint16(-5551) << 0;
    }

    void versionIsReadThroughEitherPath()
    {
        QFETCH(qint32, sysv);
        QFETCH(qint32, minor);
        QFETCH(qint16, failure);
        QFETCH(qint32, expectedMinor);
        answerVersion(sysv, 10, minor, 7, failure);
        platform::LogCapture log;
        AppDelegate app;
        QCOMPARE(app.macOsVer, expectedMinor);
        qint32 major = -1;
        app.getSystemVersionMajor_minor_bugFix(&major, nullptr, nullptr);
        QCOMPARE(major, 10);
        QCOMPARE(log.lines().contains(QStringLiteral("Unable to obtain system version: -5551")),
            failure != 0);
    }

    void noVersionAtAllLogsAndGivesZero()
    {
        platform::setGestaltAnswersForTesting(
            [](platform::OSType, qint32 *) -> qint16 { return platform::gestaltUndefSelectorErr; });
        platform::LogCapture log;
        AppDelegate app;
        QCOMPARE(app.macOsVer, 0);
        QVERIFY(log.lines().contains(QStringLiteral("Unable to obtain system version: -5551")));
    }

    void fullDiskAccessWindowShowsOnlyWhenTheRecordFileIsRefused_data()
    {
        QTest::addColumn<qint32>("minor");
        QTest::addColumn<QString>("recordFile");
        QTest::addColumn<bool>("shown");
        // A fresh Trash has no record file yet: nothing was refused.
        QTest::newRow("10.15, a fresh Trash without .DS_Store") << 15 << QString() << false;
        QTest::newRow("10.15, no Trash folder at all") << 15 << QStringLiteral("no trash") << false;
        QTest::newRow("10.15 with .DS_Store") << 15 << QStringLiteral("file") << false;
        // A named pipe in its place is never opened, so the launch cannot hang on it.
        QTest::newRow("10.15 with a pipe as .DS_Store") << 15 << QStringLiteral("fifo") << true;
        QTest::newRow("10.15 with a folder as .DS_Store") << 15 << QStringLiteral("folder") << true;
        QTest::newRow("10.9 never probes") << 9 << QStringLiteral("fifo") << false;
    }

    void fullDiskAccessWindowShowsOnlyWhenTheRecordFileIsRefused()
    {
        QFETCH(qint32, minor);
        QFETCH(QString, recordFile);
        QFETCH(bool, shown);
        answerVersion(minor >= 10 ? 0x10F7 : 0x1095, 10, minor, 1);
        TempMacRoot root;
        const QString path = root.trashPath() + QStringLiteral("/.DS_Store");
        if (recordFile == QLatin1String("file"))
            root.writeFile(
                QStringLiteral("Users/%1/.Trash/.DS_Store").arg(platform::loginName()), "x");
        else if (recordFile == QLatin1String("fifo"))
            QVERIFY(mkfifo(platform::encodePath(path).constData(), 0644) == 0);
        else if (recordFile == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (recordFile == QLatin1String("no trash"))
            QVERIFY(QDir(root.trashPath()).removeRecursively());
        AppHarness harness;
        QVERIFY(harness.launch());
        QCOMPARE(harness.app()->fulldiskWindow->isVisible(), shown);
    }
};

DOVREL_TEST_MAIN(TestLaunch)
#include "TestLaunch.moc"
