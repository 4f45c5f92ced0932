#include "app/PPopoverWindowConterller.h"

PPopoverWindowConterller::PPopoverWindowConterller()
    : platform::ViewController(QStringLiteral("PopWindowController"))
{ }
