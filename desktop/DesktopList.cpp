// The popover's desktop list: the desktop half of the popover controller.
#include "app/PPopoverviewConterller.h"

#include <QComboBox>

QString PPopoverviewConterller::SelectTitle() const
{
    return thepBtn ? thepBtn->currentText() : QString();
}
