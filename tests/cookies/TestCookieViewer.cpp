#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Bookmarks.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenPanel.h"
#include "platform/ProgressIndicator.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BinaryCookieWriter.h"
#include "tests/support/CookieDatabaseBuilder.h"
#include "tests/support/TestEnvironment.h"

using namespace testsupport;

namespace {

const QString Secret = QStringLiteral("s3cr3t-session-token");

QString home(const QString &relative)
{
    return QStringLiteral("Users/%1/%2").arg(platform::loginName(), relative);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray safariFile(const QByteArray &name, const QByteArray &value = "v")
{
    BinaryCookie cookie;
    cookie.host = ".apple.example";
    cookie.name = name;
    cookie.value = value;
    cookie.flags = 1;
    return BinaryCookieWriter().add(cookie).toBytes();
}

std::vector<ChromeCookieRow> chromeRows(const QString &name, const QString &value = QString())
{
    ChromeCookieRow row;
    row.host = QStringLiteral(".google.example");
    row.name = name;
    row.value = value;
    row.encryptedValue = value.isEmpty() ? QByteArray("v10abcd") : QByteArray();
    row.secure = true;
    return { row };
}

std::vector<FirefoxCookieRow> firefoxRows(const QString &name)
{
    FirefoxCookieRow row;
    row.host = QStringLiteral(".mozilla.example");
    row.name = name;
    row.value = QStringLiteral("fv");
    return { row };
}

QByteArray sampleCookies()
{
    return fileBytes(platform::Bundle::main().pathForResource(QStringLiteral("samplecookies")));
}

QStringList shownNames(AppDelegate *app)
{
    QStringList names;
    for (const auto &record : app->dataController->content())
        names << record->fileName().value_or(QStringLiteral("(absent)"));
    return names;
}

QStringList names(const WKCookFileNodeList &records)
{
    QStringList list;
    for (const auto &record : records)
        list << record->fileName().value_or(QStringLiteral("(absent)"));
    return list;
}

void press(WKLeftTipButton *button)
{
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("WKLeftButtonMouseDown"), button);
}

QStringList images(AppDelegate *app)
{
    QStringList list;
    for (WKLeftTipButton *button : { app->safariCookieBtn, app->chromeCookieBtn,
             app->firefoxCookieBtn, app->openCookieBtn, app->newCookieBtn })
        list << button->imageName();
    return list;
}

} // namespace

class TestCookieViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;

    AppDelegate *launch(bool withAccess = true)
    {
        m_harness = std::make_unique<AppHarness>();
        if (!m_harness->launch())
            return nullptr;
        if (withAccess) {
            // What the browser buttons expect: a bookmark that grants the cookie folders.
            platform::Defaults::standard().setObject(
                platform::bookmarkDataForPath(
                    m_root->homePath(), platform::BookmarkCreationWithSecurityScope),
                QStringLiteral("NorvaneData"));
        }
        return m_harness->app();
    }

    bool settle() { return m_harness->waitForCookieWork(); }

    // A Safari store with the cookie "s" and a Chrome store with "c"; the Chrome path is empty
    // when its database could not be written.
    std::pair<QString, QString> writeSafariAndChromeStores()
    {
        const QString safari
            = m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("s"));
        const QString chrome
            = m_root->writeFile(home("Library/Application Support/Google/Chrome/Default/Cookies"));
        QFile::remove(chrome);
        if (!writeChromeCookieDatabase(chrome, ChromeSchema::Version24, chromeRows("c")))
            return { safari, QString() };
        return { safari, chrome };
    }

    // Chooses a file in the open panel of the open button and waits for what it starts.
    bool open(AppDelegate *app, const QString &path)
    {
        platform::OpenPanelResponder::queueChoice({ path });
        press(app->openCookieBtn);
        // The panel's end comes from the event loop; the panel is let go once it has run.
        return QTest::qWaitFor([app] { return app->openCookiePanel.use_count() == 1; }) && settle();
    }

