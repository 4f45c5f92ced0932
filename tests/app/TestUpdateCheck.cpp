#include <QApplication>
#include <QLabel>
#include <QScreen>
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

    void newerVersionShowsBothTextsAndTheNews()
    {
        m_server->answer(versionList(
            { { "lastestVersion", "1.10" }, { "WhatsNew", "Faster scans*Fewer clicks" } },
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
        QCOMPARE(m_update->whatsnewContentView->stringValue(),
            QStringLiteral("Faster scans\rFewer clicks"));
        QTest::qWait(0);
        QVERIFY(m_update->window()->grab().save(
            testsupport::screensDir() + QStringLiteral("/update.png")));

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

    // No server: the failure is logged with the address, and nothing is shown even when asked.
    void refusedConnectionLogsTheFailure()
    {
        const quint16 port = LocalHttpServer::closedPort();
        m_harness->setServerHost(QStringLiteral("127.0.0.1:%1").arg(port));
        platform::LogCapture log;
        m_harness->app()->CheckforUpdateAction(nullptr);
        QVERIFY(waitForCheck(m_update));
        QVERIFY2(log.lines().contains(QStringLiteral("Connection failed! Error - Could not connect "
                                                     "to the server. http://127.0.0.1:%1/product/"
                                                     "DovrelVersion.plist")
                                          .arg(port)),
            qPrintable(log.lines().join('\n')));
        QVERIFY(!m_update->window()->isVisible());
        QVERIFY(!m_update->noUpdateWindow->isVisible());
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

    // A list far larger than any version list fails the check instead of filling memory.
    void oversizedAnswerFailsTheCheck()
    {
        m_server->answer(QByteArray(WKUpdateController::kMaximumListSize + 1, 'x'));
        platform::LogCapture log;
        m_harness->app()->CheckforUpdateAction(nullptr);
        QVERIFY(waitForCheck(m_update));
        QVERIFY(!m_update->window()->isVisible());
        QVERIFY(!m_update->noUpdateWindow->isVisible());
        QCOMPARE(log.lines().filter(QStringLiteral("Connection failed! Error - ")).size(), 1);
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
