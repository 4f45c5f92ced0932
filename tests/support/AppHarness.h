#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "platform/Workspace.h"

class AppDelegate;

namespace testsupport {

// Runs Dovrel's start-up against a fresh, empty defaults domain, with the workspace recording
// what it is asked to open instead of opening it, and alerts and open panels answered from a
// script. The main interface file and its objects live as long as the harness.
class AppHarness
{
public:
    AppHarness();
    ~AppHarness();

    // Loads the main interface file, wakes it and finishes the launch, as the runner does.
    bool launch();
    // Ends the run (the interface file and its objects go), keeping the defaults domain, so that a
    // second launch sees what the first one stored.
    void quit();

    AppDelegate *app() const;
    // The maker's server for this run, "host:port" (a loopback address in every test).
    void setServerHost(const QString &host);
    QString defaultsFilePath() const;
    platform::Workspace::Recorder &recorder() { return m_recorder; }

    // Launches, starts a trash scan and waits until it is shown; null when any step fails.
    AppDelegate *launchAndScan();

    // Waits until the trash scan that is running has been shown.
    bool waitForTrashScan(int timeoutMs = 30000) const;
    // Waits, processing events, until every detached worker has ended; a worker that outlives the
    // timeout ends the test program (dropping the application object under it would be worse).
    static bool waitForWorkers(int timeoutMs = 60000);
    // Waits, processing events, until the cookie viewer's worker has run every job asked of it.
    bool waitForCookieWork(int timeoutMs = 60000) const;
    // Waits until the forced emptying that is running has ended (its alerts answered).
    bool waitForEmptying(int timeoutMs = 60000) const;

private:
    std::unique_ptr<QTemporaryDir> m_config;
    QByteArray m_previousConfig;
    platform::Workspace::Recorder m_recorder;
};

} // namespace testsupport
