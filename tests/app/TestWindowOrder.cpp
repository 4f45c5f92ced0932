#include <QApplication>
#include <QProcess>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/WKCustomeWindow.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDisplay.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {
const char *const kUnderX = "--under-x-server";

// Whether a window manager has announced itself on the screen's root window.
bool windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("-notype"),
            QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id #");
}
} // namespace

// The menu's Show Trash, Preferences... and About Dovrel bring their window forward when it is
// already open behind another: the X server stacks it on top and it becomes the active window.
// Each test runs again in a child under a virtual X server, with openbox as the window manager
// where it is installed (a bare server otherwise).
class TestWindowOrder : public QObject
{
    Q_OBJECT

public:
    bool underX = false;

private:
    QProcess m_windowManager;

private Q_SLOTS:
    void init()
    {
        if (!underX || testsupport::missingProgram({ QStringLiteral("openbox") }).size())
            return;
        m_windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        QVERIFY(m_windowManager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 30000);
    }

    void cleanup() { testsupport::endProgram(m_windowManager); }

    void coveredWindowComesForward_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Show Trash") << QStringLiteral("CheckTrashSourceAction:");
        QTest::newRow("Preferences") << QStringLiteral("ClickShowPereferenceWindow:");
        QTest::newRow("About Dovrel") << QStringLiteral("ActAboutAction:");
    }

    void coveredWindowComesForward()
    {
        QFETCH(QString, action);
        if (!underX) {
            const QString missing = testsupport::missingProgram({ QStringLiteral("xvfb-run"),
                QStringLiteral("xwininfo"), QStringLiteral("xprop") });
            if (!missing.isEmpty())
                QSKIP(qPrintable(missing + QStringLiteral(" is missing: no X server to ask")));
            QVERIFY(testsupport::rerunUnderVirtualDisplay(kUnderX));
            return;
        }
        TempMacRoot root;
        AppHarness harness;
        QVERIFY(harness.launch());
        AppDelegate *app = harness.app();
        platform::orderOut(app->guideWindow);
        QWidget *cover = app->window(); // shown at launch: a bare X server has no tray
        QWidget *window = action.startsWith(QLatin1String("CheckTrash")) ? app->theTrashInfoWindow
            : action.startsWith(QLatin1String("ClickShow"))              ? app->perfereceWindow
                                                                         : app->aboutWindow;
        auto bringForward = [&] {
            QVERIFY(platform::sendAction(app, action, nullptr));
            QVERIFY(harness.waitForTrashScan());
        };

        // The window opens, then the main window is put over it, covering it. Qt asks for the
        // activation of a window it has just shown once the server has mapped it: that request has
        // gone out when the window is exposed.
        bringForward();
        QVERIFY(QTest::qWaitForWindowExposed(window, 20000));
        QVERIFY(QTest::qWaitForWindowExposed(cover, 20000));
        cover->move(window->pos());
        cover->resize(window->size().expandedTo(cover->size()));
        platform::makeKeyAndOrderFront(cover);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::stackedAbove(cover, window), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(cover->isActiveWindow(), 10000);
        const QPoint place = window->pos();

        // Asked for again while open, it comes forward where it is and takes the focus.
        bringForward();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::stackedAbove(window, cover), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
        QVERIFY(window->isVisible() && cover->isVisible());
        QCOMPARE(window->pos(), place);
    }
};

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    const bool underX = testsupport::startedUnderVirtualDisplay(argc, argv, kUnderX);
    QApplication app(argc, argv);
    TestWindowOrder tc;
    tc.underX = underX;
    return QTest::qExec(&tc, argc, argv);
}

#include "TestWindowOrder.moc"
