#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "cookies/CookieDatabaseReader.h"
#include "cookies/CookieTableController.h"
#include "cookies/CookieWorkQueue.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Alert.h"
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
#include "tests/support/SwapAttack.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"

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

// What the pane shows in the table's place; empty while it shows the table.
QString shownMessage(AppDelegate *app)
{
    const bool message = app->cookieMessage->isVisibleTo(app->window());
    if (message == app->dataTableView->isVisibleTo(app->window()))
        return QStringLiteral("(the table and the message, or neither)");
    return message ? app->cookieMessage->text() : QString();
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
        QCOMPARE(shownMessage(app),
            names.isEmpty() ? QStringLiteral("No cookie store was found for Safari.") : QString());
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
        QTest::addColumn<bool>("noCookies"); // the table's place says the file holds none
        QTest::newRow("binary cookie file")
            << "binary" << true << true << QStringList { "opened" } << false;
        QTest::newRow("a text that begins with cook")
            << "cook" << true << true << QStringList() << true;
        QTest::newRow("Chrome database")
            << "chrome" << true << false << QStringList { "opened" } << false;
        QTest::newRow("Firefox database: the Chrome query finds nothing")
            << "firefox" << true << false << QStringList() << true;
        QTest::newRow("empty file") << "empty" << false << false << QStringList() << true;
        QTest::newRow("three bytes") << "short" << false << false << QStringList() << true;
        QTest::newRow("an older SQLite header")
            << "sqlite2" << false << false << QStringList() << true;
        QTest::newRow("a FIFO is never opened")
            << "fifo" << false << false << QStringList() << true;
    }

    void chosenFileIsReadByItsFirstBytes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, started);
        QFETCH(bool, binary);
        QFETCH(QStringList, names);
        QFETCH(bool, noCookies);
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

        QVERIFY(app->theConentView->isVisibleTo(app->window()));
        QCOMPARE(shownMessage(app),
            noCookies ? QStringLiteral("This file holds no cookies Dovrel can read.") : QString());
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

    void readsWithNothingToShowSayWhy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("store"); // what lies at the source's place
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("No cookie store was found for %1.");
        const QString noCookies = QStringLiteral("This file holds no cookies Dovrel can read.");
        QTest::newRow("Safari without a store") << "Safari"
                                                << "nothing" << none.arg("Safari");
        QTest::newRow("Chrome without a store") << "Chrome"
                                                << "nothing" << none.arg("Chrome");
        QTest::newRow("Firefox without a profile") << "Firefox"
                                                   << "nothing" << none.arg("Firefox");
        QTest::newRow("Firefox: a profile without its store") << "Firefox"
                                                              << "profile" << none.arg("Firefox");
        QTest::newRow("Safari: a link that leads nowhere") << "Safari"
                                                           << "dangling" << none.arg("Safari");
        QTest::newRow("Safari: a text file") << "Safari"
                                             << "text" << noCookies;
        QTest::newRow("Safari: a folder") << "Safari"
                                          << "folder" << noCookies;
        QTest::newRow("Chrome: a database of another browser") << "Chrome"
                                                               << "firefox" << noCookies;
        QTest::newRow("Safari: a store that holds no cookies") << "Safari"
                                                               << "empty" << QString();
        QTest::newRow("Chrome: a store that holds no cookies") << "Chrome"
                                                               << "empty" << QString();
    }

    void readsWithNothingToShowSayWhy()
    {
        QFETCH(QString, source);
        QFETCH(QString, store);
        QFETCH(QString, message);
        const QString place = source == "Safari" ? home("Library/Cookies/Cookies.binarycookies")
            : source == "Chrome"
            ? home("Library/Application Support/Google/Chrome/Default/Cookies")
            : home("Library/Application Support/Firefox/Profiles/p/cookies.sqlite");
        const QString path = m_root->path() + '/' + place;
        if (store != "nothing") {
            m_root->makeFolder(QFileInfo(place).path());
            if (store == "dangling")
                QVERIFY(QFile::link(path + ".gone", path));
            else if (store == "text")
                m_root->writeFile(place, "notes");
            else if (store == "folder")
                m_root->makeFolder(place);
            else if (store == "firefox")
                QVERIFY(
                    writeFirefoxCookieDatabase(path, FirefoxSchema::Version16, firefoxRows("f")));
            else if (store == "empty" && source == "Safari")
                m_root->writeFile(place, sampleCookies());
            else if (store == "empty")
                QVERIFY(writeChromeCookieDatabase(path, ChromeSchema::Version24, {}));
        }
        AppDelegate *app = launch();
        QVERIFY(app);
        press(source == "Safari"     ? app->safariCookieBtn
                : source == "Chrome" ? app->chromeCookieBtn
                                     : app->firefoxCookieBtn);
        QVERIFY(settle());
        QVERIFY(app->dataController->content().empty());
        QCOMPARE(shownMessage(app), message);

        // A read that shows cookies shows the table again.
        if (store == "folder")
            QVERIFY(QDir(path).removeRecursively());
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("s"));
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), QStringList { "s" });
        QCOMPARE(shownMessage(app), QString());
    }

    void longValueIsCutInTheTableAndExportedWhole()
    {
        // 16 MiB of a value, in lines of ten characters.
        QByteArray value;
        value.reserve(16 << 20);
        while (value.size() < (16 << 20))
            value += QByteArray::number(1000000000 + value.size() / 10);
        value.truncate(16 << 20);
        m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("big", value));
        AppDelegate *app = launch();
        QVERIFY(app);
        press(app->safariCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), QStringList { "big" });
        QCOMPARE(app->dataController->content()[0]->fileValue()->size(), qsizetype(16 << 20));
        const QString shown
            = app->dataTableView->cellData(0, CookieTableController::Value).toString();
        QCOMPARE(shown.size(), 4097);
        QCOMPARE(shown.left(4096), QString::fromLatin1(value.left(4096)));
        QCOMPARE(shown.back(), QChar(0x2026));
        QCOMPARE(app->dataTableView->cellData(0, CookieTableController::Name).toString(),
            QStringLiteral("big"));

        app->ActExportCookieData(nullptr);
        QVERIFY(settle());
        QCOMPARE(fileBytes(m_root->homePath()
                     + QStringLiteral("/Downloads/com.Quarnix.Norvane/cookiedata.txt")),
            "Website:.apple.example  Name:big  Secure:YES  Path:/  Value:" + value + "  \n\n");
    }

    void valueTooLongToReadIsLeftOutAndLogged()
    {
        const QString chrome
            = m_root->writeFile(home("Library/Application Support/Google/Chrome/Default/Cookies"));
        QFile::remove(chrome);
        std::vector<ChromeCookieRow> rows;
        for (const char *name : { "before", "huge", "after" }) {
            ChromeCookieRow row = chromeRows(QLatin1String(name), QStringLiteral("v")).front();
            if (QLatin1String(name) == QLatin1String("huge"))
                row.value = QString(2 << 20, QLatin1Char('v'));
            rows.push_back(row);
        }
        QVERIFY(writeChromeCookieDatabase(chrome, ChromeSchema::Version24, rows));
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;
        press(app->chromeCookieBtn);
        QVERIFY(settle());
        QCOMPARE(shownNames(app), QStringList({ "before", "after" }));
        QCOMPARE(log.lines().filter(QStringLiteral("Left out")),
            QStringList { QStringLiteral("Left out 1 of the cookies of \"%1\": their values are "
                                         "longer than 1048576 bytes")
                              .arg(chrome) });
    }

    void clearingActsOnlyOnAStoreReadAsItsKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read"); // a read starts, and its failed clearing is logged
        QTest::newRow("Open File: a text file") << "text" << false;
        QTest::newRow("Open File: a text that begins with cook") << "cook" << true;
        QTest::newRow("Safari: a text file at its place") << "safari text" << true;
        QTest::newRow("Safari: a link to a document at its place") << "safari link to text" << true;
        QTest::newRow("Safari: a link to a cookie file at its place") << "safari link" << true;
    }

    void clearingActsOnlyOnAStoreReadAsItsKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        const QString folder = m_root->makeFolder(home("Library/Cookies"));
        const QString safari = folder + QStringLiteral("/Cookies.binarycookies");
        const QString documents = m_root->homePath() + QStringLiteral("/Documents");
        const QString thesis
            = m_root->writeFile(home("Documents/thesis.pdf"), "%PDF-1.7 my thesis");
        const QString notes = m_root->writeFile(home("Documents/notes.txt"),
            kind == "cook" ? QByteArray("cookery notes") : QByteArray("notes"));
        const QString cookies
            = m_root->writeFile(home("Documents/old.binarycookies"), safariFile("kept", "a value"));
        if (kind == "safari text")
            m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), "notes");
        else if (kind == "safari link to text")
            QVERIFY(QFile::link(thesis, safari));
        else if (kind == "safari link")
            QVERIFY(QFile::link(cookies, safari));
        const QByteArray before = treeDigest(m_root->homePath());
        AppDelegate *app = launch();
        QVERIFY(app);
        platform::LogCapture log;
        if (kind.startsWith("safari")) {
            press(app->safariCookieBtn);
            QVERIFY(settle());
        } else {
            QVERIFY(open(app, notes));
        }
        QCOMPARE(shownNames(app), kind == "safari link" ? QStringList { "kept" } : QStringList());
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QCOMPARE(treeDigest(m_root->homePath()), before);
        QCOMPARE(
            log.lines().filter(QStringLiteral("Failed to clear the cookies")).size(), read ? 1 : 0);
        QCOMPARE(shownNames(app), kind == "safari link" ? QStringList { "kept" } : QStringList());
    }

    void clearingAsRootKeepsTheStoreOfAnotherUserTheirs()
    {
        uid_t uid = 0;
        gid_t gid = 0;
        if (::geteuid() != 0 || !unprivilegedUser(&uid, &gid))
            QSKIP("needs root and the user nobody");
        const QString safari
            = m_root->writeFile(home("Library/Cookies/Cookies.binarycookies"), safariFile("s"));
        QCOMPARE(::chown(QFile::encodeName(safari).constData(), uid, gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(safari).constData(), 0640), 0);
        AppDelegate *app = launch();
        QVERIFY(app);
        press(app->safariCookieBtn);
        QVERIFY(settle());
        app->ActRemoveCookieData(nullptr);
        QVERIFY(settle());
        QCOMPARE(fileBytes(safari), sampleCookies());
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(safari).constData(), &status), 0);
        QCOMPARE(status.st_uid, uid);
        QCOMPARE(status.st_gid, gid);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QVERIFY(shownNames(app).isEmpty());
    }

    void failedExportShowsWhyAndOpensNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the export file's path is a folder") << "folder"
                                                            << "Is a directory";
        QTest::newRow("the export folder is immutable") << "immutable"
                                                        << "Operation not permitted";
        QTest::newRow("the disk is full") << "full"
                                          << "No space left on device";
    }

    void failedExportShowsWhyAndOpensNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = m_root->makeFolder(home("Downloads/com.Quarnix.Norvane"));
        const QString file = folder + QStringLiteral("/cookiedata.txt");
        m_root->writeFile(
            home("Library/Cookies/Cookies.binarycookies"), safariFile("s", Secret.toUtf8()));
        std::unique_ptr<RemovalFlag> immutable;
        std::unique_ptr<TmpfsMount> small;
        if (kind == "folder") {
            m_root->writeFile(home("Downloads/com.Quarnix.Norvane/cookiedata.txt/inside"), "kept");
        } else if (kind == "immutable") {
            immutable = std::make_unique<RemovalFlag>(folder);
            if (!immutable->ok())
                QSKIP("an immutable folder needs root and a file system that keeps the flag");
        } else {
            if (::geteuid() != 0)
                QSKIP("a full disk is a small tmpfs, mounted as root");
            // Mounted before the cookie worker starts, so that it sees the mount.
            small = std::make_unique<TmpfsMount>(folder, QStringLiteral("64k"));
            QVERIFY2(small->mounted(), qPrintable(small->error()));
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) { }
        }
        const QByteArray before = treeDigest(folder);
        AppDelegate *app = launch();
        QVERIFY(app);
        press(app->safariCookieBtn);
        QVERIFY(settle());
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        app->ActExportCookieData(nullptr);
        QVERIFY(settle());

        QCOMPARE(platform::AlertResponder::shownMessages(),
            QStringList { "The cookies could not be exported." });
        const QString informative = platform::AlertResponder::shownInformativeTexts().value(0);
        QVERIFY2(informative.startsWith(file + ": ") && informative.contains(reason),
            qPrintable(informative));
        QVERIFY(!informative.contains(Secret));
        QVERIFY(m_harness->recorder().revealed.isEmpty());
        QCOMPARE(treeDigest(folder), before);
        QVERIFY(app->theProgressor->isHidden());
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
