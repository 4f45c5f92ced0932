#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "autoempty/StorageThreshold.h"
#include "platform/Defaults.h"
#include "platform/PropertyList.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

QVariantMap stored(AppHarness &harness)
{
    return platform::readPropertyListFile(harness.defaultsFilePath()).toMap();
}

void setStored(const QVariantMap &values)
{
    platform::Defaults &defaults = platform::Defaults::standard();
    for (auto it = values.begin(); it != values.end(); ++it)
        defaults.setObject(it.value(), it.key());
    defaults.synchronize();
}

} // namespace

class TestAutoEmptySettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The Part's worked values, single-precision steps included.
    void sliderRatioGivesThresholdAndLabel_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("label");
        QTest::newRow("minimum: factor 100 of nothing, the floor") << 0 << 100000000ULL << "100MB";
        QTest::newRow("0.01: exactly the floor") << 1 << 100000000ULL << "100MB";
        QTest::newRow("0.02") << 2 << 200000000ULL << " 200.0MB";
        QTest::newRow("0.25") << 25 << 2500000000ULL << " 2.5GB";
        QTest::newRow("0.26 jumps to factor 20") << 26 << 5200000000ULL << " 5.2GB";
        QTest::newRow("0.5") << 50 << 10000000000ULL << " 10.0GB";
        QTest::newRow("0.51 jumps to factor 50") << 51 << 25500000256ULL << " 25.5GB";
        QTest::newRow("0.75") << 75 << 37499998208ULL << " 37.5GB";
        QTest::newRow("maximum") << 100 << 99999997952ULL << " 100.0GB";
    }

    void sliderRatioGivesThresholdAndLabel()
    {
        QFETCH(int, value);
        QFETCH(quint64, bytes);
        QFETCH(QString, label);
        const StorageThreshold threshold
            = storageThresholdForRatio(storageSliderRatio(value, 100.0));
        QCOMPARE(threshold.bytes, bytes);
        QCOMPARE(threshold.label, label);
        QCOMPARE(storageThresholdForRatio(-0.5f).bytes, 100000000ULL);
    }

    void restoredSliderPositionFollowsTheBands_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<int>("position");
        QTest::newRow("2,000,000,000") << 2000000000ULL << 2;
        QTest::newRow("2,000,000,001") << 2000000001ULL << 15;
        QTest::newRow("3,000,000,000") << 3000000000ULL << 100;
    }

    void restoredSliderPositionFollowsTheBands()
    {
        QFETCH(quint64, bytes);
        QFETCH(int, position);
        QCOMPARE(storageSliderPosition(bytes), position);
    }

    // Each control stores its key when the user works it, and the getters read the controls.
    void eachControlStoresItsKey()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        PPopoverviewConterller *popover = harness.app()->thePopViewController;
        QVERIFY(popover->theTimeBtn && popover->storageSlider && popover->cleanTimeCheckBtn);

        QCOMPARE(popover->getTimeFrequency(), QStringLiteral("Monthly"));
        QVERIFY(popover->BCheckDate());
        QVERIFY(!popover->BCheckStorage());

        popover->theTimeBtn->setCurrentIndex(0);
        QMetaObject::invokeMethod(popover->theTimeBtn, "activated", Q_ARG(int, 0));
        popover->cleanTimeCheckBtn->click();
        popover->cleanStorageCheckBtn->click();
        popover->showwarningCheckBtn->click();
        popover->storageSlider->triggerAction(QAbstractSlider::SliderToMaximum);

        const QVariantMap values = stored(harness);
        QCOMPARE(values.value("CleanTimeF"), QVariant(QStringLiteral("Daily")));
        QCOMPARE(values.value("SenvikTime"), QVariant(QStringLiteral("NO")));
        QCOMPARE(values.value("BSenvikStorage"), QVariant(QStringLiteral("YES")));
        QCOMPARE(values.value("BShowWarning"), QVariant(QStringLiteral("NO")));
        QCOMPARE(values.value("TrashStorage").typeId(), QMetaType::ULongLong);
        QCOMPARE(values.value("TrashStorage").toULongLong(), 99999997952ULL);
        QCOMPARE(popover->storagelab->text(), QStringLiteral(" 100.0GB"));

        QCOMPARE(popover->getTimeFrequency(), QStringLiteral("Daily"));
        QVERIFY(!popover->BCheckDate());
        QVERIFY(popover->BCheckStorage());

        // A box in the mixed state counts as off.
        auto *box = qobject_cast<QCheckBox *>(popover->cleanStorageCheckBtn);
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        QVERIFY(!popover->BCheckStorage());

        // A title outside the six stores nothing, but the settings are still synchronised.
        popover->theTimeBtn->addItem(QStringLiteral("Hourly"));
        popover->theTimeBtn->setCurrentText(QStringLiteral("Hourly"));
        popover->ChangeTheTrashTime(nullptr);
        QCOMPARE(stored(harness).value("CleanTimeF"), QVariant(QStringLiteral("Daily")));
    }

    void controlsAreRestoredFromTheSettings_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<bool>("scheduleOn");
        QTest::addColumn<bool>("storageOn");
        QTest::addColumn<bool>("warningOn");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("slider");
        const QString untouched = QStringLiteral("100MB");
        QTest::newRow("nothing stored: size box off despite the launch default")
            << QVariantMap() << "Monthly" << true << false << true << untouched << 0;
        QTest::newRow("stored title and boxes")
            << QVariantMap { { "CleanTimeF", "Two Weeks" }, { "SenvikTime", "NO" },
                   { "BShowWarning", "NO" }, { "BSenvikStorage", "YES" },
                   { "TrashStorage", QVariant::fromValue<quint64>(2500000000ULL) } }
            << "Two Weeks" << false << true << false << " 2.5GB" << 15;
        QTest::newRow("a title outside the six keeps Monthly")
            << QVariantMap { { "CleanTimeF", "Hourly" } } << "Monthly" << true << false << true
            << untouched << 0;
        // Other programs' spellings read the same; other words count as none (app/AppSettings.h).
        QTest::newRow("other spellings and words")
            << QVariantMap { { "SenvikTime", "no" }, { "BShowWarning", "off" },
                   { "BSenvikStorage", "yes" } }
            << "Monthly" << false << true << true << untouched << 0;
        QTest::newRow("size box on with a zero threshold restores no label") << QVariantMap {
            { "BSenvikStorage", "YES" }, { "TrashStorage", QVariant::fromValue<quint64>(0) }
        } << "Monthly" << true << true << true << untouched << 0;
        QTest::newRow("a threshold stored as text is no number")
            << QVariantMap { { "BSenvikStorage", "YES" }, { "TrashStorage", "5000000000" } }
            << "Monthly" << true << true << true << untouched << 0;
        QTest::newRow("large threshold") << QVariantMap { { "BSenvikStorage", "YES" },
            { "TrashStorage", QVariant::fromValue<quint64>(37499998208ULL) } }
                                         << "Monthly" << true << true << true << " 37.5GB" << 100;
    }

    void controlsAreRestoredFromTheSettings()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, schedule);
        QFETCH(bool, scheduleOn);
        QFETCH(bool, storageOn);
        QFETCH(bool, warningOn);
        QFETCH(QString, label);
        QFETCH(int, slider);
        TempMacRoot root;
        AppHarness harness;
        setStored(settings);
        const QVariant threshold = settings.value("TrashStorage");
        QVERIFY(harness.launch());
        PPopoverviewConterller *popover = harness.app()->thePopViewController;
        QCOMPARE(popover->theTimeBtn->currentText(), schedule);
        QCOMPARE(popover->theTimeBtn->count(), 6);
        QCOMPARE(popover->cleanTimeCheckBtn->isChecked(), scheduleOn);
        QCOMPARE(popover->cleanStorageCheckBtn->isChecked(), storageOn);
        QCOMPARE(popover->showwarningCheckBtn->isChecked(), warningOn);
        QCOMPARE(popover->storagelab->text(), label);
        QCOMPARE(popover->storageSlider->value(), slider);
        // Restoring moves no setting: the stored threshold is what it was.
        QCOMPARE(stored(harness).value("TrashStorage"),
            threshold.isValid() ? threshold : QVariant::fromValue<quint64>(500000000ULL));
    }

    // The last-emptying labels stay hidden until they are given something to show; a text not
    // given leaves its label as it was.
    void lastEmptyingLabelsShowWhatTheyAreGiven()
    {
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        PPopoverviewConterller *popover = harness.app()->thePopViewController;
        popover->viewDidLoad();
        QVERIFY(popover->lastCleanupDatelab->isHidden());
        QCOMPARE(popover->thepBtn ? popover->thepBtn->count() : 7, 7);
        popover->lastCleanupSizelab->setText(QStringLiteral("as the file gave it"));
        popover->ShowLastCleanUpInfo_FileDate(QVariant(), QStringLiteral("(2026-12-15)"));
        QVERIFY(!popover->lastCleanupInfolab->isHidden());
        QVERIFY(!popover->lastCleanupSizelab->isHidden());
        QCOMPARE(popover->lastCleanupSizelab->text(), QStringLiteral("as the file gave it"));
        QCOMPARE(popover->lastCleanupDatelab->text(), QStringLiteral("(2026-12-15)"));
        popover->ShowLastCleanUpInfo_FileDate(QStringLiteral("1.20GB"), QVariant());
        QCOMPARE(popover->lastCleanupSizelab->text(), QStringLiteral("1.20GB"));
        QCOMPARE(popover->lastCleanupDatelab->text(), QStringLiteral("(2026-12-15)"));
    }
};

DOVREL_TEST_MAIN(TestAutoEmptySettings)
#include "TestAutoEmptySettings.moc"
