#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/AppDelegate.h"
#include "app/WKUpdateController.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowScreens.h"

using testsupport::AppHarness;
using testsupport::LocalHttpServer;
using testsupport::TempMacRoot;

namespace {

QByteArray versionList(const QVariantMap &list, platform::PropertyListFormat format)
{
    return platform::serializePropertyList(list, format);
}

// Waits until the check that is running has ended, one way or the other.
bool waitForCheck(WKUpdateController *controller)
{
    return QTest::qWaitFor([controller] { return !controller->connect; }, 30000);
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_harness = std::make_unique<AppHarness>();
        m_server = std::make_unique<LocalHttpServer>();
        m_harness->setServerHost(m_server->hostAndPort());
        QVERIFY(m_harness->launch());
        m_update = m_harness->app()->updateController;
        QVERIFY(m_update && m_update->window() && m_update->noUpdateWindow);
        QVERIFY(waitForCheck(m_update)); // the launch's own check
        m_update->currentVersion = QStringLiteral("1.9");
        platform::orderOut(m_update->noUpdateWindow);
        platform::orderOut(m_update->window());
    }

    void cleanup()
    {
        m_harness.reset();
        m_server.reset();
        m_root.reset();
    }

    // The news of a newer version scrolls where it is longer than its place; the window shows
    // everything else whole at its default size.
    void newerVersionShowsBothTextsAndTheNews()
    {
        QString news = QStringLiteral("Faster scans*Fewer clicks");
        for (int i = 1; i <= 20; ++i)
            news += QStringLiteral("*Fix number %1").arg(i);
        m_server->answer(versionList({ { "lastestVersion", "1.10" }, { "WhatsNew", news } },
            platform::PropertyListFormat::Xml));
        m_update->checkServerVersion();
        QVERIFY(waitForCheck(m_update));
        QCOMPARE(m_server->requestedPaths().last(), QStringLiteral("/product/DovrelVersion.plist"));
        QVERIFY(m_update->window()->isVisible());
        QVERIFY(!m_update->noUpdateWindow->isVisible());
        // Centred at the size it shows with, not at the size it had before its first showing (the
        // frame, unknown until then, may move it by its width).
        const QRect screen = m_update->window()->screen()->availableGeometry();
        QVERIFY((m_update->window()->frameGeometry().center() - screen.center()).manhattanLength()
            <= 8);
        QCOMPARE(m_update->newversionlab->text(), QStringLiteral("Dovrel 1.10 is available."));
        QCOMPARE(m_update->currentversionlab->text(),
            QStringLiteral("You are using 1.9 version. Would you like to download it now?"));
        QCOMPARE(m_update->whatsnewContentView->stringValue(), news.replace('*', '\r'));
        QTest::qWait(0);
        auto *scroll = m_update->window()->findChild<QScrollArea *>("whatsnewScrollView");
        QVERIFY(scroll && scroll->widget() == m_update->whatsnewContentView);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(testsupport::controlsNotShownWhole(m_update->window()), QStringList());
        QVERIFY(testsupport::saveScreen(m_update->window(), QStringLiteral("update")));

        // Download opens the product page and leaves the window; Not Now hides it.
        m_update->ClickGoDownloadAction(nullptr);
        QCOMPARE(m_harness->recorder().openedURLs.last().path(), QStringLiteral("/Dovrel.html"));
        QVERIFY(m_update->window()->isVisible());
        m_update->ClickNotNowAction(nullptr);
        QVERIFY(!m_update->window()->isVisible());
    }

