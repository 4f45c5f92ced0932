// Delete, Secure Erase and Put Back on the rows of the trash table, with stub tools recording the
// argument vectors on a temporary Mac root.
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
#include "platform/SizeText.h"
#include "platform/TableView.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/StubTools.h"
#include "tests/support/TestEnvironment.h"
#include "trash/QDViewController.h"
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

} // namespace

class TestTrashItemActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;
    std::unique_ptr<StubTools> m_tools;
    std::unique_ptr<AppHarness> m_harness;
    platform::AuthorizationRecorder m_authorization;

    QString trashRelative(const QString &name) const
    {
        return QStringLiteral("Users/%1/.Trash/%2").arg(platform::loginName(), name);
    }
    QString inTrash(const QString &name) const { return m_root->trashPath() + '/' + name; }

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
        for (const char *tool : { "rm", "srm", "mv" })
            m_tools->add(QLatin1String(tool));
        m_authorization = {};
        platform::setAuthorizationRecorder(&m_authorization);
    }
    void cleanup()
    {
        m_harness.reset();
        platform::setAuthorizationRecorder(nullptr);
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
        app->DeleteTrashItemAction(nullptr);

        QCOMPARE(m_tools->resolvedCallsOf("rm"),
            (Calls { { "-rf", "--one-file-system", platform::encodePath(one) },
                { "-rf", "--one-file-system", platform::encodePath(three) },
                { "-rf", "--one-file-system", platform::encodePath(five) } }));
        for (const QString &path : paths) {
            const bool chosen = path == one || path == three || path == five;
            QCOMPARE(stands(path), !chosen);
            QCOMPARE(listed(app, path), !chosen);
        }
        QVERIFY(platform::AlertResponder::shownMessages().isEmpty());

        // With no clicked row nothing happens, whatever is selected.
        m_tools->clearCalls();
        app->theTableView->selectRow(0);
        app->theTableView->selectRow(1, true);
        app->theTableView->simulateRowMenu(-1);
        app->DeleteTrashItemAction(nullptr);
        app->SafeDeleteItemAction(nullptr);
        app->PutBackAction(nullptr);
        QVERIFY(m_tools->calls().isEmpty());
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
        app->DeleteTrashItemAction(nullptr);
        app->SafeDeleteItemAction(nullptr);
        app->PutBackAction(nullptr);
        app->ShowinFinderAction(nullptr);
        QVERIFY(m_tools->calls().isEmpty());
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
        m_tools->add("rm", StubTools::Then::Fail);
        m_tools->add("srm", StubTools::Then::Fail);
        const QString stuck = m_root->writeFile(trashRelative("stuck"));
        const QString folder = m_root->writeFile(trashRelative("folder/inner"));
        const QString other = m_root->writeFile(trashRelative("other"));
        AppDelegate *app = launchAndScan();
        QVERIFY(app);
        const QString folderPath = inTrash("folder");
        clickRows(app, stuck, { stuck, folderPath });
        platform::AlertResponder::queueAnswer(answer);
        secure ? app->SafeDeleteItemAction(nullptr) : app->DeleteTrashItemAction(nullptr);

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
        app->SafeDeleteItemAction(nullptr);
        QCOMPARE(m_tools->resolvedCallsOf("srm"), (Calls { { platform::encodePath(file) } }));
        QVERIFY(m_tools->resolvedCallsOf("rm").isEmpty());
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
        app->SafeDeleteItemAction(nullptr);

        QStringList overwritten = testsupport::argumentTexts([&] {
            QList<QByteArray> first;
            for (const auto &call : m_tools->resolvedCallsOf("srm"))
                first.append(call.value(0));
            return first;
        }());
        overwritten.sort();
        QCOMPARE(overwritten, (QStringList { a, link, b }));
        const auto calls = m_tools->calls();
        QCOMPARE(calls.last().tool, QStringLiteral("rm"));
        QCOMPARE(m_tools->resolvedCallsOf("rm").last(),
            (QList<QByteArray> { "-rf", "--one-file-system", platform::encodePath(folder) }));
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
        app->SafeDeleteItemAction(nullptr);
        QVERIFY(m_tools->resolvedCallsOf("srm").isEmpty());
        QCOMPARE(m_tools->resolvedCallsOf("rm"),
            (Calls { { "-rf", "--one-file-system", platform::encodePath(link) } }));
        QVERIFY(!stands(link) && !listed(app, link));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }

    void withoutSrmAFileIsShreddedAndALinkOnlyRemoved()
    {
        m_tools->remove("srm");
        m_tools->add("shred");
        m_tools->restrictPathTo({ "rm", "mv", "shred" });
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
        app->SafeDeleteItemAction(nullptr);
        QCOMPARE(platform::AlertResponder::shownMessages(), QStringList { adminMessage });
        QCOMPARE(m_tools->resolvedCallsOf("shred"),
            (Calls { { "-u", "-z", platform::encodePath(file) } }));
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
        secure ? app->SafeDeleteItemAction(nullptr) : app->DeleteTrashItemAction(nullptr);
        const Calls expected
            = secure ? Calls { { bytes } } : Calls { { "-rf", "--one-file-system", bytes } };
        QCOMPARE(m_tools->resolvedCallsOf(secure ? "srm" : "rm"), expected);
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
        app->DeleteTrashItemAction(nullptr);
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
            app->DeleteTrashItemAction(nullptr);
        else if (action == "erase")
            app->SafeDeleteItemAction(nullptr);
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
            app->DeleteTrashItemAction(nullptr);
        else if (action == "Secure Erase")
            app->SafeDeleteItemAction(nullptr);
        else
            app->PutBackAction(nullptr);

        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the new one"));
        QVERIFY(m_tools->calls().isEmpty());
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
        app->DeleteTrashItemAction(nullptr);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + 2000 + folderSize));
        clickRows(app, back);
        app->PutBackAction(nullptr);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + folderSize));
        // A volume item never counted towards the home Trash's total.
        clickRows(app, onVolume);
        app->DeleteTrashItemAction(nullptr);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize + folderSize));
        clickRows(app, inTrash("Folder"));
        app->DeleteTrashItemAction(nullptr);
        QCOMPARE(app->trashStoragelab->text(), total(recordSize));
        QVERIFY(!stands(folder));
    }
};

DOVREL_TEST_MAIN(TestTrashItemActions)
#include "TestTrashItemActions.moc"
