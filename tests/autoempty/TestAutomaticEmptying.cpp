#include <algorithm>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "autoempty/AutomaticEmptying.h"
#include "autoempty/StorageThreshold.h"
#include "platform/Application.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/UserNotifications.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {
constexpr int EmptyTrashButton = platform::Alert::FirstButtonReturn;
constexpr int CancelButton = platform::Alert::FirstButtonReturn + 1;
const QString warning = QStringLiteral("Are you sure you want to remove all items in the Trash ?");
const QDateTime mayDay(QDate(2024, 5, 1), QTime(23, 30), Qt::UTC);
} // namespace

class TestAutomaticEmptying : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;
    AppDelegate *m_app = nullptr;
    QDateTime m_now;
    QString m_item;

    platform::Defaults &defaults() { return platform::Defaults::standard(); }
    void setSwitches(bool storage, bool date, const QString &title = QStringLiteral("Daily"))
    {
        PPopoverviewConterller *panel = m_app->thePopViewController;
        panel->cleanStorageCheckBtn->setChecked(storage);
        panel->cleanTimeCheckBtn->setChecked(date);
        panel->theTimeBtn->setCurrentText(title);
        QCOMPARE(panel->getTimeFrequency(), title);
    }
    // Runs the six-hourly check and waits for the emptying it may have started.
    void check()
    {
        m_app->CleanUpTimer_hander(nullptr);
        QVERIFY(m_harness->waitForEmptying());
        QCOMPARE(platform::AlertResponder::pendingAnswers(), 0);
    }
    bool emptied() const
    {
        return !platform::FileManager::defaultManager().fileExistsAtPath(m_item);
    }
    // Makes the home Trash a little larger than the smallest threshold, its blocks allocated
    // without being written.
    void fillTrashPastTheSmallestThreshold()
    {
        const int fd = ::open(platform::encodePath(m_item).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        const int error = ::posix_fallocate(fd, 0, off_t(SmallestStorageThreshold) + 100000);
        ::close(fd);
        QCOMPARE(error, 0);
        QVERIFY(m_app->getTrashFileSize() > SmallestStorageThreshold);
    }

private Q_SLOTS:
    void init()
    {
        m_now = mayDay;
        platform::setClockForTesting([this] { return m_now; });
        m_root = std::make_unique<TempMacRoot>();
        m_item = m_root->writeFile(
            QStringLiteral("Users/%1/.Trash/big.bin").arg(platform::loginName()),
            QByteArray(20000, 'b'));
        m_harness = std::make_unique<AppHarness>();
        QVERIFY(m_harness->launch());
        m_app = m_harness->app();
        defaults().setObject(QStringLiteral("NO"), QStringLiteral("BShowWarning"));
        defaults().setObject(mayDay.addDays(-1), QStringLiteral("LastCleanDate"));
    }
    void cleanup()
    {
        m_harness.reset();
        m_root.reset();
        platform::setClockForTesting(nullptr);
    }

    void scheduleRule_data();
    void scheduleRule();

    void thresholdReachedEmpties_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("size equals the threshold") << qint64(0) << true;
        QTest::newRow("one byte less") << qint64(1) << false;
    }
    void thresholdReachedEmpties()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, emptied);
        fillTrashPastTheSmallestThreshold();
        const quint64 size = m_app->getTrashFileSize();
        QVERIFY(size > 0);
        defaults().setObject(size + quint64(offset), QStringLiteral("TrashStorage"));
        setSwitches(true, false);
        check();
        QCOMPARE(this->emptied(), emptied);
        QCOMPARE(defaults().contains(QStringLiteral("LastsCleanTrashData")), emptied);
        QCOMPARE(defaults().dateForKey(QStringLiteral("LastCleanDate")) == mayDay, emptied);
    }

    void storedThresholdCounts_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("fullTrash"); // past the smallest threshold, else 20,000 bytes
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<bool>("logged");
        const QVariant text(QStringLiteral("abc"));
        const QVariant zero = QVariant::fromValue<quint64>(0);
        const QVariant negative = QVariant::fromValue<qint64>(-5);
        const QVariant huge = QVariant::fromValue<quint64>(~quint64(0));
        QTest::newRow("\"abc\", small Trash") << text << false << false << true;
        QTest::newRow("\"abc\" counts as the smallest threshold") << text << true << true << true;
        QTest::newRow("0, small Trash") << zero << false << false << true;
        QTest::newRow("0 counts as the smallest threshold") << zero << true << true << true;
        QTest::newRow("negative, small Trash") << negative << false << false << true;
        QTest::newRow("negative counts as the smallest threshold")
            << negative << true << true << true;
        QTest::newRow("huge") << huge << true << false << false;
        QTest::newRow("huge double") << QVariant(1e30) << true << false << false;
    }
    void storedThresholdCounts()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, fullTrash);
        QFETCH(bool, emptied);
        QFETCH(bool, logged);
        if (fullTrash)
            fillTrashPastTheSmallestThreshold();
        defaults().setObject(stored, QStringLiteral("TrashStorage"));
        setSwitches(true, false);
        platform::LogCapture log;
        check();
        QCOMPARE(this->emptied(), emptied);
        const QStringList lines = log.lines();
        const bool loggedLine = std::any_of(lines.begin(), lines.end(),
            [](const QString &line) { return line.startsWith("TrashStorage ("); });
        QCOMPARE(loggedLine, logged);
        QCOMPARE(defaults().objectForKey(QStringLiteral("TrashStorage")), stored);
    }

    void storedThresholdIsReadAsANumber_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<bool>("usable");
        QTest::newRow("absent") << QVariant() << SmallestStorageThreshold << false;
        QTest::newRow("the smallest")
            << QVariant::fromValue<quint64>(100000000) << SmallestStorageThreshold << true;
        QTest::newRow("one byte less")
            << QVariant::fromValue<quint64>(99999999) << SmallestStorageThreshold << false;
        QTest::newRow("a signed number")
            << QVariant::fromValue<qint64>(2500000000) << quint64(2500000000) << true;
        QTest::newRow("a double, truncated") << QVariant(5e8 + 0.75) << quint64(500000000) << true;
        QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN())
                                      << SmallestStorageThreshold << false;
        QTest::newRow("a decimal count as text")
            << QVariant(QStringLiteral(" 5000000000 ")) << quint64(5000000000) << true;
        QTest::newRow("a negative count as text")
            << QVariant(QStringLiteral("-5000000000")) << SmallestStorageThreshold << false;
        QTest::newRow("yes") << QVariant(true) << SmallestStorageThreshold << false;
        QTest::newRow("a date") << QVariant(mayDay) << SmallestStorageThreshold << false;
    }
    void storedThresholdIsReadAsANumber()
    {
        QFETCH(QVariant, stored);
        QFETCH(quint64, bytes);
        QFETCH(bool, usable);
        const StoredStorageThreshold threshold = storageThresholdFromSetting(stored);
        QCOMPARE(threshold.bytes, bytes);
        QCOMPARE(threshold.usable, usable);
    }

    void switchedOffChecksOnlyRefreshTheText()
    {
        defaults().setObject(quint64(0), QStringLiteral("TrashStorage"));
        defaults().setObject(mayDay.addYears(-1), QStringLiteral("LastCleanDate"));
        setSwitches(false, false);
        check();
        QVERIFY(!emptied());
        QCOMPARE(m_app->thePopViewController->lastCleanupDatelab->text(), QString("(2023-05-01)"));
        QVERIFY(!m_app->thePopViewController->lastCleanupDatelab->isHidden());
    }

    void dailyScheduleIsDueAtExactlyADay_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("86,400 s") << qint64(86400000) << true;
        QTest::newRow("86,399.9 s") << qint64(86399900) << false;
        QTest::newRow("LastCleanDate in the future") << qint64(-3600000) << false;
    }
    void dailyScheduleIsDueAtExactlyADay()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, emptied);
        defaults().setObject(mayDay, QStringLiteral("LastCleanDate"));
        m_now = mayDay.addMSecs(elapsedMs);
        setSwitches(false, true, QStringLiteral("Daily"));
        check();
        QCOMPARE(this->emptied(), emptied);
    }

    void sizeTriggeredEmptyingMakesTheScheduleNotDue()
    {
        defaults().setObject(QStringLiteral("YES"), QStringLiteral("BShowWarning"));
        fillTrashPastTheSmallestThreshold();
        defaults().setObject(SmallestStorageThreshold, QStringLiteral("TrashStorage"));
        defaults().setObject(mayDay.addYears(-1), QStringLiteral("LastCleanDate"));
        setSwitches(true, true, QStringLiteral("Daily"));
        platform::AlertResponder::queueAnswer(EmptyTrashButton); // a second warning would fail
        check();
        QVERIFY(emptied());
        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList { warning });
        QCOMPARE(defaults().dateForKey(QStringLiteral("LastCleanDate")), mayDay);
    }

    void refusedSizeWarningFollowedByADueScheduleAsksTwice()
    {
        defaults().setObject(QStringLiteral("YES"), QStringLiteral("BShowWarning"));
        fillTrashPastTheSmallestThreshold();
        defaults().setObject(SmallestStorageThreshold, QStringLiteral("TrashStorage"));
        const QDateTime last = mayDay.addYears(-1);
        defaults().setObject(last, QStringLiteral("LastCleanDate"));
        setSwitches(true, true, QStringLiteral("Daily"));
        platform::LogCapture log;
        platform::AlertResponder::queueAnswer(CancelButton);
        platform::AlertResponder::queueAnswer(CancelButton);
        check();
        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList({ warning, warning }));
        QCOMPARE(log.lines().count("Cancel"), 2);
        QVERIFY(!emptied());
        // Nothing ran: the last emptying stays as it was.
        QCOMPARE(defaults().dateForKey(QStringLiteral("LastCleanDate")), last);
        QVERIFY(!defaults().contains(QStringLiteral("LastsCleanTrashData")));
        QCOMPARE(m_app->thePopViewController->lastCleanupDatelab->text(), QString("(2023-05-01)"));
    }

    void emptyingRecordsWhatItRemovedOnceItsHomePassRan_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("size"); // what it records as removed
        QTest::newRow("a whole run") << "whole" << true << "20.00KB";
        // What resisted (and what the remover may take later) is no part of it.
        QTest::newRow("a partial run") << "partial" << true << "20.00KB";
        QTest::newRow("a refused home Trash") << "refused" << false << "";
        QTest::newRow("a cancelled warning") << "cancelled" << false << "";
        // The user's own Empty Trash is no automatic emptying, and records none.
        QTest::newRow("Empty Trash") << "by hand" << false << "";
    }
    void emptyingRecordsWhatItRemovedOnceItsHomePassRan()
    {
        QFETCH(QString, run);
        QFETCH(bool, recorded);
        QFETCH(QString, size);
        const QDateTime last = defaults().dateForKey(QStringLiteral("LastCleanDate"));
        QVERIFY(last.isValid() && last < mayDay);
        std::unique_ptr<testsupport::RemovalFlag> stuck;
        if (run == "partial") {
            // An item that resists: append-only for root, in a folder it may not change else.
            const QString trash = m_root->trashPath();
            if (::geteuid() == 0) {
                const QString item = m_root->writeFile(
                    trash.mid(m_root->path().size() + 1) + "/stuck.bin", QByteArray(5000, 's'));
                stuck = std::make_unique<testsupport::RemovalFlag>(
                    item, testsupport::RemovalFlag::AppendOnly);
                if (!stuck->ok())
                    QSKIP("no append-only flag on this file system");
            } else {
                m_root->writeFile(trash.mid(m_root->path().size() + 1) + "/stuck.bin/inside", "in");
                QCOMPARE(::chmod(QFile::encodeName(trash + "/stuck.bin").constData(), 0555), 0);
            }
            platform::AlertResponder::queueAnswer(CancelButton); // the administrator alert
        } else if (run == "refused") {
            // Another user's Trash for root; a link for anyone else.
            const QByteArray trash = QFile::encodeName(m_root->trashPath());
            if (::geteuid() == 0) {
                QCOMPARE(::chown(trash.constData(), 65534, 65534), 0);
            } else {
                QVERIFY(QFile::rename(m_root->trashPath(), m_root->path() + "/Elsewhere"));
                QVERIFY(QFile::link(m_root->path() + "/Elsewhere", m_root->trashPath()));
            }
            platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        }
        const auto unstick = qScopeGuard([&] {
            stuck.reset();
            ::chmod(QFile::encodeName(m_root->trashPath() + "/stuck.bin").constData(), 0755);
        });

        if (run == "cancelled") {
            defaults().setObject(QStringLiteral("YES"), QStringLiteral("BShowWarning"));
            fillTrashPastTheSmallestThreshold();
            defaults().setObject(SmallestStorageThreshold, QStringLiteral("TrashStorage"));
            setSwitches(true, false);
            platform::AlertResponder::queueAnswer(CancelButton);
            check();
        } else if (run == "by hand") {
            platform::AlertResponder::queueAnswer(EmptyTrashButton);
            m_app->StrongEmptyTrash(nullptr);
        } else {
            m_app->removeAllTrashFile();
        }
        QVERIFY(m_harness->waitForEmptying());
        QCOMPARE(platform::AlertResponder::pendingAnswers(), 0);

        QCOMPARE(emptied(), run != "refused" && run != "cancelled");
        QCOMPARE(defaults().dateForKey(QStringLiteral("LastCleanDate")), recorded ? mayDay : last);
        QCOMPARE(defaults().stringForKey(QStringLiteral("LastsCleanTrashData")), size);
        if (recorded)
            QCOMPARE(m_app->thePopViewController->lastCleanupSizelab->text(), size);
        const QStringList messages = platform::AlertResponder::shownMessages();
        if (run == "partial") {
            QVERIFY(messages.last().startsWith("The current user does not have permission"));
            QCOMPARE(
                platform::AlertResponder::shownInformativeTexts().last(), QString("stuck.bin"));
        }
        if (run == "refused") {
            QCOMPARE(messages.last(), QString("The Trash was not emptied."));
            QCOMPARE(platform::AlertResponder::shownInformativeTexts().last(),
                m_root->trashPath()
                    + (::geteuid() == 0 ? ": owned by another user"
                                        : ": a symbolic link on the way"));
        }
    }

    // Every stored form of the setting: tests/app/TestAppSettings.cpp.
    void warningSettingThatReadsNoStartsAtOnce_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("NO") << QVariant(QStringLiteral("NO"));
        QTest::newRow("no in lower case") << QVariant(QStringLiteral("no"));
        QTest::newRow("false") << QVariant(false);
    }
    void warningSettingThatReadsNoStartsAtOnce()
    {
        QFETCH(QVariant, value);
        defaults().setObject(value, QStringLiteral("BShowWarning"));
        platform::LogCapture log;
        m_app->removeAllTrashFile(); // no alert is queued: one would end the test
        QVERIFY(m_harness->waitForEmptying());
        QVERIFY(emptied());
        QVERIFY(!log.lines().contains("Empty Trash"));
    }

    // A run that gets no thread never began: the last emptying stays as it was.
    void emptyingThatGetsNoThreadRecordsNoEmptying()
    {
        defaults().setObject(QStringLiteral("NO"), QStringLiteral("BShowWarning"));
        const QDateTime before = defaults().dateForKey(QStringLiteral("LastCleanDate"));
        const QVariant sizeBefore = defaults().objectForKey(QStringLiteral("LastCleanSize"));
        platform::limitThreadStartsForTesting(0);
        m_app->removeAllTrashFile();
        platform::limitThreadStartsForTesting(std::nullopt);
        QVERIFY(!m_app->isForcedEmptyingRunning());
        QVERIFY(!emptied());
        QCOMPARE(defaults().dateForKey(QStringLiteral("LastCleanDate")), before);
        QCOMPARE(defaults().objectForKey(QStringLiteral("LastCleanSize")), sizeBefore);
    }

    void anEmptyingShowsTheNewTextsAtOnce()
    {
        // Fourteen hours east of UTC it is already 2 May: the text shows the UTC day.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "XYZ-14");
        tzset();
        const auto restoreZone = qScopeGuard([&] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        QCOMPARE(mayDay.toLocalTime().date(), QDate(2024, 5, 2));
        fillTrashPastTheSmallestThreshold();
        defaults().setObject(SmallestStorageThreshold, QStringLiteral("TrashStorage"));
        setSwitches(true, false);
        check();
        QVERIFY(emptied());
        QCOMPARE(m_app->thePopViewController->lastCleanupDatelab->text(), QString("(2024-05-01)"));
        QCOMPARE(m_app->thePopViewController->lastCleanupSizelab->text(),
            defaults().stringForKey(QStringLiteral("LastsCleanTrashData")));
        QVERIFY(defaults().stringForKey(QStringLiteral("LastsCleanTrashData")).endsWith("MB"));
    }

    void checkWaitsUntilAnOpenAlertIsAnswered()
    {
        fillTrashPastTheSmallestThreshold();
        defaults().setObject(SmallestStorageThreshold, QStringLiteral("TrashStorage"));
        setSwitches(true, false);
        QDialog alert;
        alert.setWindowModality(Qt::ApplicationModal);
        alert.show();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &alert; }));
        m_app->CleanUpTimer_hander(nullptr);
        QVERIFY(!m_app->isForcedEmptyingRunning());
        QVERIFY(defaults().dateForKey(QStringLiteral("LastCleanDate")) != mayDay);

        alert.hide();
        QVERIFY(QTest::qWaitFor(
            [&] { return defaults().dateForKey(QStringLiteral("LastCleanDate")) == mayDay; },
            30000));
        QVERIFY(m_harness->waitForEmptying());
        QVERIFY(emptied());
    }

    void showSenvikTwiceLeavesTheWindowAsItWas()
    {
        QVERIFY(!platform::isVisible(m_app->senvikWindow));
        m_app->ShowSenvik(nullptr);
        QVERIFY(platform::isVisible(m_app->senvikWindow));
        QCOMPARE(m_app->thePopViewController->lastCleanupDatelab->text(), QString("(2024-04-30)"));
        m_app->ShowSenvik(nullptr);
        QVERIFY(!platform::isVisible(m_app->senvikWindow));
    }

    void notificationFacilityDeliversAndLogsItsDelegateCalls()
    {
        platform::UserNotificationCenter &center
            = platform::UserNotificationCenter::defaultUserNotificationCenter();
        platform::UserNotificationCenter::Recorder recorder;
        center.resetForTesting();
        center.setRecorder(&recorder);
        platform::LogCapture log;
        m_app->StartShowNotify();
        QCOMPARE(center.delegate(), static_cast<platform::UserNotificationCenterDelegate *>(m_app));
        QVERIFY(QTest::qWaitFor([&] { return !center.deliveredNotifications().isEmpty(); }, 10000));
        const platform::UserNotification delivered = center.deliveredNotifications().first();
        QCOMPARE(delivered.title, QString("Start to empty Trash now"));
        QCOMPARE(delivered.identifier, QString("EmptyTrashNow3"));
        QCOMPARE(delivered.actionButtonTitle, QString("OK"));
        QCOMPARE(delivered.otherButtonTitle, QString("Later"));
        QVERIFY(log.lines().contains("The notification was delivered"));

        center.notificationActivated("EmptyTrashNow3", platform::UserNotification::ContentsClicked);
        QVERIFY(!log.lines().contains("dsfasdfsd"));
        center.notificationActivated(
            "EmptyTrashNow3", platform::UserNotification::ActionButtonClicked);
        QCOMPARE(log.lines().count("The user clicked the notification"), 2);
        QCOMPARE(log.lines().count("dsfasdfsd"), 1);
        QVERIFY(!m_app->userNotificationCenter_shouldPresentNotification(&center, delivered));
        center.resetForTesting();
    }
};

