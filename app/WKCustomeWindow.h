#pragma once

#include <QWidget>

// The borderless windows of the guide and of the Full Disk Access hint.
class WKCustomeWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WKCustomeWindow(QWidget *parent = nullptr);
};
