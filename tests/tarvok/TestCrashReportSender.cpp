#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <thread>

#include "JXCrashReport/AppDelegate.h"
#include "JXCrashReport/CrashReports.h"
#include "JXCrashReport/NetworkManager.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "tests/support/FtpServer.h"
#include "tests/support/RunningApplication.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TempMacRoot;

class TestCrashReportSender : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;

    // Tarvok's interface file with its delegate, launched on an empty root (nothing to empty).
    AppDelegate *launch()
    {
        if (!platform::launchMainInterface())
            return nullptr;
        return dynamic_cast<AppDelegate *>(platform::Application::shared().delegate());
    }

    QString reports() const
    {
        return m_root->homePath() + QStringLiteral("/Library/Logs/DiagnosticReports");
    }

    void setAccount(const QString &server, const QString &user, const QString &password)
    {
        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.setObject(server, QLatin1String(kCrashReportServerKey));
        defaults.setObject(user, QLatin1String(kCrashReportUserKey));
        defaults.setObject(password, QLatin1String(kCrashReportPasswordKey));
    }

    // Uploads a file and waits until the upload has stopped.
    bool upload(AppDelegate *app, const QString &path)
    {
        app->startSend(path);
        if (!app->isSending())
            return false;
        return QTest::qWaitFor([app] { return !app->isSending(); }, 60000);
    }

