#include "app/WKCustomeWindow.h"

WKCustomeWindow::WKCustomeWindow(QWidget *parent)
    : QWidget(parent)
{ }