    void answerDecidesWhatIsShown_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("noUpdate");
        QTest::addColumn<QString>("news");
        const QByteArray same = versionList({ { "lastestVersion", "1.9" }, { "WhatsNew", "x" } },
            platform::PropertyListFormat::Xml);
        const QByteArray binaryNewer
            = versionList({ { "lastestVersion", "2.0" }, { "WhatsNew", "One*Two*Three" } },
                platform::PropertyListFormat::Binary);
        const QByteArray html = "<html><body><h1>404 Not Found</h1></body></html>";
        QTest::newRow("same version at launch shows nothing")
            << same << 200 << false << false << false << QString();
        QTest::newRow("same version from the menu says so")
            << same << 200 << true << false << true << QString();
        QTest::newRow("binary list, newer")
            << binaryNewer << 200 << false << true << false << "One\rTwo\rThree";
        QTest::newRow("HTML error page at launch")
            << html << 404 << false << false << false << QString();
        QTest::newRow("HTML error page from the menu")
            << html << 404 << true << false << true << QString();
        QTest::newRow("list without a version")
            << versionList({ { "WhatsNew", "x" } }, platform::PropertyListFormat::Xml) << 200
            << true << false << true << QString();
        QTest::newRow("newer without news shows an empty text")
            << versionList({ { "lastestVersion", "1.9.1" } }, platform::PropertyListFormat::Xml)
            << 200 << false << true << false << "";
        QTest::newRow("a version that is no string is none")
            << versionList({ { "lastestVersion", 7.5 } }, platform::PropertyListFormat::Xml) << 200
            << true << false << true << QString();
        QTest::newRow("a list whose top is no dictionary")
            << platform::serializePropertyList(QVariantList { "2.0" }) << 200 << true << false
            << true << QString();
        QTest::newRow("an empty body") << QByteArray() << 200 << true << false << true << QString();
    }

    void answerDecidesWhatIsShown()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, asked);
        QFETCH(bool, update);
        QFETCH(bool, noUpdate);
        QFETCH(QString, news);
        m_server->answer(body, status, status == 200 ? "application/x-plist" : "text/html");
        if (asked)
            m_harness->app()->CheckforUpdateAction(nullptr);
        else
            m_update->checkServerVersion();
        QCOMPARE(m_update->checkUpdate, asked);
        QVERIFY(waitForCheck(m_update));
        QCOMPARE(m_update->window()->isVisible(), update);
        QCOMPARE(m_update->noUpdateWindow->isVisible(), noUpdate);
        if (update)
            QCOMPARE(m_update->whatsnewContentView->stringValue(), news);
        if (noUpdate) {
            m_update->ClickOkAction(nullptr);
            QVERIFY(!m_update->noUpdateWindow->isVisible());
        }
    }

    // A check that fails is logged with its reason and address; asked for from the menu, it says
    // so in the window the user sees, launch checks stay quiet.
    void failedCheckSaysWhyWhenAsked_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("reason");
        for (const bool asked : { true, false }) {
            const char *const when = asked ? "from the menu" : "at launch";
            QTest::addRow("no server, %s", when)
                << "refused" << asked << "Could not connect to the server.";
            QTest::addRow("time-out, %s", when) << "time-out" << asked << "The request timed out.";
            QTest::addRow("list over 1 MiB, %s", when)
                << "too large" << asked << "The version list is too large.";
        }
    }

    void failedCheckSaysWhyWhenAsked()
    {
        QFETCH(QString, failure);
        QFETCH(bool, asked);
        QFETCH(QString, reason);
        QString address = m_server->hostAndPort();
        if (failure == QLatin1String("refused")) {
            address = QStringLiteral("127.0.0.1:%1").arg(LocalHttpServer::closedPort());
            m_harness->setServerHost(address);
        } else if (failure == QLatin1String("time-out")) {
            m_server->setHolding(true);
            m_update->requestTimeout = 0.2;
        } else {
            m_server->answer(QByteArray(WKUpdateController::kMaximumListSize + 1, 'x'));
        }
        platform::LogCapture log;
        if (asked)
            m_harness->app()->CheckforUpdateAction(nullptr);
        else
            m_update->checkServerVersion();
        QVERIFY(waitForCheck(m_update));
        const QString line = QStringLiteral("Connection failed! Error - %1 http://%2/product/"
                                            "DovrelVersion.plist")
                                 .arg(reason, address);
        QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('\n')));
        QCOMPARE(log.lines().filter(QStringLiteral("Connection failed!")).size(), 1);
        QVERIFY(!m_update->window()->isVisible());
        QCOMPARE(m_update->noUpdateWindow->isVisible(), asked);
        if (!asked)
            return;
        QCOMPARE(m_update->noUpdateText->text(),
            QStringLiteral("Dovrel could not check for updates. %1").arg(reason));
        QCOMPARE(testsupport::controlsNotShownWhole(m_update->noUpdateWindow), QStringList());
        if (failure == QLatin1String("refused"))
            QVERIFY(testsupport::saveScreen(m_update->noUpdateWindow, "update-failed"));

        // The next check that finds nothing newer says that again.
        m_update->ClickOkAction(nullptr);
        m_harness->setServerHost(m_server->hostAndPort());
        m_server->setHolding(false);
        m_server->answer(
            versionList({ { "lastestVersion", "1.9" } }, platform::PropertyListFormat::Xml));
        m_harness->app()->CheckforUpdateAction(nullptr);
        QVERIFY(waitForCheck(m_update));
        QVERIFY(m_update->noUpdateWindow->isVisible());
        QCOMPARE(m_update->noUpdateText->text(),
            QStringLiteral("You are using the latest version of Dovrel."));
    }

    // A second check while one runs cancels the first: its connection closes, and only the
    // second one's answer counts.
    void secondCheckCancelsTheFirst()
    {
        m_server->setHolding(true);
        m_update->checkServerVersion();
        QTRY_COMPARE(m_server->openConnections(), 1);
        m_server->setHolding(false);
        m_server->answer(
            versionList({ { "lastestVersion", "3.0" } }, platform::PropertyListFormat::Xml));
        m_update->checkServerVersion();
        QVERIFY(waitForCheck(m_update));
        QCOMPARE(m_update->newversionlab->text(), QStringLiteral("Dovrel 3.0 is available."));
        QTRY_COMPARE(m_server->openConnections(), 0);
        QCOMPARE(m_server->requestedPaths().size(), 3); // the launch's, the cancelled, the second
    }

    void versionsCompareByComponents_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.10 / 1.9") << "1.10"
                                    << "1.9" << true;
        QTest::newRow("1.9 / 1.10") << "1.9"
                                    << "1.10" << false;
        QTest::newRow("2.0 / 1.9.9") << "2.0"
                                     << "1.9.9" << true;
        QTest::newRow("1.2 / 1.2.0") << "1.2"
                                     << "1.2.0" << false;
        QTest::newRow("1.2.0 / 1.2") << "1.2.0"
                                     << "1.2" << false;
        QTest::newRow("1.2.1 / 1.2") << "1.2.1"
                                     << "1.2" << true;
        QTest::newRow("equal") << "1.0.0"
                               << "1.0.0" << false;
        QTest::newRow("leading blank") << " 3"
                                       << "2.9" << true;
        QTest::newRow("sign") << "+2.-1"
                              << "2" << false;
        QTest::newRow("letters read as 0") << "x"
                                           << "0" << false;
        QTest::newRow("digits up to a letter") << "1.2beta"
                                               << "1.1" << true;
        QTest::newRow("none against a version") << QString() << "0.1" << false;
        QTest::newRow("overflow clamps to the 32-bit limit") << "99999999999"
                                                             << "2147483647" << false;
        QTest::newRow("clamped, then the next component") << "99999999999.1"
                                                          << "2147483647" << true;
        QTest::newRow("negative overflow") << "-99999999999"
                                           << "-2147483648" << false;
    }

    void versionsCompareByComponents()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, newer);
        QCOMPARE(WKUpdateController::CompareOneString_withTwoString(first, second), newer);
    }

private:
    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;
    std::unique_ptr<LocalHttpServer> m_server;
    WKUpdateController *m_update = nullptr;
};

DOVREL_TEST_MAIN(TestUpdateCheck)
#include "TestUpdateCheck.moc"
