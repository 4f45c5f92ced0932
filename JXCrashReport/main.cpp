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

    // Tests answer the alert from a script: DOVREL_ALERT_ANSWERS holds the answers (1000 for the
    // first button), and each alert so answered is reported on standard output.
    const QByteArray answers = qgetenv("DOVREL_ALERT_ANSWERS");
    if (!answers.isEmpty()) {
        platform::AlertResponder::setScripted(true);
        for (const QByteArray &answer : answers.split(','))
            platform::AlertResponder::queueAnswer(answer.toInt());
    }

    registerTarvokInterfaceClasses();
    char *runnerArguments[] = { argv[0], nullptr };
    return platform::applicationMain(1, runnerArguments);
}
