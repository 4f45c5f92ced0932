#include "platform/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/InterfaceLoader.h"
#include "platform/Log.h"
#include "platform/OpenFilesChannel.h"

namespace platform {

namespace {
std::atomic<int> s_detachedThreads { 0 }; // started by detachNewThread and not yet ended
std::atomic<int> s_waitingForMainThread { 0 }; // in performOnMainThreadAndWait
std::atomic<int> s_threadStartsLeft { -1 }; // limitThreadStartsForTesting; -1: no limit

// Takes one start from the test limit: false when none is left.
bool threadStartAllowed()
{
    int left = s_threadStartsLeft.load();
    while (left > 0 && !s_threadStartsLeft.compare_exchange_weak(left, left - 1)) { }
    return left != 0;
}

void logRefusedStart(const QString &why)
{
    log(QStringLiteral("Could not start a worker thread: %1").arg(why));
}
} // namespace

Application &Application::shared()
{
    static Application application;
    return application;
}

void Application::terminate(QObject *sender)
{
    Q_UNUSED(sender);
    m_terminateRequested = true;
    // exit(), not quit(): quit() first asks every window to close, and windows that only hide
    // when closed would keep the application running.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

namespace {

// A window of the program that the window manager shows: not a menu, a tool tip, nor the status
// item's own window in the tray.
bool isShownProgramWindow(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && window->isVisible()
        && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet)
        && !window->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

QWidget *firstShownProgramWindow()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    const auto shown = std::find_if(topLevels.begin(), topLevels.end(), isShownProgramWindow);
    return shown == topLevels.end() ? nullptr : *shown;
}

} // namespace

void Application::activateIgnoringOtherApps(bool flag)
{
    // The desktop decides what activation means; the nearest is raising our front window.
    Q_UNUSED(flag);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QWidget *window = QApplication::activeWindow();
    if (!window)
        window = firstShownProgramWindow();
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void Application::reopen(const QStringList &files)
{
    const bool windowShown
        = qobject_cast<QApplication *>(QCoreApplication::instance()) && firstShownProgramWindow();
    QObject *application = QCoreApplication::instance();
    if (!m_delegate
        || m_delegate->applicationShouldHandleReopen_hasVisibleWindows(application, windowShown))
        activateIgnoringOtherApps(true);
    if (m_delegate && !files.isEmpty())
        m_delegate->application_openFiles(application, files);
}

void Application::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    if (!qApp)
        return;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        applyPolicyToWindow(window);
}

void Application::applyPolicyToWindow(QWidget *window) const
{
    // On X11 a tool window stays out of the task bar; other desktops keep the window as it is.
    if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (window->windowType() != Qt::Window && window->windowType() != Qt::Tool)
        return;
    // A window that passes the window manager by has no place in the task bar: such is the
    // status item's window, which the tray holds and would lose if it were made anew.
    if (window->windowFlags().testFlag(Qt::BypassWindowManagerHint))
        return;
    const bool tool = m_policy != ActivationPolicy::Regular;
    if (window->windowFlags().testFlag(Qt::Tool) == tool)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::Tool, tool);
    if (visible)
        window->show();
}

void Application::setMainInterface(std::unique_ptr<InterfaceFile> file)
{
    m_mainInterface = std::move(file);
}

void Application::resetForTesting()
{
    m_mainInterface.reset();
    m_delegate = nullptr;
    m_policy = ActivationPolicy::Regular;
    m_presentationOptions = 0;
    m_menuBarVisible = true;
    m_terminateRequested = false;
}

bool launchMainInterface(const QStringList &filesToOpen)
{
    Application &app = Application::shared();
    QString nibName
        = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("NSMainNibFile")).toString();
    if (nibName.isEmpty())
        nibName = QStringLiteral("MainMenu");
    std::unique_ptr<InterfaceFile> file = InterfaceLoader::loadFile(nibName, nullptr);
    if (!file)
        return false;
    // The delegate is the first object of the file that is one.
    for (QObject *object : file->objects()) {
        if (auto *delegate = dynamic_cast<ApplicationDelegate *>(object)) {
            app.setDelegate(delegate);
            break;
        }
    }
    app.setMainInterface(std::move(file));
    if (ApplicationDelegate *delegate = app.delegate()) {
        if (!filesToOpen.isEmpty())
            delegate->application_openFiles(qApp, filesToOpen);
        delegate->applicationDidFinishLaunching(nullptr);
    }
    return true;
}

