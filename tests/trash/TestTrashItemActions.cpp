// Delete, Secure Erase and Put Back on the rows of the trash table on a temporary Mac root, with
// the removals and erases recorded, and stub tools recording the argument vectors of the moves.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "platform/Alert.h"
#include "platform/Authorization.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/ProgressIndicator.h"
#include "platform/SizeText.h"
#include "platform/TableView.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/EraseRecorder.h"
#include "tests/support/StubTools.h"
#include "tests/support/SwapAttack.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TmpfsMount.h"
#include "trash/QDViewController.h"
#include "places/TrashFolders.h"
#include "trash/TrashItemActions.h"

using testsupport::AppHarness;
using testsupport::StubTools;
using testsupport::TempMacRoot;
using Calls = QList<QList<QByteArray>>;

namespace {

const QString adminMessage
    = QStringLiteral("The current user does not have permission to delete some items. Dovrel need "
                     "to change the permissions to remove them.");

bool stands(const QString &path)
{
    return itemStandsAtPath(path);
}

uid_t ownerOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

} // namespace

class TestTrashItemActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<StubTools> m_tools;
    std::unique_ptr<testsupport::RemovalRecorder> m_removals;
    std::unique_ptr<testsupport::EraseRecorder> m_erased;
    std::unique_ptr<AppHarness> m_harness;
    platform::AuthorizationRecorder m_authorization;

    QString trashRelative(const QString &name) const
    {
        return QStringLiteral("Users/%1/.Trash/%2").arg(platform::loginName(), name);
    }
    QString inTrash(const QString &name) const { return m_root->trashPath() + '/' + name; }

    // Delete and Secure Erase of the chosen rows, waited for: they run on a worker.
    void deleteRows(AppDelegate *app)
    {
        app->DeleteTrashItemAction(nullptr);
        QVERIFY(QTest::qWaitFor([app] { return app->recordRemovalsRunning() == 0; }, 60000));
    }
    void eraseRows(AppDelegate *app)
    {
        app->SafeDeleteItemAction(nullptr);
        QVERIFY(QTest::qWaitFor([app] { return app->recordRemovalsRunning() == 0; }, 60000));
    }
    // Nothing was removed, erased or moved.
    bool nothingDone() const
    {
        return m_removals->removedPaths().isEmpty() && m_erased->erasedPaths().isEmpty()
            && m_tools->calls().isEmpty();
    }

    AppDelegate *launchAndScan()
    {
        m_harness = std::make_unique<AppHarness>();
        return m_harness->launchAndScan();
    }

    qsizetype rowOfPath(AppDelegate *app, const QString &path) const
    {
        const auto &shown = *app->ViewArrayController->content();
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i]->theTrashPath() == path)
                return qsizetype(i);
        }
        return -1;
    }
    bool listed(AppDelegate *app, const QString &path) const
    {
        const auto &root = *app->trashItemsArray;
        const bool inRoot = std::any_of(root.begin(), root.end(),
            [&](const auto &record) { return record->theTrashPath() == path; });
        return inRoot && rowOfPath(app, path) >= 0;
    }
    // Dovrel run as root for the unprivileged user "nobody", as under sudo: the user's home, Trash
    // and Documents are the user's own, the Mac root may be passed by the user, and the user's
    // tools are the system's (the stubs' folder is root's alone). False where that cannot be had.
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool actForNobody()
    {
        if (geteuid() != 0 || !testsupport::unprivilegedUser(&m_uid, &m_gid))
            return false;
        qputenv("SUDO_UID", QByteArray::number(m_uid));
        if (platform::loginName() != QLatin1String("nobody"))
            return false;
        m_tools->remove(QStringLiteral("mv"));
        ::chmod(platform::encodePath(m_root->path()).constData(), 0755);
        for (const char *folder : { "", "/.Trash", "/Documents" })
            giveToNobody(m_root->makeFolder(QLatin1String("Users/nobody") + QLatin1String(folder)));
        return true;
    }
    QString giveToNobody(const QString &path) const
    {
        return ::lchown(platform::encodePath(path).constData(), m_uid, m_gid) == 0 ? path
                                                                                   : QString();
    }
    // An item of nobody's in nobody's Trash, with its put-back record.
    QString trashForNobody(const QString &name, const QString &recordFolder)
    {
        testsupport::DsStoreWriter records;
        records.addPutBack(name, recordFolder);
        records.writeFile(m_root->writeFile(QStringLiteral("Users/nobody/.Trash/.DS_Store")));
        return giveToNobody(m_root->writeFile("Users/nobody/.Trash/" + name, "trashed"));
    }

    // Opens the row menu on the row of `clicked` with the rows of `selected` selected.
    void clickRows(AppDelegate *app, const QString &clicked, const QStringList &selected = {})
    {
        app->theTableView->deselectAll(nullptr);
        for (const QString &path : selected)
            app->theTableView->selectRow(rowOfPath(app, path), true);
        app->theTableView->simulateRowMenu(rowOfPath(app, clicked));
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TempMacRoot>();
        m_tools = std::make_unique<StubTools>();
        // No tool takes part in a removal or an erase: the stubs of rm and srm show that none is
        // started.
        for (const char *tool : { "rm", "srm", "mv" })
            m_tools->add(QLatin1String(tool));
        m_removals = std::make_unique<testsupport::RemovalRecorder>();
        m_erased = std::make_unique<testsupport::EraseRecorder>();
        m_authorization = {};
        platform::setAuthorizationRecorder(&m_authorization);
    }
    void cleanup()
    {
        QVERIFY(AppHarness::waitForWorkers());
        qunsetenv("SUDO_UID");
        m_harness.reset();
        platform::setAuthorizationRecorder(nullptr);
        m_erased.reset();
        m_removals.reset();
        m_tools.reset();
        m_root.reset();
    }

    void chosenRecords_data()
    {
        QTest::addColumn<qsizetype>("clicked");
        QTest::addColumn<QList<qsizetype>>("selected");
        QTest::addColumn<QList<qsizetype>>("chosen");
        using Rows = QList<qsizetype>;
        QTest::newRow("no clicked row, several selected")
            << qsizetype(-1) << Rows { 1, 3 } << Rows {};
        QTest::newRow("clicked row beyond the list") << qsizetype(6) << Rows { 1, 3 } << Rows {};
        QTest::newRow("one other row selected") << qsizetype(2) << Rows { 4 } << Rows { 2 };
        QTest::newRow("nothing selected") << qsizetype(0) << Rows {} << Rows { 0 };
        QTest::newRow("rows 1 and 3 selected, row 5 clicked")
            << qsizetype(5) << Rows { 1, 3 } << Rows { 1, 3, 5 };
        QTest::newRow("rows 1 and 3 selected, row 3 clicked")
            << qsizetype(3) << Rows { 3, 1 } << Rows { 1, 3 };
    }
    void chosenRecords()
    {
        QFETCH(qsizetype, clicked);
        QFETCH(QList<qsizetype>, selected);
        QFETCH(QList<qsizetype>, chosen);
        QCOMPARE(chosenRecordRows(clicked, selected, 6), chosen);
    }

    void administratorAlertNamesWhatResistedAndOffersOkThenCancel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("informative");
        const auto names = [](int count) {
            QStringList lines;
            for (int i = 1; i <= count; ++i)
                lines << QStringLiteral("item %1.txt").arg(i);
            return lines.join('\n');
        };
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << names(1);
        QTest::newRow("ten") << 10 << names(10);
        QTest::newRow("eleven") << 11 << names(10) + "\nand 1 more";
        QTest::newRow("a thousand") << 1000 << names(10) + "\nand 990 more";
    }
    void administratorAlertNamesWhatResistedAndOffersOkThenCancel()
    {
        QFETCH(int, count);
        QFETCH(QString, informative);
        QStringList paths;
        for (int i = 1; i <= count; ++i)
            paths << QStringLiteral("/Users/someone/.Trash/item %1.txt").arg(i);
        const platform::Alert alert = administratorRemovalAlert(paths);
        QCOMPARE(alert.messageText, adminMessage);
        QCOMPARE(alert.informativeText, informative);
        QCOMPARE(alert.buttons(), (QStringList { " OK ", " Cancel " }));
    }

    void deleteRemovesTheChosenRowsAlone_data()
    {
        QTest::addColumn<bool>("listChanged");
        QTest::newRow("as the menu found them") << false;
        QTest::newRow("after the list lost a row while the menu was open") << true;
    }

    void deleteRemovesTheChosenRowsAlone()
    {
        QFETCH(bool, listChanged);
        QStringList paths;
        for (const char *name : { "a", "b", "c", "d", "e", "f" })
            paths.append(m_root->writeFile(trashRelative(QLatin1String(name))));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        // The records of rows 1 and 3 selected, row 5 clicked, by the table's own order.
        const auto &shown = *app->ViewArrayController->content();
        const QString one = shown[1]->theTrashPath(), three = shown[3]->theTrashPath(),
                      five = shown[5]->theTrashPath();
        clickRows(app, five, { one, three });
        if (listChanged) {
            // Its first row goes: every other row moves up, the menu's records stay the same.
            const QString first = shown[0]->theTrashPath();
            paths.removeOne(first);
            app->ViewArrayController->content()->erase(
                app->ViewArrayController->content()->begin());
            app->theTableView->reloadData();
        }
        deleteRows(app);

        QCOMPARE(m_removals->removedPaths(), QStringList({ one, three, five }));
        QVERIFY(m_tools->calls().isEmpty());
        for (const QString &path : paths) {
            const bool chosen = path == one || path == three || path == five;
            QCOMPARE(stands(path), !chosen);
            QCOMPARE(listed(app, path), !chosen);
        }
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty());

        // With no clicked row nothing happens, whatever is selected.
        m_removals->clear();
        app->theTableView->selectRow(0);
        app->theTableView->selectRow(1, true);
        app->theTableView->simulateRowMenu(-1);
        deleteRows(app);
        eraseRows(app);
        app->PutBackAction(nullptr);
        QVERIFY(nothingDone());
    }

    void aScanHandedOverWhileTheMenuIsOpenLeavesEverythingAlone()
    {
        const QString chosen = m_root->writeFile(trashRelative(QStringLiteral("chosen.txt")));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, chosen);
        // The new scan makes new records, with a newer item among them: the clicked record has
        // left the list, and nothing is done to whatever stands at its row now.
        m_root->writeFile(trashRelative(QStringLiteral("newest.txt")));
        app->ScanUserTrashFile();
        QVERIFY(m_harness->waitForTrashScan());
        deleteRows(app);
        eraseRows(app);
        app->PutBackAction(nullptr);
        app->ShowinFinderAction(nullptr);
        QVERIFY(nothingDone());
        QVERIFY(m_harness->recorder().revealed.isEmpty());
        QVERIFY(stands(chosen) && listed(app, chosen));
    }

    void resistingItemKeepsItsRowAndIsOfferedToTheRemover_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("secure");
        QTest::newRow("Delete, OK") << platform::Alert::FirstButtonReturn << false;
        QTest::newRow("Delete, Cancel") << platform::Alert::FirstButtonReturn + 1 << false;
        QTest::newRow("Secure Erase, OK") << platform::Alert::FirstButtonReturn << true;
    }
    void resistingItemKeepsItsRowAndIsOfferedToTheRemover()
    {
        QFETCH(int, answer);
        QFETCH(bool, secure);
        const QString stuck = m_root->writeFile(trashRelative("stuck"));
        const QString folder = m_root->writeFile(trashRelative("folder/inner"));
        const QString other = m_root->writeFile(trashRelative("other"));
        // Items that no one may remove or write, not even root.
        const testsupport::RemovalFlag stuckFlag(stuck, testsupport::RemovalFlag::AppendOnly);
        const testsupport::RemovalFlag innerFlag(folder, testsupport::RemovalFlag::AppendOnly);
        if (!stuckFlag.ok() || !innerFlag.ok())
            QSKIP("the append-only attribute needs root and a file system that keeps it");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const QString folderPath = inTrash("folder");
        clickRows(app, stuck, { stuck, folderPath });
        platform::AlertResponder::queueAnswer(answer);
        secure ? eraseRows(app) : deleteRows(app);

        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList { adminMessage });
        QVERIFY(stands(stuck) && stands(folder));
        QVERIFY(listed(app, stuck) && listed(app, folderPath) && listed(app, other));
        if (answer == platform::Alert::FirstButtonReturn) {
            QCOMPARE(m_authorization.executions.size(), 1);
            // The chosen records still there, in list order.
            QList<QByteArray> expected;
            for (const auto &record : *app->ViewArrayController->content()) {
                if (record->theTrashPath() != other)
                    expected.append(platform::encodePath(record->theTrashPath()));
            }
            QCOMPARE(m_authorization.executions.first().arguments, expected);
        } else {
            QVERIFY(m_authorization.executions.isEmpty());
        }
    }

    void secureEraseOfAFileRowDropsItWithoutAlert()
    {
        const QString file = m_root->writeFile(trashRelative("secret.txt"), "secret");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, file);
        eraseRows(app);
        QCOMPARE(m_erased->erasedPaths(), QList<QByteArray> { platform::encodePath(file) });
        QVERIFY(m_removals->removedPaths().isEmpty());
        QVERIFY(m_tools->calls().isEmpty());
        QVERIFY(!stands(file));
        QVERIFY(!listed(app, file));
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty());
    }

    void secureEraseOfAFolderOverwritesVisibleFilesThenRemovesIt()
    {
        const QString a = m_root->writeFile(trashRelative("Folder/a.txt"));
        m_root->writeFile(trashRelative("Folder/.hidden"));
        const QString b = m_root->writeFile(trashRelative("Folder/sub/b.txt"));
        m_root->writeFile(trashRelative("Folder/.dir/c.txt"));
        const QString outside = m_root->makeFolder("outside");
        const QString kept = m_root->writeFile("outside/kept.txt", "kept");
        const QString link = inTrash("Folder/link");
        QVERIFY(QFile::link(outside, link));
        const QString folder = inTrash("Folder");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, folder);
        eraseRows(app);

        // The visible files are overwritten (the link only unlinked), then the folder goes whole.
        QList<QByteArray> overwritten = m_erased->erasedPaths();
        std::sort(overwritten.begin(), overwritten.end());
        QCOMPARE(
            overwritten, (QList<QByteArray> { platform::encodePath(a), platform::encodePath(b) }));
        QCOMPARE(m_removals->removedPaths(), QStringList { folder });
        QVERIFY(m_tools->calls().isEmpty());
        QVERIFY(!stands(folder));
        QVERIFY(!listed(app, folder));
        QVERIFY(QFile::exists(kept)); // the link was removed, never followed
    }

    void secureEraseOfALinkToAFolderNeverEntersIt()
    {
        const QString outside = m_root->makeFolder("outside");
        const QString kept = m_root->writeFile("outside/kept.txt", "kept");
        const QString link = inTrash("linked");
        QVERIFY(QFile::link(outside, link));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, link);
        eraseRows(app);
        QVERIFY(m_erased->erasedPaths().isEmpty());
        QCOMPARE(m_removals->removedPaths(), QStringList { link });
        QVERIFY(!stands(link) && !listed(app, link));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }

    void secureEraseOverwritesAFileAndOnlyUnlinksLinksAndPipes()
    {
        const QString file = m_root->writeFile(trashRelative("file.bin"), "bytes");
        const QString target = m_root->writeFile("elsewhere.txt", "keep");
        const QString link = inTrash("link");
        QVERIFY(QFile::link(target, link));
        // A named pipe is never opened (that would wait for a writer): it is only removed.
        const QString pipe = inTrash("pipe");
        QCOMPARE(::mkfifo(platform::encodePath(pipe).constData(), 0644), 0);
        // A hard link to a file elsewhere: overwriting it would destroy that file's bytes.
        const QString shared = m_root->writeFile("shared.txt", "shared");
        const QString hardLink = inTrash("hard link");
        QCOMPARE(::link(platform::encodePath(shared).constData(),
                     platform::encodePath(hardLink).constData()),
            0);
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, file, { file, link, pipe, hardLink });
        // The hard link stays, so the remover is offered for it: the user cancels.
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn + 1);
        eraseRows(app);
        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList { adminMessage });
        QCOMPARE(m_erased->erasedPaths(), QList<QByteArray> { platform::encodePath(file) });
        QVERIFY(m_tools->calls().isEmpty());
        QVERIFY(!stands(file) && !stands(link) && !stands(pipe));
        QVERIFY(stands(hardLink) && listed(app, hardLink));
        QFile sharedFile(shared);
        QVERIFY(sharedFile.open(QIODevice::ReadOnly));
        QCOMPARE(sharedFile.readAll(), QByteArray("shared"));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
    }

    void namesThatAreNotUtf8OrBeginWithADash_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("secure");
        QTest::newRow("not UTF-8, Delete") << QByteArray("caf\xe9\xff") << false;
        QTest::newRow("not UTF-8, Secure Erase") << QByteArray("caf\xe9\xff") << true;
        QTest::newRow("leading dash, Delete") << QByteArray("-rf") << false;
        QTest::newRow("leading dash, Secure Erase") << QByteArray("--help") << true;
    }
    void namesThatAreNotUtf8OrBeginWithADash()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, secure);
        const QByteArray bytes = platform::encodePath(m_root->trashPath()) + '/' + name;
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QString kept = m_root->writeFile(trashRelative("kept"));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const QString path = platform::decodePath(bytes);
        QVERIFY(rowOfPath(app, path) >= 0);
        clickRows(app, path);
        secure ? eraseRows(app) : deleteRows(app);
        if (secure)
            QCOMPARE(m_erased->erasedPaths(), QList<QByteArray> { bytes });
        else
            QCOMPARE(m_removals->removedPaths(), QStringList { path });
        struct stat st
        {
        };
        QVERIFY(::lstat(bytes.constData(), &st) != 0);
        QVERIFY(!listed(app, path));
        QVERIFY(stands(kept));
    }

    void linkedOrForeignTrashFoldersListNothingAndLoseNothing_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::newRow(".Trashes/501 a link to Documents") << "linked 501";
        QTest::newRow(".Trashes a link") << "linked .Trashes";
        QTest::newRow(".Trashes/501 of another user") << "foreign 501";
    }
    void linkedOrForeignTrashFoldersListNothingAndLoseNothing()
    {
        QFETCH(QString, attack);
        const QString documents = m_root->homePath() + "/Documents";
        const QString keep
            = m_root->writeFile("Users/" + platform::loginName() + "/Documents/keep.txt");
        const QString volume = m_root->addVolume("V");
        QDir().mkpath(volume + "/.Trashes");
        if (attack == "linked 501") {
            QVERIFY(QFile::link(documents, volume + "/.Trashes/501"));
        } else if (attack == "linked .Trashes") {
            QDir(volume + "/.Trashes").removeRecursively();
            QDir().mkpath(documents + "/501");
            QFile::copy(keep, documents + "/501/keep.txt");
            QVERIFY(QFile::link(documents, volume + "/.Trashes"));
        } else {
            if (geteuid() != 0)
                QSKIP("handing a trash folder to another user needs root");
            m_root->writeFile("Volumes/V/.Trashes/501/keep.txt");
            QCOMPARE(
                ::chown(platform::encodePath(volume + "/.Trashes/501").constData(), 65534, 65534),
                0);
        }
        const QString mine = m_root->writeFile(trashRelative("mine.txt"));
        platform::LogCapture log;
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        QCOMPARE(app->ViewArrayController->content()->size(), size_t(1));
        QVERIFY(listed(app, mine));
        QVERIFY(!log.lines().filter("Skipped the trash folder " + volume + "/.Trashes").isEmpty());
        // Every row action on what is listed leaves the folder behind the link alone.
        clickRows(app, mine);
        deleteRows(app);
        QVERIFY(stands(keep));
        QVERIFY(!stands(mine));
    }

    void rowActionsWorkInTheFolderTheRowWasListedFrom_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Delete") << "delete";
        QTest::newRow("Secure Erase") << "erase";
        QTest::newRow("Put Back") << "put back";
    }
    void rowActionsWorkInTheFolderTheRowWasListedFrom()
    {
        // After the scan, the volume's 501 is swapped for a link to a folder holding an item of
        // the same name: the row's action still reaches the item the row showed.
        QFETCH(QString, action);
        const QString volume = m_root->addVolume("V");
        const QString trash = volume + "/.Trashes/501";
        const QString item = m_root->writeFile("Volumes/V/.Trashes/501/keep.txt", "trashed");
        const QString other = m_root->writeFile("Elsewhere/keep.txt", "elsewhere");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        QVERIFY(listed(app, item));
        QVERIFY(QFile::rename(trash, trash + ".vetted"));
        QVERIFY(QFile::link(m_root->path() + "/Elsewhere", trash));
        clickRows(app, item);
        if (action == "delete")
            deleteRows(app);
        else if (action == "erase")
            eraseRows(app);
        else
            app->PutBackAction(nullptr);

        QFile elsewhere(other);
        QVERIFY(elsewhere.open(QIODevice::ReadOnly));
        QCOMPARE(elsewhere.readAll(), QByteArray("elsewhere"));
        QVERIFY(!stands(trash + ".vetted/keep.txt"));
        QVERIFY(!listed(app, item));
        if (action == "put back") {
            QFile back(volume + "/keep.txt");
            QVERIFY(back.open(QIODevice::ReadOnly));
            QCOMPARE(back.readAll(), QByteArray("trashed"));
        }
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty());
    }

    void putBackMovesWithoutEverReplacing()
    {
        testsupport::DsStoreWriter records;
        records.addPutBack("report.txt", "Users/someone/Gone/Deeper/");
        records.addPutBack("taken.txt", "Users/someone/Docs/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        const QString report = m_root->writeFile(trashRelative("report.txt"), "report");
        const QString taken = m_root->writeFile(trashRelative("taken.txt"), "trashed");
        const QString standing = m_root->writeFile("Users/someone/Docs/taken.txt", "standing");
        const QString noRecord = m_root->writeFile(trashRelative("norecord.txt"));
        const QString volume = m_root->addVolume("Data");
        const QString onVolume = m_root->writeFile("Volumes/Data/.Trashes/502/notes.txt", "notes");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const QString reportHome = m_root->path() + "/Users/someone/Gone/Deeper/report.txt";
        clickRows(app, report, { report, taken, noRecord, onVolume });
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        app->PutBackAction(nullptr);

        // The missing folder chain was made and the item moved under its put-back name.
        QVERIFY(QFile::exists(reportHome));
        QVERIFY(!stands(report));
        QVERIFY(!listed(app, report));
        // A volume item lands in its volume's top folder.
        QVERIFY(QFile::exists(volume + "/notes.txt"));
        QVERIFY(!listed(app, onVolume));
        // What stands at a destination is never replaced; the trashed item stays, and listed.
        QFile standingFile(standing);
        QVERIFY(standingFile.open(QIODevice::ReadOnly));
        QCOMPARE(standingFile.readAll(), QByteArray("standing"));
        QVERIFY(stands(taken) && listed(app, taken));
        // No put-back location: nothing moves, the row stays.
        QVERIFY(stands(noRecord) && listed(app, noRecord));

        QCOMPARE(m_tools->resolvedCallsOf("mv"),
            (Calls { { "-n", platform::encodePath(report), platform::encodePath(reportHome) },
                { "-n", platform::encodePath(onVolume), platform::encodePath(volume) } }));
        // One alert names each item left in the Trash and why.
        QCOMPARE(platform::AlertResponder::shownMessages(),
            QStringList { "Some items could not be put back and are still in the Trash." });
        QStringList lines = platform::AlertResponder::shownInformativeTexts().first().split('\n');
        lines.sort();
        QCOMPARE(lines,
            QStringList({ "norecord.txt: Where it came from is not known.",
                "taken.txt: Another item already stands at " + standing + "." }));
    }

    void putBackGoesOnlyBelowTheSystemRoot_data()
    {
        QTest::addColumn<QString>("location"); // "<root>" stands for the system root
        QTest::addColumn<bool>("allowed");
        QTest::newRow("below the root") << "<root>/Users/someone/Documents/a.txt" << true;
        QTest::newRow("names counted, not slashes") << "<root>//Users///a.txt" << true;
        QTest::newRow("a volume") << "<root>/Volumes/Data" << true;
        QTest::newRow("a .. that stays inside") << "<root>/Users/../Users/a.txt" << false;
        QTest::newRow("a .. that leaves") << "<root>/Users/../../etc/profile.d/a.sh" << false;
        QTest::newRow("a folder sharing the root's name") << "<root>2/a.txt" << false;
        QTest::newRow("outside") << "/etc/profile.d/a.sh" << false;
        QTest::newRow("the root itself") << "<root>" << false;
        QTest::newRow("relative") << "Users/someone/a.txt" << false;
    }
    void putBackGoesOnlyBelowTheSystemRoot()
    {
        QFETCH(QString, location);
        QFETCH(bool, allowed);
        location.replace(QStringLiteral("<root>"), m_root->path());
        QCOMPARE(isPutBackLocation(location), allowed);
        if (allowed)
            return;
        // Refused before anything is made or moved.
        const QString item = m_root->writeFile(trashRelative("a.txt"));
        const auto folder = VettedTrashFolder::open(m_root->trashPath());
        QVERIFY(folder);
        platform::LogCapture log;
        QCOMPARE(putBackItem(*folder, QStringLiteral("a.txt"), location), PutBackOutcome::NotMoved);
        QVERIFY(stands(item));
        QVERIFY(m_tools->calls().isEmpty());
        QCOMPARE(log.lines(),
            QStringList { "Refused the put-back location " + location + " of " + item });
    }

    void putBackAsRootGoesOnlyWhereTheUserMayWrite_data()
    {
        // The record file is the user's to write: it names where the item goes.
        QTest::addColumn<QString>("recordFolder");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("untouched"); // where nothing may be made, below the root
        QTest::newRow("a folder of root's")
            << "etc/profile.d/"
            << "It could not be moved to <root>/etc/profile.d/evil.sh."
            << "etc/profile.d/evil.sh";
        QTest::newRow("a folder of root's made for it")
            << "etc/profile.d/new/"
            << "The folder <root>/etc/profile.d/new could not be made."
            << "etc/profile.d/new";
        QTest::newRow("a .. out of the root")
            << "Users/nobody/../../../<rootname>-outside/Made/"
            << "It could not be moved to "
               "<root>/Users/nobody/../../../<rootname>-outside/Made/evil.sh."
            << "../<rootname>-outside";
        QTest::newRow("Documents a link to a folder of root's")
            << "Users/nobody/Documents/"
            << "It could not be moved to <root>/Users/nobody/Documents/evil.sh."
            << "Secret/evil.sh";
        QTest::newRow("a folder made through that link")
            << "Users/nobody/Documents/Sub/"
            << "The folder <root>/Users/nobody/Documents/Sub could not be made."
            << "Secret/Sub";
    }
    void putBackAsRootGoesOnlyWhereTheUserMayWrite()
    {
        QFETCH(QString, recordFolder);
        QFETCH(QString, failure);
        QFETCH(QString, untouched);
        if (!actForNobody())
            QSKIP("acting for an unprivileged user needs root and the user \"nobody\"");
        const QString rootName = QFileInfo(m_root->path()).fileName();
        for (QString *text : { &recordFolder, &failure, &untouched }) {
            text->replace(QStringLiteral("<rootname>"), rootName);
            text->replace(QStringLiteral("<root>"), m_root->path());
        }
        QCOMPARE(
            ::chmod(platform::encodePath(m_root->makeFolder("etc/profile.d")).constData(), 0755),
            0);
        // A folder of root's that the user may not even look into, and the user's Documents
        // swapped for a link to it.
        const QString secret = m_root->makeFolder("Secret");
        QCOMPARE(::chmod(platform::encodePath(secret).constData(), 0700), 0);
        const QString documents = m_root->path() + "/Users/nobody/Documents";
        QVERIFY(QDir(documents).removeRecursively());
        QVERIFY(QFile::link(secret, documents));
        const QString evil = trashForNobody(QStringLiteral("evil.sh"), recordFolder);
        QVERIFY(!evil.isEmpty());

        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        QVERIFY(listed(app, evil));
        clickRows(app, evil);
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        app->PutBackAction(nullptr);

        QVERIFY(stands(evil) && listed(app, evil));
        QVERIFY(!stands(m_root->path() + '/' + untouched));
        QVERIFY(QDir(secret).isEmpty());
        QCOMPARE(platform::AlertResponder::shownInformativeTexts(),
            QStringList { "evil.sh: " + failure });
    }

    void putBackAsRootStillWorksInTheUsersOwnFolders()
    {
        if (!actForNobody())
            QSKIP("acting for an unprivileged user needs root and the user \"nobody\"");
        testsupport::DsStoreWriter records;
        records.addPutBack("report.txt", "Users/nobody/Documents/New/");
        records.addPutBack("taken.txt", "Users/nobody/Documents/");
        records.writeFile(m_root->writeFile(QStringLiteral("Users/nobody/.Trash/.DS_Store")));
        const QString report
            = giveToNobody(m_root->writeFile("Users/nobody/.Trash/report.txt", "report"));
        const QString taken
            = giveToNobody(m_root->writeFile("Users/nobody/.Trash/taken.txt", "trashed"));
        const QString standing
            = giveToNobody(m_root->writeFile("Users/nobody/Documents/taken.txt", "standing"));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, report, { report, taken });
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        app->PutBackAction(nullptr);

        // The folder was made by the user, and the item keeps its owner.
        const QString made = m_root->path() + "/Users/nobody/Documents/New";
        const QString back = made + "/report.txt";
        QVERIFY(!stands(report) && !listed(app, report));
        QFile file(back);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("report"));
        QCOMPARE(ownerOf(made), m_uid);
        QCOMPARE(ownerOf(back), m_uid);
        // The look at the destination is the user's too: what stands there stays.
        QVERIFY(stands(taken) && listed(app, taken));
        QFile standingFile(standing);
        QVERIFY(standingFile.open(QIODevice::ReadOnly));
        QCOMPARE(standingFile.readAll(), QByteArray("standing"));
        QCOMPARE(platform::AlertResponder::shownInformativeTexts(),
            QStringList { "taken.txt: Another item already stands at " + standing + "." });
    }

    void aHomeTrashOfRootsIsListedAsNothing()
    {
        // A root-owned folder at the place of the user's home Trash: the user could not have
        // trashed a thing in it.
        if (!actForNobody())
            QSKIP("acting for an unprivileged user needs root and the user \"nobody\"");
        const QString trash = m_root->path() + "/Users/nobody/.Trash";
        QCOMPARE(::chown(platform::encodePath(trash).constData(), 0, 0), 0);
        const QString kept = m_root->writeFile(QStringLiteral("Users/nobody/.Trash/kept.txt"));
        platform::LogCapture log;
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        QVERIFY(app->ViewArrayController->content()->empty());
        QVERIFY(app->trashItemsArray->empty());
        QVERIFY(
            log.lines().contains("Skipped the trash folder " + trash + ": owned by another user"));
        QVERIFY(stands(kept));
    }

    void putBackSaysWhenTheFolderCannotBeMade()
    {
        testsupport::DsStoreWriter records;
        records.addPutBack("report.txt", "Users/someone/plain.txt/Inner/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        const QString report = m_root->writeFile(trashRelative("report.txt"));
        const QString blocking = m_root->writeFile("Users/someone/plain.txt", "a file");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, report);
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        app->PutBackAction(nullptr);
        QVERIFY(stands(report) && listed(app, report));
        QVERIFY(m_tools->callsOf("mv").isEmpty());
        QCOMPARE(platform::AlertResponder::shownInformativeTexts(),
            QStringList { "report.txt: The folder " + blocking + "/Inner could not be made." });
    }

    void rowWhoseItemWasReplacedLeavesTheNewItemAlone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<testsupport::Replacement>("how");
        for (const char *action : { "Delete", "Secure Erase", "Put Back" }) {
            QTest::addRow("%s, renamed over", action)
                << action << testsupport::Replacement::RenamedOver;
            // The new item most often gets the inode of the one listed.
            QTest::addRow("%s, inode used again", action)
                << action << testsupport::Replacement::MadeAgain;
        }
    }
    void rowWhoseItemWasReplacedLeavesTheNewItemAlone()
    {
        QFETCH(QString, action);
        QFETCH(testsupport::Replacement, how);
        testsupport::DsStoreWriter records;
        records.addPutBack("report.pdf", "Users/someone/Documents/");
        records.writeFile(m_root->writeFile(trashRelative(".DS_Store")));
        const QString report = m_root->writeFile(trashRelative("report.pdf"), "listed");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        // Another report.pdf trashed under the same name after the scan.
        bool sameInode = false;
        QVERIFY(testsupport::replaceFile(report, "the new one", how, &sameInode));
        if (how == testsupport::Replacement::MadeAgain && !sameInode)
            qInfo("this file system gave the new item an inode of its own");
        clickRows(app, report);
        platform::LogCapture log;
        if (action == "Delete")
            deleteRows(app);
        else if (action == "Secure Erase")
            eraseRows(app);
        else
            app->PutBackAction(nullptr);

        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the new one"));
        QVERIFY(nothingDone());
        QVERIFY(!listed(app, report));
        QVERIFY(log.lines().contains("Left alone, not the item that was listed: " + report));
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty());
    }

    void trashStorageTotalFollowsDeleteAndPutBack()
    {
        testsupport::DsStoreWriter records;
        records.addPutBack("back.txt", "Users/someone/Documents/");
        const QString record = m_root->writeFile(trashRelative(".DS_Store"));
        records.writeFile(record);
        const quint64 recordSize = QFileInfo(record).size();
        const QString gone = m_root->writeFile(trashRelative("gone.txt"), QByteArray(4000, 'g'));
        const QString back = m_root->writeFile(trashRelative("back.txt"), QByteArray(2000, 'b'));
        const QString folder = m_root->writeFile(trashRelative("Folder/inner.txt"), "in");
        m_root->addVolume("Data");
        const QString onVolume = m_root->writeFile("Volumes/Data/.Trashes/501/v.txt", "volume");
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const quint64 folderSize = app->fastFolderSizeAtFilePath(inTrash("Folder"));
        auto total
            = [&](quint64 bytes) { return "Trash Storage - - " + platform::sizeTextString(bytes); };
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + 6000 + folderSize));

        clickRows(app, gone);
        deleteRows(app);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + 2000 + folderSize));
        clickRows(app, back);
        app->PutBackAction(nullptr);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + folderSize));
        // A volume item never counted towards the home Trash's total.
        clickRows(app, onVolume);
        deleteRows(app);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + folderSize));
        clickRows(app, inTrash("Folder"));
        deleteRows(app);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize));
        QVERIFY(!stands(folder));
    }
    void secureEraseRunsOnAWorkerWhileTheWindowStaysUsable()
    {
        const QString file = m_root->writeFile(trashRelative("large.bin"), QByteArray(100000, 'l'));
        const QString other = m_root->writeFile(trashRelative("other.txt"));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        m_erased->holdUntilFileExists(m_root->path() + "/release-{name}");
        clickRows(app, file);
        app->SafeDeleteItemAction(nullptr);
        // The action returned while the erase goes on; the window shows that it is busy and still
        // answers, here with another row's Delete.
        QCOMPARE(app->recordRemovalsRunning(), 1);
        QVERIFY(app->theIndProcesser->isAnimating());
        QVERIFY(QTest::qWaitFor([&] { return !m_erased->erasedPaths().isEmpty(); }, 30000));
        clickRows(app, other);
        app->DeleteTrashItemAction(nullptr);
        QVERIFY(QTest::qWaitFor([&] { return !stands(other) && !listed(app, other); }, 30000));
        QVERIFY(listed(app, file));
        QCOMPARE(app->recordRemovalsRunning(), 1);

        QFile(m_root->path() + "/release-large.bin").open(QIODevice::WriteOnly);
        QVERIFY(QTest::qWaitFor([app] { return app->recordRemovalsRunning() == 0; }, 60000));
        QVERIFY(!stands(file) && !listed(app, file));
        QVERIFY(!app->theIndProcesser->isAnimating());
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty());
    }

    void deleteLeavesWhatIsBoundDeepInsideAnEntry()
    {
        if (geteuid() != 0)
            QSKIP("mounting needs root");
        // Another folder of the same file system bound deep inside a trashed folder.
        const QString outside = m_root->makeFolder("Outside");
        for (const char *name : { "1.txt", "2.txt", "3.txt" })
            m_root->writeFile(QStringLiteral("Outside/") + name, "kept");
        const QString folder = inTrash("Project");
        m_root->writeFile(trashRelative("Project/a/b/loose.txt"));
        testsupport::BindMount bound(outside, folder + "/a/b/c/mnt");
        QVERIFY2(bound.mounted(), qPrintable(bound.error()));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        clickRows(app, folder);
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn + 1);
        deleteRows(app);
        QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList({ "1.txt", "2.txt", "3.txt" }));
        QVERIFY(!stands(folder + "/a/b/loose.txt"));
        // What is left is the way to the mount: the row stays, offered to the remover.
        QVERIFY(stands(folder + "/a/b/c/mnt") && listed(app, folder));
        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList { adminMessage });
    }
};

DOVREL_TEST_MAIN(TestTrashItemActions)
#include "TestTrashItemActions.moc"
