#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/Application.h"

int main(int argc, char **argv)
{
    registerDovrelInterfaceClasses();
    platform::AlertResponder::scriptFromEnvironment(); // tests only: see the responder
    return platform::applicationMain(argc, argv);
}
