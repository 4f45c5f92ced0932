#include "app/PPopoverviewConterller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "app/AppSettings.h"
#include "autoempty/StorageThreshold.h"
#include "platform/Defaults.h"

namespace {

const QStringList &scheduleTitles()
{
    static const QStringList titles { QStringLiteral("Daily"), QStringLiteral("3 Days"),
        QStringLiteral("Every Week"), QStringLiteral("Two Weeks"), QStringLiteral("Monthly"),
        QStringLiteral("Two Months") };
    return titles;
}

void storeYesNo(const QString &key, bool yes)
{
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(yes ? QStringLiteral("YES") : QStringLiteral("NO"), key);
    defaults.synchronize();
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

void PPopoverviewConterller::ChangeTheTrashTime(QObject *sender)
{
    Q_UNUSED(sender);
    platform::Defaults &defaults = platform::Defaults::standard();
    const QString title = theTimeBtn ? theTimeBtn->currentText() : QString();
    if (scheduleTitles().contains(title))
        defaults.setObject(title, QStringLiteral("CleanTimeF"));
    defaults.synchronize();
}

void PPopoverviewConterller::CheckSenvikTimeAction(QObject *sender)
{
    Q_UNUSED(sender);
    storeYesNo(QStringLiteral("SenvikTime"), isCheckBoxOn(cleanTimeCheckBtn));
}

void PPopoverviewConterller::CheckShowWarningAction(QObject *sender)
{
    Q_UNUSED(sender);
    storeYesNo(QStringLiteral("BShowWarning"), isCheckBoxOn(showwarningCheckBtn));
}

void PPopoverviewConterller::CheckTheStorageAction(QObject *sender)
{
    Q_UNUSED(sender);
    storeYesNo(QStringLiteral("BSenvikStorage"), isCheckBoxOn(cleanStorageCheckBtn));
}

void PPopoverviewConterller::TragTheStorageAction(QObject *sender)
{
    Q_UNUSED(sender);
    if (!storageSlider)
        return;
    const StorageThreshold threshold = storageThresholdForRatio(
        storageSliderRatio(storageSlider->value(), double(storageSlider->maximum())));
    if (storagelab)
        storagelab->setText(threshold.label);
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.setObject(
        QVariant::fromValue<quint64>(threshold.bytes), QStringLiteral("TrashStorage"));
    defaults.synchronize();
}

void PPopoverviewConterller::ShowLastCleanUpInfo_FileDate(
    const QVariant &sizeText, const QVariant &dateText)
{
    for (QLabel *label : { lastCleanupInfolab, lastCleanupSizelab, lastCleanupDatelab }) {
        if (label)
            label->show();
    }
    if (sizeText.isValid() && lastCleanupSizelab)
        lastCleanupSizelab->setText(sizeText.toString());
    if (dateText.isValid() && lastCleanupDatelab)
        lastCleanupDatelab->setText(dateText.toString());
}

QString PPopoverviewConterller::getTimeFrequency() const
{
    return theTimeBtn ? theTimeBtn->currentText() : QString();
}

bool PPopoverviewConterller::BCheckDate() const
{
    return isCheckBoxOn(cleanTimeCheckBtn);
}

bool PPopoverviewConterller::BCheckStorage() const
{
    return isCheckBoxOn(cleanStorageCheckBtn);
}

void PPopoverviewConterller::readConfigfileInfo()
{
    const platform::Defaults &defaults = platform::Defaults::standard();
    if (autoLunchBtn)
        autoLunchBtn->setChecked(yesNoSetting(defaults, QStringLiteral("BAutoLogin")));

    const QVariant schedule = defaults.objectForKey(QStringLiteral("CleanTimeF"));
    if (theTimeBtn && schedule.typeId() == QMetaType::QString
        && scheduleTitles().contains(schedule.toString()))
        theTimeBtn->setCurrentText(schedule.toString());

    const bool storageOn = yesNoSetting(defaults, QStringLiteral("BSenvikStorage"));
    if (cleanStorageCheckBtn)
        cleanStorageCheckBtn->setChecked(storageOn);
    const QVariant stored = defaults.objectForKey(QStringLiteral("TrashStorage"));
    const quint64 threshold
        = isNumber(stored) ? defaults.unsignedLongLongForKey(QStringLiteral("TrashStorage")) : 0;
    if (storageOn && threshold != 0) {
        if (storagelab)
            storagelab->setText(storageThresholdLabel(threshold));
        if (storageSlider) {
            // Placing the slider is no choice of the user's: it sends no action.
            const QSignalBlocker quiet(storageSlider);
            storageSlider->setValue(storageSliderPosition(threshold));
        }
    }

    if (showwarningCheckBtn)
        showwarningCheckBtn->setChecked(yesNoSetting(defaults, QStringLiteral("BShowWarning")));
    if (cleanTimeCheckBtn)
        cleanTimeCheckBtn->setChecked(yesNoSetting(defaults, QStringLiteral("SenvikTime")));
}