private Q_SLOTS:
    void initTestCase() { registerTarvokInterfaceClasses(); }
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        platform::Defaults::resetForTesting();
        for (const char *key :
            { kCrashReportServerKey, kCrashReportUserKey, kCrashReportPasswordKey })
            platform::Defaults::standard().removeObjectForKey(QLatin1String(key));
    }
    void cleanup()
    {
        platform::Application::shared().resetForTesting();
        platform::Defaults::resetForTesting();
        m_root.reset();
    }

    void smartURLForString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("host and folder with blanks") << " \t crash.example.org/XGCrashFiles  "
                                                     << "ftp://crash.example.org/XGCrashFiles";
        QTest::newRow("ftp in capitals") << "FTP://Crash.example.org/a"
                                         << "FTP://Crash.example.org/a";
        QTest::newRow("other scheme") << "http://crash.example.org/a" << QString();
        QTest::newRow("empty scheme") << "://crash.example.org" << QString();
        QTest::newRow("blanks only") << " \t " << QString();
        QTest::newRow("no text") << QString() << QString();
    }
    void smartURLForString()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        const QUrl made = NetworkManager::sharedInstance()->smartURLForString(text);
        if (url.isNull())
            QVERIFY(made.isEmpty());
        else
            QCOMPARE(made.toString(), QUrl(url).toString());
    }

    void crashReportNames_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("qualifies");
        QTest::newRow("plain") << "Halvicor_2024-01-01_Mac.crash" << true;
        QTest::newRow("other case, in a folder") << "Old/HALVICOR_x.crash" << true;
        QTest::newRow("capital C") << "Halvicor_x.Crash" << false;
        QTest::newRow("something after crash") << "Halvicor_x.crash.plist" << false;
        QTest::newRow("another product") << "Other_x.crash" << false;
    }
    void crashReportNames()
    {
        QFETCH(QString, relative);
        QFETCH(bool, qualifies);
        QCOMPARE(isCrashReportPath(relative), qualifies);
    }

    void newestReportWinsAndTheFirstOfEqualDates()
    {
        const QDateTime early(QDate(2020, 1, 1), QTime(1, 0), Qt::UTC);
        const QDateTime late(QDate(2021, 1, 1), QTime(1, 0), Qt::UTC);
        QCOMPARE(newestReportIndex({ early, late, early }), size_t(1));
        QCOMPARE(newestReportIndex({ late, early, late }), size_t(0));
        QCOMPARE(newestReportIndex({ QDateTime(QDate(1800, 1, 1), QTime()) }), size_t(0));
    }

    void searchFindsReportsAtAnyDepthInTheCrashFolder()
    {
        m_root->writeFile(QStringLiteral("Users/%1/Library/Logs/CrashReporter/Halvicor_a.crash")
                              .arg(platform::loginName()));
        AppDelegate app;
        QVERIFY(app.checkTheReportFileisExsit()); // no DiagnosticReports: the CrashReporter folder
        QCOMPARE(app.tableArray.size(), 1);

        m_root->writeFile(
            QStringLiteral("Users/%1/Library/Logs/DiagnosticReports/Sub/halvicor_b.crash")
                .arg(platform::loginName()));
        m_root->writeFile(QStringLiteral("Users/%1/Library/Logs/DiagnosticReports/Other.crash")
                              .arg(platform::loginName()));
        AppDelegate second;
        platform::LogCapture log;
        QVERIFY(second.checkTheReportFileisExsit());
        QCOMPARE(
            second.tableArray, QStringList { reports() + QStringLiteral("/Sub/halvicor_b.crash") });
        QCOMPARE(second.getCrashFileFullPath(), second.tableArray.first());
        QCOMPARE(log.lines(),
            (QStringList { QStringLiteral("crashDirpath====") + reports(),
                QStringLiteral("bFindCrashReporter====1") }));
    }

    void watchStepOffersAReportOnceAndNeverWhileTheProductRuns()
    {
        m_root->writeFile(QStringLiteral("Users/%1/Library/Logs/DiagnosticReports/Halvicor_a.crash")
                              .arg(platform::loginName()));
        AppDelegate *app = launch();
        QVERIFY(app && app->SendWindow && app->sendButton);
        {
            testsupport::RunningApplication product(QStringLiteral("com.Vantrel.Halvicor"));
            QVERIFY(product.isListed());
            app->checkTimer_Hanld(nullptr);
            QVERIFY(!app->bReceiveMessage);
            QVERIFY(!app->SendWindow->isVisible());
        }
        bool shownModal = false;
        QTimer::singleShot(0, [&] {
            shownModal = platform::isRunningModal() && app->SendWindow->isVisible();
            app->DonotSendCrasheFile(nullptr);
        });
        app->checkTimer_Hanld(nullptr);
        QVERIFY(shownModal);
        QVERIFY(app->bReceiveMessage);
        QVERIFY(!app->SendWindow->isVisible());
        QVERIFY(platform::Application::shared().terminateRequested());

        // Shown once per run, whatever appears later.
        m_root->writeFile(QStringLiteral("Users/%1/Library/Logs/DiagnosticReports/Halvicor_b.crash")
                              .arg(platform::loginName()));
        app->checkTimer_Hanld(nullptr);
        QVERIFY(!platform::isRunningModal());
    }

    void operationCountChangesOnTheMainThreadOnly()
    {
        NetworkManager *manager = NetworkManager::sharedInstance();
        manager->setNetworkOperationCount(0);
        manager->didStopNetworkOperation();
        QCOMPARE(manager->networkOperationCount(), quint64(0));
        manager->didStartNetworkOperation();
        std::thread([manager] {
            manager->didStartNetworkOperation();
            manager->didStopNetworkOperation();
            manager->didStopNetworkOperation();
        }).join();
        QCOMPARE(manager->networkOperationCount(), quint64(1));
        manager->didStopNetworkOperation();
        QCOMPARE(manager->networkOperationCount(), quint64(0));
    }

    void uploadSendsTheFileByteForByte()
    {
        testsupport::FtpServer server(QStringLiteral("u123456"), QStringLiteral("abcdefgh123"));
        QVERIFY(server.isRunning());
        setAccount(server.address(), QStringLiteral("u123456"), QStringLiteral("abcdefgh123"));
        // More than three buffers, not a multiple of one, every byte value.
        QByteArray bytes;
        for (int i = 0; i < 3 * 32768 + 4567; ++i)
            bytes.append(char((i * 7 + i / 256) & 0xff));
        const QString report = m_root->writeFile(QStringLiteral("Halvicor_big.crash"), bytes);

        AppDelegate app;
        platform::LogCapture log;
        QVERIFY(upload(&app, report));
        QCOMPARE(app.stopStatus(), std::optional<QString>(QString()));
        QFile uploaded(server.homePath() + QStringLiteral("/XGCrashFiles/Halvicor_big.crash"));
        QVERIFY(uploaded.open(QIODevice::ReadOnly));
        QCOMPARE(uploaded.readAll(), bytes);
        QCOMPARE(app.statusHistory().first(), QStringLiteral("Opened connection"));
        QVERIFY(app.statusHistory().count(QStringLiteral("Sending")) >= 5);
        QCOMPARE(NetworkManager::sharedInstance()->networkOperationCount(), quint64(0));
        QVERIFY(platform::Application::shared().terminateRequested());
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(QLatin1String("abcdefgh123")));
    }

    void refusedLoginEndsWithItsStatus()
    {
        testsupport::FtpServer server(QStringLiteral("u123456"), QStringLiteral("abcdefgh123"));
        QVERIFY(server.isRunning());
        setAccount(server.address(), QStringLiteral("u123456"), QStringLiteral("wrongpass99"));
        const QString report = m_root->writeFile(QStringLiteral("Halvicor_a.crash"), "report");
        AppDelegate app;
        platform::LogCapture log;
        QVERIFY(upload(&app, report));
        QCOMPARE(app.stopStatus(), std::optional<QString>(QStringLiteral("Stream open error")));
        QVERIFY(
            !QFile::exists(server.homePath() + QStringLiteral("/XGCrashFiles/Halvicor_a.crash")));
        for (const QString &line : log.lines())
            QVERIFY(!line.contains(QLatin1String("wrongpass99")));
    }

    void noUploadWithoutAServerOrAFile()
    {
        const QString report = m_root->writeFile(QStringLiteral("Halvicor_a.crash"), "report");
        AppDelegate app;
        platform::LogCapture log;
        app.startSend(report); // no server address set
        QVERIFY(!app.isSending());
        QCOMPARE(log.lines(), QStringList { QStringLiteral("Invalid URL") });
        setAccount(QStringLiteral("http://crash.example.org"), {}, {});
        app.startSend(report);
        QCOMPARE(log.lines().size(), 2);
        app.startSend(m_root->path() + QStringLiteral("/missing.crash"));
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(!app.fileStream());
    }
};

int main(int argc, char **argv)
{
    testsupport::prepareTestProcess();
    platform::Bundle::setMainBundlePath(
        QStringLiteral(DOVREL_TEST_BUNDLE "/Contents/Resources/Tarvok.app"));
    QApplication app(argc, argv);
    TestCrashReportSender tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "TestCrashReportSender.moc"