int applicationMain(int argc, char **argv)
{
    QApplication qtApp(argc, argv); // takes its own options out of argv
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList files = openFilesFromArguments(argc, argv);
    // A program that runs once per user hands what it was given to the instance already running.
    std::unique_ptr<OpenFilesListener> listener;
    if (Bundle::main()
            .objectForInfoDictionaryKey(QStringLiteral("LSMultipleInstancesProhibited"))
            .toBool()) {
        const QString channel = openFilesChannelName(Bundle::main().bundleIdentifier());
        if (handOpenFilesToRunningInstance(channel, files))
            return 0;
        listener = std::make_unique<OpenFilesListener>(channel);
    }
    if (!launchMainInterface(files))
        return 1;
    const int status = QApplication::exec();
    // The application object and its lists live until the process ends: a detached worker (a
    // trash scan, an emptying) may still be using them, so nothing is destroyed. The settings'
    // pending changes are written, as termination does on the Mac; then the process ends here,
    // without running destructors.
    Defaults::standard().synchronize();
    Defaults::global().synchronize();
    std::fflush(nullptr);
    std::_Exit(status);
}

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void performOnMainThreadAndWait(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (isMainThread() || !app) {
        fn();
        return;
    }
    ++s_waitingForMainThread;
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
    --s_waitingForMainThread;
}

int threadsWaitingForMainThread()
{
    return s_waitingForMainThread.load();
}

void performOnMainThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool startThread(std::thread &thread, std::function<void()> fn, QString *why)
{
    try {
        if (!threadStartAllowed())
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        thread = std::thread(std::move(fn));
        return true;
    } catch (const std::system_error &error) {
        if (why)
            *why = QString::fromLocal8Bit(error.what());
        return false;
    }
}

bool startThreadOrLog(std::thread &thread, std::function<void()> fn)
{
    QString why;
    if (startThread(thread, std::move(fn), &why))
        return true;
    logRefusedStart(why);
    return false;
}

void limitThreadStartsForTesting(std::optional<int> count)
{
    s_threadStartsLeft = count ? std::max(*count, 0) : -1;
}

bool detachNewThread(std::function<void()> fn)
{
    ++s_detachedThreads;
    std::thread thread;
    QString why;
    const bool started = startThread(
        thread,
        [fn = std::move(fn)]() mutable {
            fn();
            fn = nullptr; // what the body holds goes before the thread counts as ended
            --s_detachedThreads;
        },
        &why);
    if (!started) {
        --s_detachedThreads;
        logRefusedStart(why);
        return false;
    }
    thread.detach();
    return true;
}

int runningDetachedThreads()
{
    return s_detachedThreads.load();
}

Thread::Thread(std::function<void(Thread &)> body)
    : m_body(std::move(body))
{ }

Thread::~Thread()
{
    // A worker may release its own thread object at its end.
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool Thread::start()
{
    if (m_state->started.exchange(true))
        return !m_refused;
    // The body and the state travel with the thread: a body that releases its own thread object
    // goes on safely, touching neither the object nor its fields after that.
    QString why;
    m_refused = !startThread(
        m_thread,
        [body = std::move(m_body), state = m_state, self = this] {
            body(*self);
            state->finished = true;
        },
        &why);
    if (m_refused) {
        m_state->finished = true;
        logRefusedStart(why);
    }
    return !m_refused;
}

std::unique_ptr<QTimer> scheduledRepeatingTimer(double seconds, std::function<void()> fire)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(seconds * 1000.0));
    timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(fire));
    timer->start();
    return timer;
}

} // namespace platform
