#pragma once

#include "platform/ViewController.h"

// The protection lists (interface file "PopWindowController"); its view goes into the protection
// window.
class PPopoverWindowConterller : public platform::ViewController
{
    Q_OBJECT
public:
    PPopoverWindowConterller(); // init
};
