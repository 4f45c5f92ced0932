#pragma once

#include <QString>

#include "platform/ViewController.h"

// The update check and its window (interface file "UpdateWindow").
class WKUpdateController : public platform::ViewController
{
    Q_OBJECT
public:
    WKUpdateController(); // init

    QWidget *window() { return view(); }
    void loadWindow();
    void hidUpdateWindow();
    void checkServerVersion();

    QString currentVersion;
    bool checkUpdate = false;
};
