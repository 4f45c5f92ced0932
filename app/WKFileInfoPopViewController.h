#pragma once

#include "platform/ViewController.h"

// The file-info popover of the desktop tidy (interface file "FileView").
class WKFileInfoPopViewController : public platform::ViewController
{
    Q_OBJECT
public:
    WKFileInfoPopViewController(); // init
};
