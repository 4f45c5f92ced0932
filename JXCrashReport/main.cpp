#include "JXCrashReport/AppDelegate.h"
#include "JXCrashReport/TarvokPlaces.h"
#include "platform/Alert.h"
#include "platform/Application.h"

int main(int argc, char **argv)
{
    // The trash entries to remove, read as the bytes they are. No argument goes on to the
    // application runner, which sees the program's name alone.
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths.append(tarvok::decodePath(QByteArray(argv[i])));
    AppDelegate::setLaunchPaths(paths);

    // Started through the elevation program, Tarvok usually has no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        AppDelegate::setHeadless(true);
    }

    platform::AlertResponder::scriptFromEnvironment();

    registerTarvokInterfaceClasses();
    char *runnerArguments[] = { argv[0], nullptr };
    return platform::applicationMain(1, runnerArguments);
}