private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup()
    {
        m_harness.reset();
        m_root.reset();
    }

    void browserButtonsWithoutAccessShowTheConnectWindow_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("safari");
        QTest::addColumn<QStringList>("images");
        QTest::newRow("Safari") << 0 << true
                                << QStringList { "safaricookiedown.png", "chromecookienom.png",
                                       "firefoxcookienom.png", "opencookienom.png",
                                       "newcookienom.png" };
        QTest::newRow("Chrome") << 1 << false
                                << QStringList { "Safaricookienom.png", "chromecookiedown.png",
                                       "firefoxcookienom.png", "opencookienom.png",
                                       "newcookienom.png" };
        QTest::newRow("Firefox") << 2 << false
                                 << QStringList { "Safaricookienom.png", "chromecookienom.png",
                                        "firefoxcookiedown.png", "opencookienom.png",
                                        "newcookienom.png" };
    }

    void browserButtonsWithoutAccessShowTheConnectWindow()
    {
        QFETCH(int, button);
        QFETCH(bool, safari);
        QFETCH(QStringList, images);
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("n"));
        AppDelegate *app = launch(false);
        QVERIFY(app);
        app->bSafariCookie = !safari;
        press(QList<WKLeftTipButton *> {
            app->safariCookieBtn, app->chromeCookieBtn, app->firefoxCookieBtn }[button]);
        QCOMPARE(app->bSafariCookie, safari);
        QCOMPARE(platform::sheetParent(app->connectWindow), app->window());
        QCOMPARE(::images(app), images);
        QVERIFY(app->cookieWorkQueue->isIdle()); // nothing is read
        QVERIFY(app->openView->isVisibleTo(app->window()));
        QVERIFY(app->bookmarkFileURL.isEmpty());
    }

    void connectWindowsGrantGivesTheBrowserButtonsAccess()
    {
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("granted"));
        AppDelegate *app = launch(false);
        QVERIFY(app);
        const auto connect = [&] {
            platform::OpenPanelResponder::queueChoice({ m_root->homePath() });
            press(app->connectBtn);
            return QTest::qWaitFor([app] { return app->openHomePanel.use_count() == 1; });
        };
        // A grant that no browser button asked for is the Trash's alone.
        QVERIFY(connect());
        QVERIFY(
            !platform::Defaults::standard().objectForKey(QStringLiteral("NorvaneData")).isValid());

        press(app->safariCookieBtn);
        QCOMPARE(platform::sheetParent(app->connectWindow), app->window());
        QVERIFY(connect());
        QVERIFY(
            platform::Defaults::standard().objectForKey(QStringLiteral("NorvaneData")).isValid());
        QVERIFY(!platform::isVisible(app->connectWindow));
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), QStringList { "granted" });
    }

    void safariSourceReadsTheCurrentLocation_data()
    {
        QTest::addColumn<QStringList>("files"); // relative to the home folder
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("names");
        const QString old = QStringLiteral("Library/Cookies/Cookies.binarycookies");
        const QString sandboxed = QStringLiteral(
            "Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies");
        QTest::newRow("the old location") << QStringList { old } << old << QStringList { old };
        QTest::newRow("the old one first")
            << QStringList { old, sandboxed } << old << QStringList { old };
        QTest::newRow("the sandboxed one when the old is missing")
            << QStringList { sandboxed } << sandboxed << QStringList { sandboxed };
        QTest::newRow("neither: an empty table") << QStringList() << sandboxed << QStringList();
    }

    void safariSourceReadsTheCurrentLocation()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, read);
        QFETCH(QStringList, names);
        for (const QString &file : files)
            m_root->writeFile(home(file), safariFile(file.toUtf8()));
        AppDelegate *app = launch();
        QVERIFY(app);
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), names);
        QCOMPARE(app->currentScanFilePath(), m_root->path() + '/' + home(read));
        QVERIFY(app->binaryCookie());
        QVERIFY(!app->bFireFoxCookie);
        QCOMPARE(app->bookmarkFileURL, m_root->homePath());
        // The first finished read swaps the pane's views for good.
        QVERIFY(app->theConentView->isVisibleTo(app->window()));
        QVERIFY(!app->openView->isVisibleTo(app->window()));
        QVERIFY(app->theProgressor->isHidden());
        QVERIFY(!app->theProgressor->isAnimating());
        if (!names.isEmpty()) {
            QCOMPARE(app->dataTableView->cellData(0, CookieTableController::Secure).toString(),
                QStringLiteral("YES"));
            QCOMPARE(app->dataTableView->cellData(0, CookieTableController::Expiry).toString(),
                QString());
        }
    }

    void databaseSourcesFindTheirProfiles_data()
    {
        QTest::addColumn<bool>("firefox");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("read"); // empty: no path
        QTest::addColumn<QStringList>("names");
        const QString chrome = QStringLiteral("Library/Application Support/Google/Chrome/Default/");
        const QString profiles = QStringLiteral("Library/Application Support/Firefox/Profiles/");
        QTest::newRow("Chrome: Default/Cookies")
            << false << QStringList { chrome + "Cookies", chrome + "Network/Cookies" }
            << chrome + "Cookies" << QStringList { chrome + "Cookies" };
        QTest::newRow("Chrome: Default/Network/Cookies")
            << false << QStringList { chrome + "Network/Cookies" } << chrome + "Network/Cookies"
            << QStringList { chrome + "Network/Cookies" };
        QTest::newRow("Firefox: the first profile not hidden")
            << true
            << QStringList { profiles + ".hidden/cookies.sqlite",
                   profiles + "abcd.default/cookies.sqlite" }
            << profiles + "abcd.default/cookies.sqlite"
            << QStringList { profiles + "abcd.default/cookies.sqlite" };
        QTest::newRow("Firefox: only hidden profiles")
            << true << QStringList { profiles + ".hidden/cookies.sqlite" } << QString()
            << QStringList();
    }

    void databaseSourcesFindTheirProfiles()
    {
        QFETCH(bool, firefox);
        QFETCH(QStringList, files);
        QFETCH(QString, read);
        QFETCH(QStringList, names);
        for (const QString &file : files) {
            const QString path = m_root->writeFile(home(file));
            QFile::remove(path);
            QVERIFY(firefox
                    ? writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, firefoxRows(file))
                    : writeChromeCookieDatabase(path, ChromeSchema::Version24, chromeRows(file)));
        }
        AppDelegate *app = launch();
        QVERIFY(app);
        press(firefox ? app->firefoxCookieBtn : app->chromeCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), names);
        QCOMPARE(app->currentScanFilePath(),
            read.isEmpty() ? QString() : m_root->path() + '/' + home(read));
        QCOMPARE(app->bFireFoxCookie, firefox);
        QVERIFY(!app->binaryCookie());
        QVERIFY(app->theConentView->isVisibleTo(app->window()));
    }

    void chosenFileIsReadByItsFirstBytes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("binary cookie file") << "binary" << true << true << QStringList { "opened" };
        QTest::newRow("a text that begins with cook") << "cook" << true << true << QStringList();
        QTest::newRow("Chrome database") << "chrome" << true << false << QStringList { "opened" };
        QTest::newRow("Firefox database: the Chrome query finds nothing")
            << "firefox" << true << false << QStringList();
        QTest::newRow("empty file") << "empty" << false << false << QStringList();
        QTest::newRow("three bytes") << "short" << false << false << QStringList();
        QTest::newRow("an older SQLite header") << "sqlite2" << false << false << QStringList();
        QTest::newRow("a FIFO is never opened") << "fifo" << false << false << QStringList();
    }

    void chosenFileIsReadByItsFirstBytes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, started);
        QFETCH(bool, binary);
        QFETCH(QStringList, names);
        const QString path = m_root->path() + QStringLiteral("/chosen");
        if (kind == "binary")
            m_root->writeFile(QStringLiteral("chosen"), safariFile("opened"));
        else if (kind == "cook")
            m_root->writeFile(QStringLiteral("chosen"), "cookies are tasty");
        else if (kind == "chrome")
            QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version11, chromeRows("opened")));
        else if (kind == "firefox")
            QVERIFY(
                writeFirefoxCookieDatabase(path, FirefoxSchema::Version12, firefoxRows("opened")));
        else if (kind == "empty")
            m_root->writeFile(QStringLiteral("chosen"), QByteArray());
        else if (kind == "short")
            m_root->writeFile(QStringLiteral("chosen"), "coo");
        else if (kind == "sqlite2")
            m_root->writeFile(QStringLiteral("chosen"),
                QByteArray("SQLite format 2\0", 16) + QByteArray(100, 'x'));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        AppDelegate *app = launch();
        QVERIFY(app);
        app->bFireFoxCookie = true;
        QVERIFY(open(app, path));
        const QList<platform::OpenPanelRecord> panels = platform::OpenPanelResponder::shownPanels();
        QCOMPARE(panels.size(), 1);
        QVERIFY(panels[0].canChooseFiles && !panels[0].canChooseDirectories);
        QVERIFY(!panels[0].allowsMultipleSelection && panels[0].asSheet);
        QCOMPARE(panels[0].directory, m_root->homePath() + QStringLiteral("/Documents"));
        QVERIFY(!app->newCookieBtn->isHidden());
        QCOMPARE(app->newCookieBtn->imageName(), QStringLiteral("newcookiedown.png"));
        QCOMPARE(app->openCookieBtn->imageName(), QStringLiteral("opencookienom.png"));

        QCOMPARE(app->theConentView->isVisibleTo(app->window()), started);
        QCOMPARE(app->bOpenCookie, !started); // a file of neither kind leaves it set
        QCOMPARE(shownNames(app), names);
        QCOMPARE(::names(*app->newCookieArray), names);
        if (started) {
            QCOMPARE(app->binaryCookie(), binary);
            QVERIFY(!app->bFireFoxCookie); // a database opened here is read as Chrome's
            QCOMPARE(app->currentScanFilePath(), path);
        } else {
            QVERIFY(app->theProgressor->isHidden());
            QVERIFY(app->currentScanFilePath().isEmpty());
        }
    }

    void openedFileStaysForTheNewCookieButton()
    {
        const QString opened
            = m_root->writeFile(QStringLiteral("opened"), safariFile("from the file"));
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("from Safari"));
        const QString neither = m_root->writeFile(QStringLiteral("neither"), "not a cookie file");
        AppDelegate *app = launch();
        QVERIFY(app);

        QVERIFY(open(app, opened));
        QCOMPARE(names(*app->newCookieArray), QStringList { "from the file" });
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), QStringList { "from Safari" });
        QCOMPARE(names(*app->newCookieArray), QStringList { "from the file" });

        // Cancelling the panel changes nothing but the images.
        platform::OpenPanelResponder::queueCancel();
        press(app->openCookieBtn);
        QVERIFY(!app->bOpenCookie);
        QCOMPARE(names(*app->newCookieArray), QStringList { "from the file" });
        QCOMPARE(app->newCookieBtn->imageName(), QStringLiteral("newcookiedown.png"));

        press(app->newCookieBtn);
        QCOMPARE(shownNames(app), QStringList { "from the file" });
        QCOMPARE(::images(app),
            QStringList({ "Safaricookienom.png", "chromecookienom.png", "firefoxcookienom.png",
                "opencookienom.png", "newcookiedown.png" }));

        // Clearing acts on the store whose cookies the table shows: the opened file, not the
        // Safari store read after it. The opened file's records stay for the button; the last
        // read's stay in cookArray.
        const QByteArray safari = fileBytes(app->currentScanFilePath());
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QVERIFY(shownNames(app).isEmpty());
        QCOMPARE(fileBytes(opened), sampleCookies());
        QCOMPARE(fileBytes(app->currentScanFilePath()), safari);
        QCOMPARE(names(*app->cookArray), QStringList { "from Safari" });
        QCOMPARE(names(*app->newCookieArray), QStringList { "from the file" });
        press(app->newCookieBtn);
        QCOMPARE(shownNames(app), QStringList { "from the file" });

        // A chosen file of neither kind starts nothing and leaves bOpenCookie set, so the next
        // read's records go to the button's list too.
        QVERIFY(open(app, neither));
        QVERIFY(app->bOpenCookie);
        QVERIFY(app->newCookieArray->empty());
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QVERIFY(!app->bOpenCookie);
        QCOMPARE(names(*app->newCookieArray), names(*app->cookArray));
    }

    void exportWritesWhatTheTableShowsAndOpensTheFolder()
    {
        BinaryCookie first;
        first.host = "h";
        first.name = "n";
        first.value = "v1";
        BinaryCookie second = first;
        second.name = "m";
        second.flags = 5;
        second.path = "/p";
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"),
            BinaryCookieWriter().add(first).add(second).toBytes());
        AppDelegate *app = launch();
        QVERIFY(app);
        const QString folder
            = m_root->homePath() + QStringLiteral("/Downloads/com.Quarnix.Norvane");
        const QString file = folder + QStringLiteral("/cookiedata.txt");

        app->ActExportCookieData(nullptr); // before any read: the empty table
        QVERIFY(settle());
        QVERIFY(QFile::exists(file));
        QCOMPARE(fileBytes(file), QByteArray());
        QCOMPARE(m_harness->recorder().revealed.size(), 1);
        QCOMPARE(m_harness->recorder().revealed[0], qMakePair(QString(), folder));

        press(app->safariCookieBtn);
        QVERIFY(settle());
        app->ActExportCookieData(nullptr);
        QVERIFY(settle());
        QCOMPARE(fileBytes(file),
            QByteArray("Website:h  Name:n  Secure:NO  Path:/  Value:v1  \n\n"
                       "Website:h  Name:m  Secure:YES  Path:/p  Value:v1  \n\n"));
        QCOMPARE(m_harness->recorder().revealed.size(), 2);
        QVERIFY(app->theProgressor->isHidden());
    }

    void clearingReportsWhatItDid()
    {
        const QString chrome
            = m_root->writeFile(home("Library/Application Support/Google/Chrome/Default/Cookies"));
        QFile::remove(chrome);
        QVERIFY(
            writeChromeCookieDatabase(chrome, ChromeSchema::Version24, chromeRows("c", Secret)));
        const QString profile = QStringLiteral("Library/Application Support/Firefox/Profiles/p/");
        const QString firefox = m_root->writeFile(home(profile + "cookies.sqlite"));
        QFile::remove(firefox);
        QVERIFY(writeFirefoxCookieDatabase(firefox, FirefoxSchema::Version16, firefoxRows("f")));
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;

        // The browser holds its store: the rows are still listed, but the store is not cleared
        // and the table keeps them.
        {
            SqliteFile browser(chrome);
            QVERIFY(browser.exec("PRAGMA locking_mode=EXCLUSIVE; UPDATE meta SET value=value"));
            press(app->chromeCookieBtn);
            QVERIFY(settle());
            QCOMPARE(shownNames(app), QStringList { "c" });
            QCOMPARE(
                app->dataTableView->cellData(0, CookieTableController::Value).toString(), Secret);
            app->ActRemoveCookieData(nullptr);
            QVERIFY(settle());
            QCOMPARE(shownNames(app), QStringList { "c" });
            QCOMPARE(app->cookArray->size(), size_t(1));
            QVERIFY(log.lines().filter(QStringLiteral("Failed to clear the cookies")).size() == 1);
        }
        // Once the browser lets go, clearing empties the store and then the table.
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QVERIFY(shownNames(app).isEmpty());
        press(app->chromeCookieBtn);
        QVERIFY(settle());
        QVERIFY(shownNames(app).isEmpty());

        // A Firefox store read through its source loses its moz_cookies rows.
        press(app->firefoxCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), QStringList { "f" });
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QVERIFY(shownNames(app).isEmpty());
        press(app->firefoxCookieBtn);
        QVERIFY(settle());
        QVERIFY(shownNames(app).isEmpty());

        // Neither the reads, nor the export, nor a failed clearing ever logs a cookie's value.
        app->ActExportCookieData(nullptr);
        QVERIFY(settle());
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(Secret), qPrintable(line));
    }

    void requestsMadeWhileOneRunsWaitTheirTurn()
    {
        const auto [safari, chrome] = writeSafariAndChromeStores();
        QVERIFY(!chrome.isEmpty());
        AppDelegate *app = launch();
        QVERIFY(app);
        press(app->safariCookieBtn);
        QVERIFY(settle());
        // Asked for in one turn of the event loop: neither may be lost or run beside the other.
        // The clearing acts on what the table showed when it was asked for, Safari's store, and
        // the Chrome read shown before it ended keeps its rows.
        press(app->chromeCookieBtn);
        app->ActRemoveCookieData(nullptr);
        QVERIFY(app->theProgressor->isVisibleTo(app->window()));
        QVERIFY(settle());
        QCOMPARE(fileBytes(safari), sampleCookies());
        QCOMPARE(readCookieDatabase(chrome, CookieBrowser::Chrome).records.size(), size_t(1));
        QCOMPARE(shownNames(app), QStringList { "c" });
        QVERIFY(app->theProgressor->isHidden());
    }

    void clearingActsOnTheStoreTheTableShows()
    {
        const auto [safari, chrome] = writeSafariAndChromeStores();
        QVERIFY(!chrome.isEmpty());
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;

        // Before any read the table shows no store: clearing does nothing at all.
        app->ActRemoveCookieData(nullptr);
        QVERIFY(app->cookieWorkQueue->isIdle());
        QVERIFY(app->theProgressor->isHidden());

        // The store shown when clearing is asked for is cleared, not the one read next.
        press(app->chromeCookieBtn);
        QVERIFY(settle());
        press(app->safariCookieBtn);
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QVERIFY(readCookieDatabase(chrome, CookieBrowser::Chrome).records.empty());
        QCOMPARE(fileBytes(safari), safariFile("s"));
        QCOMPARE(shownNames(app), QStringList { "s" });
        QVERIFY(log.lines().filter(QStringLiteral("Failed to clear")).isEmpty());

        // Now Safari's; after clearing, the table shows no store again.
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QCOMPARE(fileBytes(safari), sampleCookies());
        QVERIFY(shownNames(app).isEmpty());
        QVERIFY(app->dataController->contentStore() == std::nullopt);
        app->ActRemoveCookieData(nullptr);
        QVERIFY(app->cookieWorkQueue->isIdle());
    }

    void cookiePaneRendersOffscreen()
    {
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("rendered"));
        AppDelegate *app = launch();
        QVERIFY(app);
        app->window()->resize(1100, 600);
        app->window()->show();
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QCoreApplication::processEvents(); // the pane lays itself out again after the swap
        QVERIFY(app->window()->grab().save(screensDir() + QStringLiteral("/cookies.png")));
    }
};

DOVREL_TEST_MAIN(TestCookieViewer)

#include "TestCookieViewer.moc"
