#include "app/WKUpdateController.h"

#include "platform/Bundle.h"
#include "platform/Window.h"

WKUpdateController::WKUpdateController()
    : platform::ViewController(QStringLiteral("UpdateWindow"))
{ }

void WKUpdateController::loadWindow()
{
    loadInterfaceIfNeeded();
}

void WKUpdateController::hidUpdateWindow()
{
    currentVersion = platform::Bundle::main()
                         .objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"))
                         .toString();
    platform::orderOut(window());
}

void WKUpdateController::checkServerVersion()
{
    // Asking the maker's server for its version list comes with the update check.
}
