#include "app/WKFileInfoPopViewController.h"

WKFileInfoPopViewController::WKFileInfoPopViewController()
    : platform::ViewController(QStringLiteral("FileView"))
{ }
