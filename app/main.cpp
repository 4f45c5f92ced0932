#include "app/AppDelegate.h"
#include "platform/Application.h"

int main(int argc, char **argv)
{
    registerDovrelInterfaceClasses();
    return platform::applicationMain(argc, argv);
}
