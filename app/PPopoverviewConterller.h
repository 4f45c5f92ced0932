#pragma once

#include <QString>
#include <QVariant>

#include "platform/ViewController.h"

class QLabel;

// The settings popover and the desktop list (interface file "PopoView"). Its view is placed in the
// automatic-emptying window and is the status popover's content.
class PPopoverviewConterller : public platform::ViewController
{
    Q_OBJECT
public:
    PPopoverviewConterller(); // init

    void connectOutlets(const platform::InterfaceFile &file) override;

    // Shows the last-emptying labels; a size or date that is not given leaves its label as it is.
    void ShowLastCleanUpInfo_FileDate(const QVariant &sizeText, const QVariant &dateText);

    // The one-decimal size text: a new string, also left in buffer.
    QString size_to_unit_out_buffer(quint64 size, char *buffer);
    static char *class_size_to_unit_out_buffer(quint64 size, char *buffer);

    QLabel *lastCleanupInfolab = nullptr;
    QLabel *lastCleanupSizelab = nullptr;
    QLabel *lastCleanupDatelab = nullptr;
};
