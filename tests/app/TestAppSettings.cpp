// The one reading of the yes/no settings: every stored form against what the controls show and
// what the runs do.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/PPopoverviewConterller.h"
#include "autoempty/StorageThreshold.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

const QString warning = QStringLiteral("Are you sure you want to remove all items in the Trash ?");
const QDateTime mayDay(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// A stored form, and what it reads as: yes, no, or nothing readable (the key's absent value).
struct Form
{
    const char *name;
    QVariant value;
    std::optional<bool> reads;
};

const QList<Form> &forms()
{
    static const QList<Form> all {
        { "\"YES\"", QStringLiteral("YES"), true },
        { "\"NO\"", QStringLiteral("NO"), false },
        { "\"yes\"", QStringLiteral("yes"), true },
        { "\"No\"", QStringLiteral("No"), false },
        { "\"yEs\"", QStringLiteral("yEs"), true },
        { "<true/>", true, true },
        { "<false/>", false, false },
        { "1", QVariant::fromValue<quint64>(1), true },
        { "0", QVariant::fromValue<quint64>(0), false },
        { "\"1\"", QStringLiteral("1"), true },
        { "\"0\"", QStringLiteral("0"), false },
        { "absent", QVariant(), std::nullopt },
        { "\"maybe\"", QStringLiteral("maybe"), std::nullopt },
        { "\"true\"", QStringLiteral("true"), std::nullopt },
        { "\" YES\"", QStringLiteral(" YES"), std::nullopt },
        { "2", QVariant::fromValue<quint64>(2), std::nullopt },
        { "data", QByteArray("YES"), std::nullopt },
    };
    return all;
}

bool isStoredForm(const QVariant &value)
{
    return value == QVariant(QStringLiteral("YES")) || value == QVariant(QStringLiteral("NO"));
}

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

    void addFormRows(const QStringList &keys)
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("on");
        for (const QString &key : keys) {
            for (const Form &form : forms()) {
                QTest::addRow("%s %s", qPrintable(key), form.name)
                    << key << form.value << form.reads.value_or(yesNoAbsentValue(key));
            }
        }
    }

    // Launches Dovrel with `value` under `key` (nothing for an invalid value), the rest of the
    // settings as `others` says.
    AppDelegate *launchWith(AppHarness &harness, const QString &key, const QVariant &value,
        const QVariantMap &others = {})
    {
        platform::Defaults &defaults = platform::Defaults::standard();
        for (auto it = others.begin(); it != others.end(); ++it)
            defaults.setObject(it.value(), it.key());
        defaults.setObject(value, key);
        defaults.synchronize();
        return harness.launch() ? harness.app() : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        platform::setClockForTesting([] { return mayDay; });
    }
    void cleanup() { platform::setClockForTesting(nullptr); }

    void everyFormReadsOneWay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("reads"); // 1 yes, 0 no, -1 nothing readable
        for (const Form &form : forms())
            QTest::addRow("%s", form.name) << form.value << (form.reads ? int(*form.reads) : -1);
    }
    void everyFormReadsOneWay()
    {
        QFETCH(QVariant, value);
        QFETCH(int, reads);
        const std::optional<bool> read = yesNoValue(value);
        QCOMPARE(read ? int(*read) : -1, reads);
    }

    void controlsShowWhatTheSettingsSay_data()
    {
        addFormRows({ "BAutoLogin", "BAutoTidy", "BShowWarning", "SenvikTime", "BSenvikStorage" });
    }
    void controlsShowWhatTheSettingsSay()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        TempMacRoot root;
        AppHarness harness;
        platform::LogCapture log;
        AppDelegate *app = launchWith(harness, key, value);
        QVERIFY(app);
        PPopoverviewConterller *panel = app->thePopViewController;
        QList<QAbstractButton *> boxes;
        if (key == "BAutoLogin")
            boxes = { app->autoLunchBtn, panel->autoLunchBtn };
        else if (key == "BAutoTidy")
            boxes = { app->autoCleanupSelectBtn };
        else if (key == "BShowWarning")
            boxes = { panel->showwarningCheckBtn };
        else if (key == "SenvikTime")
            boxes = { panel->cleanTimeCheckBtn };
        else
            boxes = { panel->cleanStorageCheckBtn };
        for (QAbstractButton *box : boxes) {
            QVERIFY(box);
            QCOMPARE(box->isChecked(), on);
        }
        // A form other than the stored one is logged with what it was read as; the launch
        // fills in an absent BAutoTidy and BShowWarning as "YES".
        const QStringList lines = log.lines().filter("The setting " + key + " holds ");
        QCOMPARE(lines.isEmpty(), !value.isValid() || isStoredForm(value));
        for (const QString &line : lines)
            QVERIFY2(line.contains(on ? ": read as YES" : ": read as NO"), qPrintable(line));
        // Reading leaves the stored value as it is.
        if (value.isValid())
            QCOMPARE(platform::Defaults::standard().objectForKey(key), value);
    }

    void warningAsksExactlyWhenItReadsYes_data() { addFormRows({ "BShowWarning" }); }
    void warningAsksExactlyWhenItReadsYes()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        TempMacRoot root;
        const QString item = root.writeFile(
            QStringLiteral("Users/%1/.Trash/a.txt").arg(platform::loginName()), "a");
        AppHarness harness;
        AppDelegate *app = launchWith(harness, key, value);
        QVERIFY(app);
        // Asked, the user says Cancel; not asked, the run starts at once.
        if (on)
            platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn + 1);
        app->removeAllTrashFile();
        QVERIFY(harness.waitForEmptying());
        QCOMPARE(platform::AlertResponder::shownMessages().contains(warning), on);
        QCOMPARE(platform::AlertResponder::pendingAnswers(), 0);
        QCOMPARE(platform::FileManager::defaultManager().fileExistsAtPath(item), on);
    }

    void switchesOfTheCheckEmptyExactlyWhenTheyReadYes_data()
    {
        addFormRows({ "SenvikTime", "BSenvikStorage" });
    }
    // The schedule is due (a day has passed, "Daily") and the Trash is past the threshold; only
    // the switch under test may be on.
    void switchesOfTheCheckEmptyExactlyWhenTheyReadYes()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        TempMacRoot root;
        const QString item = root.writeFile(
            QStringLiteral("Users/%1/.Trash/big.bin").arg(platform::loginName()), "b");
        // Past the smallest threshold, its blocks allocated without being written.
        const int fd = ::open(QFile::encodeName(item).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::posix_fallocate(fd, 0, off_t(SmallestStorageThreshold) + 100000), 0);
        ::close(fd);
        AppHarness harness;
        const QString other = key == "SenvikTime" ? "BSenvikStorage" : "SenvikTime";
        AppDelegate *app = launchWith(harness, key, value,
            { { other, "NO" }, { "BShowWarning", "NO" }, { "CleanTimeF", "Daily" },
                { "LastCleanDate", mayDay.addDays(-2) },
                { "TrashStorage", QVariant::fromValue<quint64>(SmallestStorageThreshold) } });
        QVERIFY(app);
        app->CleanUpTimer_hander(nullptr);
        QVERIFY(harness.waitForEmptying());
        QCOMPARE(!platform::FileManager::defaultManager().fileExistsAtPath(item), on);
    }
};

DOVREL_TEST_MAIN(TestAppSettings)
#include "TestAppSettings.moc"
