#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <thread>

#include "app/AppDelegate.h"
#include "app/WKLeftTipButton.h"
#include "desktop/JXFileNode.h"
#include "desktop/TidyNow.h"
#include "platform/Bookmarks.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/OpenPanel.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/TestEnvironment.h"

using testsupport::AppHarness;
using testsupport::TempMacRoot;

namespace {

// Ends a panel that was begun as a sheet: its end comes from the event loop.
void finishPanels()
{
    QTRY_COMPARE(platform::OpenPanelResponder::pendingAnswers(), 0);
    QTest::qWait(0);
}

} // namespace

class TestStorageFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<AppHarness> m_harness;
    AppDelegate *m_app = nullptr;

    void launch()
    {
        m_harness = std::make_unique<AppHarness>();
        QVERIFY(m_harness->launch());
        m_app = m_harness->app();
    }

private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup()
    {
        m_harness.reset();
        m_root.reset();
    }

    void rescanWithNoFolderChosenListsNothing()
    {
        launch();
        const QString labelText = m_app->StorePathlab->text();
        m_app->freshCurrentDeskTop();
        for (const auto &list :
            { m_app->getDesktopAllArray(), m_app->getDesktopPicArray(), m_app->getDesktopDocArray(),
                m_app->getDesktopArchArray(), m_app->getDesktopVideoArray(),
                m_app->getDesktopFolderArray(), m_app->getDesktopOtherArray() })
            QVERIFY(list->empty());
        QCOMPARE(m_app->StorePathlab->text(), labelText);
    }

    void rescanListsOneLevelSkipsHiddenAndFollowsListingOrder()
    {
        launch();
        m_app->setStorelocationPath(m_root->path() + QStringLiteral("/Stash"));
        const QString storage = storageFolderPath(m_app->StorelocationPath());
        for (const char *name : { "b.txt", "a.png", ".DS_Store", "Folder/inner.txt", "c.zip" })
            m_root->writeFile(QStringLiteral("Stash/com.Quarnix.Pellory/") + QLatin1String(name));
        QStringList listing;
        for (const QString &name :
            platform::FileManager::defaultManager().contentsOfDirectoryAtPath(storage)) {
            if (!name.startsWith(QLatin1Char('.')))
                listing.append(name);
        }
        // Lists left from before are emptied first, the video list too.
        m_app->getDesktopVideoArray()->push_back(std::make_shared<JXFileNode>());
        m_app->freshCurrentDeskTop();
        QCOMPARE(testsupport::recordNames(*m_app->getDesktopAllArray()), listing); // not sorted
        QVERIFY(m_app->getDesktopVideoArray()->empty());
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopFolderArray()), QStringList { "Folder" });
        m_app->freshCurrentDeskTop(); // again: the same, not twice
        QCOMPARE(testsupport::recordNames(*m_app->getDesktopAllArray()), listing);
    }

    void preferencesChoiceIsStoredAndShown()
    {
        launch();
        const QString stash = m_root->makeFolder(QStringLiteral("Users/me/Stash"));
        platform::OpenPanelResponder::queueCancel();
        m_app->ChangeStorePathAction(nullptr);
        finishPanels();
        QVERIFY(m_app->StorelocationPath().isEmpty());
        QVERIFY(!platform::Defaults::standard().contains("PelloryPath"));

        platform::OpenPanelResponder::queueChoice({ stash });
        m_app->ChangeStorePathAction(nullptr);
        finishPanels();
        const platform::OpenPanelRecord shown = platform::OpenPanelResponder::shownPanels().last();
        QVERIFY(
            shown.canChooseDirectories && !shown.canChooseFiles && !shown.allowsMultipleSelection);
        QVERIFY(shown.message.isEmpty());
        QCOMPARE(shown.directory, desktopFolderPath());
        QCOMPARE(shown.sheetWindow, QStringLiteral("perfereceWindow"));
        QCOMPARE(m_app->StorelocationPath(), stash);
        QCOMPARE(platform::Defaults::standard().stringForKey("PelloryPath"), stash);
        QCOMPARE(m_app->StorePathlab->text(), stash + QStringLiteral("/com.Quarnix.Pellory"));

        // The next launch starts from the stored folder.
        m_root->writeFile(QStringLiteral("Users/me/Stash/com.Quarnix.Pellory/kept.txt"));
        m_harness->quit();
        QVERIFY(m_harness->launch());
        m_app = m_harness->app();
        QCOMPARE(m_app->StorelocationPath(), stash);
        QCOMPARE(m_app->StorePathlab->text(), stash + QStringLiteral("/com.Quarnix.Pellory"));
        QVERIFY(m_app->getDesktopAllArray()->empty()); // no rescan at launch
        m_app->freshCurrentDeskTop();
        QCOMPARE(
            testsupport::recordNames(*m_app->getDesktopAllArray()), QStringList { "kept.txt" });
    }

    void connectWindowChoiceLastsUntilQuitAndKeepsABookmark()
    {
        launch();
        const QString before = m_root->makeFolder(QStringLiteral("Before"));
        platform::Defaults::standard().setObject(before, QStringLiteral("PelloryPath"));
        const QString label = m_app->StorePathlab->text();
        const QString chosen = m_root->makeFolder(QStringLiteral("Chosen"));

        platform::OpenPanelResponder::queueCancel();
        QTest::mousePress(m_app->tidybutton, Qt::LeftButton);
        finishPanels();
        QCOMPARE(m_app->tidybutton->imageName(), QStringLiteral("startlocationdownbtn.png"));
        QVERIFY(!platform::Defaults::standard().contains("SenvikData"));

        platform::OpenPanelResponder::queueChoice({ chosen });
        QTest::mousePress(m_app->tidybutton, Qt::LeftButton);
        finishPanels();
        QCOMPARE(platform::OpenPanelResponder::shownPanels().last().sheetWindow,
            QStringLiteral("connectWindow"));
        QCOMPARE(m_app->StorelocationPath(), chosen);
        QCOMPARE(m_app->tidybutton->imageName(), QStringLiteral("startlocationnombtn.png"));
        QCOMPARE(platform::Defaults::standard().stringForKey("PelloryPath"), before);
        QCOMPARE(m_app->StorePathlab->text(), label);
        const QByteArray bookmark = platform::Defaults::standard().dataForKey("SenvikData");
        QCOMPARE(
            platform::resolveBookmarkData(bookmark, platform::BookmarkResolutionWithSecurityScope),
            chosen);

        m_harness->quit();
        QVERIFY(m_harness->launch());
        QCOMPARE(m_harness->app()->StorelocationPath(), before);
    }

    void checkboxStoresItsState()
    {
        launch();
        m_app->autoCleanupSelectBtn->setChecked(false);
        m_app->ClickAutoTidyDesktop(nullptr);
        QCOMPARE(platform::Defaults::standard().stringForKey("BAutoTidy"), QStringLiteral("NO"));
        m_app->autoCleanupSelectBtn->setChecked(true);
        m_app->ClickAutoTidyDesktop(nullptr);
        QCOMPARE(platform::Defaults::standard().stringForKey("BAutoTidy"), QStringLiteral("YES"));
    }

    void desktopScanAddsTheDesktopsVisibleItems()
    {
        launch();
        m_root->writeFile(QStringLiteral("Users/%1/Desktop/a.txt").arg(platform::loginName()));
        m_root->writeFile(QStringLiteral("Users/%1/Desktop/.hidden").arg(platform::loginName()));
        m_app->getDesktopAllArray()->push_back(std::make_shared<JXFileNode>());
        std::thread worker([this] { m_app->StartScanDesktopThreader(nullptr); });
        QTRY_COMPARE(m_app->getDesktopAllArray()->size(), size_t(2)); // added, not replacing
        worker.join();
        QCOMPARE(m_app->getDesktopAllArray()->back()->fileName(), QStringLiteral("a.txt"));
    }
};

DOVREL_TEST_MAIN(TestStorageFolder)
#include "TestStorageFolder.moc"
