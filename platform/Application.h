#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QWidget;

namespace platform {

class InterfaceFile;

// What the application runner tells the object that the main interface file names as its delegate.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(QObject *notification) { Q_UNUSED(notification); }
    virtual void application_openFiles(QObject *application, const QStringList &files)
    {
        Q_UNUSED(application);
        Q_UNUSED(files);
    }
    // The program was started again while it runs: the second start hands over to this one, as
    // the Mac's reopen request does. flag tells whether one of the program's windows shows. The
    // answer says whether the program is then brought to the front.
    virtual bool applicationShouldHandleReopen_hasVisibleWindows(QObject *application, bool flag)
    {
        Q_UNUSED(application);
        Q_UNUSED(flag);
        return true;
    }
};

enum class ActivationPolicy { Regular, Accessory, Prohibited };

// The shared application: termination, activation, the activation policy (whether the program
// shows in the task bar) and the presentation options. The policy is recorded even where the
// desktop has no way to honour it, so that it can be checked.
class Application
{
public:
    static Application &shared();

    ApplicationDelegate *delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }

    // Ends the run. Called before the event loop has started (during the launch), the quit waits
    // for the loop, so that the run still ends at once instead of never.
    void terminate(QObject *sender);
    bool terminateRequested() const { return m_terminateRequested; }
    void activateIgnoringOtherApps(bool flag);

    void setActivationPolicy(ActivationPolicy policy);
    ActivationPolicy activationPolicy() const { return m_policy; }
    void setPresentationOptions(int options) { m_presentationOptions = options; }
    int presentationOptions() const { return m_presentationOptions; }
    void setMenuBarVisible(bool visible) { m_menuBarVisible = visible; }
    bool menuBarVisible() const { return m_menuBarVisible; }

    // A second start of the program: the delegate's reopen request, then the program comes to
    // the front (unless the delegate says no), then the files it was given go to the delegate's
    // open-files request.
    void reopen(const QStringList &files);

    // Applies the activation policy to one of the program's windows as it is shown. Only windows
    // that the window manager places are touched; the status item's own window, which the tray
    // holds, never is.
    void applyPolicyToWindow(QWidget *window) const;

    // The interface file that the runner loaded; kept for the whole run.
    InterfaceFile *mainInterface() const { return m_mainInterface.get(); }
    void setMainInterface(std::unique_ptr<InterfaceFile> file);

    // Drops the interface file and with it the application object. Only for tests, and only once
    // no worker runs (runningDetachedThreads() == 0); the program itself never does it.
    void resetForTesting();

private:
    ApplicationDelegate *m_delegate = nullptr;
    ActivationPolicy m_policy = ActivationPolicy::Regular;
    int m_presentationOptions = 0;
    bool m_menuBarVisible = true;
    bool m_terminateRequested = false;
    std::unique_ptr<InterfaceFile> m_mainInterface;
};

// The application runner: makes the QApplication, loads the main interface file that Info.plist
// names (NSMainNibFile), wakes its objects, hands files given on the command line to the delegate's
// open-files request, tells the delegate that the launch finished, and runs the event loop. When
// the loop ends (terminate), the settings' pending changes are written and the process ends with
// its status: the application object and everything the interface file made are never destroyed,
// so a worker still running never meets freed memory. Returns (1) only when the main interface file
// cannot be loaded.
int applicationMain(int argc, char **argv);

// Loads and wakes the main interface file and finishes the launch, without the event loop; the
// runner and tests share it. Returns false when the file cannot be loaded.
bool launchMainInterface(const QStringList &filesToOpen = {});

bool isMainThread();

// Runs fn on the main thread and waits for it; a direct call when already there.
void performOnMainThreadAndWait(const std::function<void()> &fn);
// How many threads wait in performOnMainThreadAndWait for the main thread to take their call: a
// test can tell that a worker has done its work and waits to hand it over.
int threadsWaitingForMainThread();

// Runs fn on the main thread later, without waiting.
void performOnMainThread(std::function<void()> fn);

// Starts fn on a new thread that `thread` then holds. False, with fn dropped unrun and the reason
// in `why`, when the system gives no thread (std::thread's constructor throws std::system_error).
// The detached threads, the thread objects and parallelFor start theirs here.
bool startThread(std::thread &thread, std::function<void()> fn, QString *why = nullptr);
// The same, logging a refusal ("Could not start a worker thread: <why>").
bool startThreadOrLog(std::thread &thread, std::function<void()> fn);
// Tests: only the next `count` thread starts succeed, and every later one is refused as on a
// system out of threads; std::nullopt lifts the limit.
void limitThreadStartsForTesting(std::optional<int> count);

// Starts fn on a new detached thread. False, logged ("Could not start a worker thread: <why>"),
// when the system gives no thread: fn is then dropped unrun, and the caller undoes what it
// prepared for the worker.
bool detachNewThread(std::function<void()> fn);
// How many threads that detachNewThread started are still running. A test that drops an
// application object first waits (processing events, since workers hand over on the main
// thread) until none is.
int runningDetachedThreads();

// A worker thread that a field keeps: started once, asked to stop, and known to have ended.
class Thread
{
public:
    explicit Thread(std::function<void(Thread &)> body);
    ~Thread();

    // Starts the body, once; a later call changes nothing and answers as the first did. False,
    // logged as detachNewThread logs, when the system gives no thread: the body is dropped unrun
    // and the thread counts as finished.
    bool start();
    void cancel() { m_state->cancelled = true; }
    bool isCancelled() const { return m_state->cancelled; }
    bool isFinished() const { return m_state->finished; }
    bool isExecuting() const { return m_state->started && !m_state->finished; }

private:
    // Shared with the running thread, which may outlive this object when its body releases it.
    struct State
    {
        std::atomic<bool> started { false };
        std::atomic<bool> cancelled { false };
        std::atomic<bool> finished { false };
    };
    std::function<void(Thread &)> m_body;
    bool m_refused = false;
    std::thread m_thread;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A repeating timer on the main loop. The first fire is one interval after scheduling.
std::unique_ptr<QTimer> scheduledRepeatingTimer(double seconds, std::function<void()> fire);

} // namespace platform