void TestAutomaticEmptying::scheduleRule_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("due");

    QTest::newRow("Daily at exactly 86,400 s") << "Daily" << qint64(86400000) << true;
    QTest::newRow("Daily at 86,399.9 s") << "Daily" << qint64(86399900) << false;
    QTest::newRow("3 Days") << "3 Days" << qint64(259200000) << true;
    QTest::newRow("Every Week a second early") << "Every Week" << qint64(604799000) << false;
    QTest::newRow("Two Weeks") << "Two Weeks" << qint64(1209600000) << true;
    QTest::newRow("Monthly") << "Monthly" << qint64(2592000000) << true;
    QTest::newRow("Two Months a second early") << "Two Months" << qint64(5183999000) << false;
    QTest::newRow("titles match with case") << "daily" << qint64(0) << true;
    QTest::newRow("a title outside the table is always due") << "Hourly" << qint64(0) << true;
    QTest::newRow("a future date counts as 0 s: Daily")
        << "Daily" << qint64(-86400000 * 400LL) << false;
    QTest::newRow("a future date counts as 0 s: no interval") << "" << qint64(-1000) << true;
}

void TestAutomaticEmptying::scheduleRule()
{
    QFETCH(QString, title);
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, due);
    const QDateTime last(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(scheduleIsDue(title, last, last.addMSecs(elapsedMs)), due);
}

DOVREL_TEST_MAIN(TestAutomaticEmptying)
#include "TestAutomaticEmptying.moc"
