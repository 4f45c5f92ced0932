#include "tests/support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "app/AppDelegate.h"
#include "cookies/CookieWorkQueue.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/OpenPanel.h"
#include "platform/ProgressIndicator.h"

namespace testsupport {

AppHarness::AppHarness()
    : m_config(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dovrel-config-XXXXXX")))
    , m_previousConfig(qgetenv("XDG_CONFIG_HOME"))
{
    static bool registered = false;
    if (!registered) {
        registerDovrelInterfaceClasses();
        registered = true;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    platform::Defaults::resetForTesting();
    // The update check at launch goes to a loopback port where nothing listens, never to the
    // maker's server; the global domain holds the host, so the application's domain stays as the
    // launch leaves it.
    setServerHost(QStringLiteral("127.0.0.1:1"));
    platform::Workspace::shared().setRecorder(&m_recorder);
    platform::AlertResponder::setScripted(true);
    platform::AlertResponder::reset();
    platform::OpenPanelResponder::setScripted(true);
    platform::OpenPanelResponder::reset();
}

AppHarness::~AppHarness()
{
    quit();
    platform::Workspace::shared().setRecorder(nullptr);
    qputenv("XDG_CONFIG_HOME", m_previousConfig);
    platform::Defaults::resetForTesting();
}

bool AppHarness::launch()
{
    return platform::launchMainInterface();
}

void AppHarness::quit()
{
    // A worker still running (a scan handing over its result) uses the object that goes here.
    waitForWorkers();
    waitForCookieWork();
    platform::Application::shared().resetForTesting();
    platform::Defaults::resetForTesting();
}

AppDelegate *AppHarness::launchAndScan()
{
    if (!launch())
        return nullptr;
    AppDelegate *delegate = app();
    delegate->CheckTrashSourceAction(nullptr);
    return waitForTrashScan() ? delegate : nullptr;
}

void AppHarness::setServerHost(const QString &host)
{
    platform::Defaults &global = platform::Defaults::global();
    global.setObject(host, QStringLiteral("ServerHost"));
    global.synchronize();
}

AppDelegate *AppHarness::app() const
{
    return AppDelegate::GetAppControllor();
}

QString AppHarness::defaultsFilePath() const
{
    return m_config->path() + QStringLiteral("/com.Quarnix.Dovrel.plist");
}

bool AppHarness::waitForWorkers(int timeoutMs)
{
    const bool ended
        = QTest::qWaitFor([] { return platform::runningDetachedThreads() == 0; }, timeoutMs);
    if (!ended)
        qFatal("a worker thread did not end; the application object cannot be dropped safely");
    return ended;
}

bool AppHarness::waitForCookieWork(int timeoutMs) const
{
    AppDelegate *delegate = app();
    if (!delegate || !delegate->cookieWorkQueue)
        return true;
    return QTest::qWaitFor([delegate] { return delegate->cookieWorkQueue->isIdle(); }, timeoutMs);
}

bool AppHarness::waitForTrashScan(int timeoutMs) const
{
    AppDelegate *delegate = app();
    if (!delegate || !delegate->theIndProcesser)
        return true;
    return QTest::qWaitFor(
        [delegate] { return !delegate->theIndProcesser->isAnimating(); }, timeoutMs);
}

} // namespace testsupport

namespace testsupport {

bool AppHarness::waitForEmptying(int timeoutMs) const
{
    AppDelegate *delegate = app();
    if (!delegate)
        return true;
    return QTest::qWaitFor([delegate] { return !delegate->isForcedEmptyingRunning(); }, timeoutMs);
}

} // namespace testsupport
