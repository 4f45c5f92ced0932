#include "app/PPopoverviewConterller.h"

#include <QLabel>

#include "app/SizeText.h"

PPopoverviewConterller::PPopoverviewConterller()
    : platform::ViewController(QStringLiteral("PopoView"))
{ }

void PPopoverviewConterller::connectOutlets(const platform::InterfaceFile &file)
{
    lastCleanupInfolab = file.outlet<QLabel>(QStringLiteral("lastCleanupInfolab"));
    lastCleanupSizelab = file.outlet<QLabel>(QStringLiteral("lastCleanupSizelab"));
    lastCleanupDatelab = file.outlet<QLabel>(QStringLiteral("lastCleanupDatelab"));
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

QString PPopoverviewConterller::size_to_unit_out_buffer(quint64 size, char *buffer)
{
    return QString::fromLatin1(writeSizeText(size, 1, buffer));
}

char *PPopoverviewConterller::class_size_to_unit_out_buffer(quint64 size, char *buffer)
{
    return writeSizeText(size, 1, buffer);
}
