#include "app/AppDelegate.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "app/PPopoverviewConterller.h"
#include "app/WKCustomeWindow.h"
#include "app/WKLeftTipButton.h"
#include "app/WKUpdateController.h"
#include "cookies/CookieTableController.h"
#include "desktop/WKFileInfoPopViewController.h"
#include "platform/ImageBrowserView.h"
#include "platform/ImageView.h"
#include "platform/InterfaceLoader.h"
#include "platform/ProgressIndicator.h"
#include "platform/TableView.h"
#include "platform/TextField.h"
#include "trash/QDTrashController.h"
#include "trash/QDViewController.h"

void registerDovrelInterfaceClasses()
{
    using namespace platform;
    registerObjectClass(QStringLiteral("AppDelegate"), [] { return new AppDelegate; });
    registerObjectClass(
        QStringLiteral("PPopoverviewConterller"), [] { return new PPopoverviewConterller; });
    registerObjectClass(
        QStringLiteral("PPopoverWindowConterller"), [] { return new PPopoverWindowConterller; });
    registerObjectClass(QStringLiteral("WKFileInfoPopViewController"),
        [] { return new WKFileInfoPopViewController; });
    registerObjectClass(
        QStringLiteral("WKUpdateController"), [] { return new WKUpdateController; });
    registerObjectClass(QStringLiteral("QDViewController"), [] { return new QDViewController; });
    registerObjectClass(QStringLiteral("QDTrashController"), [] { return new QDTrashController; });
    registerObjectClass(
        QStringLiteral("CookieTableController"), [] { return new CookieTableController; });

    registerWidgetClass(
        QStringLiteral("WKCustomeWindow"), [](QWidget *p) { return new WKCustomeWindow(p); });
    registerWidgetClass(
        QStringLiteral("WKLeftTipButton"), [](QWidget *p) { return new WKLeftTipButton(p); });
    registerWidgetClass(
        QStringLiteral("JXLeftButton"), [](QWidget *p) { return new JXLeftButton(p); });
    registerWidgetClass(
        QStringLiteral("JXTypeButton"), [](QWidget *p) { return new JXTypeButton(p); });
    registerWidgetClass(QStringLiteral("ImageView"), [](QWidget *p) { return new ImageView(p); });
    registerWidgetClass(
        QStringLiteral("ProgressIndicator"), [](QWidget *p) { return new ProgressIndicator(p); });
    registerWidgetClass(QStringLiteral("TableView"), [](QWidget *p) { return new TableView(p); });
    registerWidgetClass(QStringLiteral("TextField"), [](QWidget *p) { return new TextField(p); });
    registerWidgetClass(
        QStringLiteral("ImageBrowserView"), [](QWidget *p) { return new ImageBrowserView(p); });
}
