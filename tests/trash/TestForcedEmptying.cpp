#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/PPopoverviewConterller.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Authorization.h"
#include "platform/InterfaceLoader.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/OpenPanel.h"
#include "platform/PathCodec.h"
#include "platform/SizeText.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/EmptyingFixture.h"
#include "tests/support/SwapAttack.h"
#include "tests/support/TmpfsMount.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Watchdog.h"
#include "tests/support/WorkerHold.h"
#include "trash/ForcedEmptying.h"
#include "trash/ProtectionLists.h"
#include "trash/PutBackList.h"
#include "trash/QDViewController.h"

using testsupport::WorkerHold;

namespace {
constexpr int EmptyTrashButton = platform::Alert::FirstButtonReturn;
constexpr int CancelButton = platform::Alert::FirstButtonReturn + 1;
const QString administratorMessage = QStringLiteral(
    "The current user does not have permission to delete some items. Dovrel need to change the "
    "permissions to remove them.");
const QString alreadyRunning = QStringLiteral("An emptying of the Trash is already running");
const QString alreadyBeingEmptied = QStringLiteral("The Trash is already being emptied.");

bool exists(const QString &path)
{
    return platform::FileManager::defaultManager().attributesOfItemAtPath(path).has_value();
}

QString makeFolderWithMode(const QString &path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(platform::encodePath(path).constData(), mode);
    return path;
}
} // namespace

class TestForcedEmptying : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::EmptyingFixture> m_f;
    AppDelegate *m_app = nullptr;

    // The confirm window's Delete, waited for: it runs on a worker.
    void deleteProtectedRows()
    {
        m_app->DeleteProtectItem(nullptr);
        QVERIFY(QTest::qWaitFor([this] { return m_app->recordRemovalsRunning() == 0; }, 60000));
    }
    platform::AuthorizationRecorder m_authorization;

    QList<QStringList> calls(const QString &tool) const { return m_f->calls(tool); }
    QString trashItem(const QString &name, const QByteArray &bytes = "x")
    {
        return m_f->trashItem(name, bytes);
    }
    void protectExtension(const QString &extension) { m_f->protectExtension(extension); }
    void protectFolder(const QString &folder)
    {
        const qsizetype before = m_app->protectViewController->getLocationDataArray().size();
        platform::OpenPanelResponder::queueChoice({ folder });
        m_app->protectViewController->AddFilLocationAction(nullptr);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_app->protectViewController->getLocationDataArray().size() > before; }));
    }
    // Runs Empty Trash, answering its confirmation and then `answers` in turn.
    void emptyTrash(const QList<int> &answers = {})
    {
        platform::AlertResponder::queueAnswer(EmptyTrashButton);
        for (int answer : answers)
            platform::AlertResponder::queueAnswer(answer);
        m_app->StrongEmptyTrash(nullptr);
        QVERIFY(m_f->harness.waitForEmptying());
        QCOMPARE(platform::AlertResponder::pendingAnswers(), 0);
    }
    // The argument vectors with which the remover was started.
    QList<QStringList> removerStarts() const
    {
        QList<QStringList> starts;
        for (const auto &execution : m_authorization.executions)
            starts.append(testsupport::argumentTexts(execution.arguments));
        return starts;
    }
    QStringList removedPaths() const { return m_f->removedPaths(); }
    QStringList confirmRows() const
    {
        QStringList names;
        for (const auto &node : *m_app->protectTabController->content())
            names.append(node->theFileName());
        return names;
    }

private Q_SLOTS:
    void init()
    {
        m_authorization = {};
        platform::setAuthorizationRecorder(&m_authorization);
        m_f = std::make_unique<testsupport::EmptyingFixture>(QStringList {});
        QVERIFY(m_f->launched());
        m_app = m_f->app;
        QVERIFY(m_app->protectViewController && m_app->protectViewController->valuelab);
    }
    void cleanup()
    {
        platform::limitThreadStartsForTesting(std::nullopt);
        m_f.reset();
        platform::setAuthorizationRecorder(nullptr);
        platform::Workspace::shared().setMountedVolumesForTesting(std::nullopt);
    }

    void cancelStartsNoThreadAndLogsCancel()
    {
        const QString item = trashItem("a.txt");
        platform::LogCapture log;
        platform::AlertResponder::queueAnswer(CancelButton);
        m_app->StrongEmptyTrash(nullptr);
        QVERIFY(!m_app->isForcedEmptyingRunning());
        QVERIFY(log.lines().contains("Cancel"));
        QVERIFY(!log.lines().contains("Empty Trash"));
        QVERIFY(exists(item));
        QVERIFY(m_f->flagClearings().isEmpty());
        QCOMPARE(platform::AlertResponder::shownMessages(),
            QStringList {
                "Dovrel will delete all items in the trash, are you sure you want to remove ?" });
    }

    void emptyTrashControlsOfTheWindowAndTheMenuAsk_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("main window button") << "emptyTrashBtn";
        QTest::newRow("status menu entry") << "actionEmptyTrash";
    }
    void emptyTrashControlsOfTheWindowAndTheMenuAsk()
    {
        QFETCH(QString, control);
        QObject *object = platform::Application::shared().mainInterface()->objectNamed(control);
        QVERIFY(object);
        platform::AlertResponder::queueAnswer(CancelButton);
        if (auto *action = qobject_cast<QAction *>(object))
            action->trigger();
        else
            QTest::mouseClick(qobject_cast<QWidget *>(object), Qt::LeftButton);
        QCOMPARE(platform::AlertResponder::shownMessages().size(), 1);
        QVERIFY(m_app->baMenu->actions().contains(qobject_cast<QAction *>(
            platform::Application::shared().mainInterface()->objectNamed("actionEmptyTrash"))));
    }

    void emptyTrashRemovesUnprotectedItemsAndListsProtectedOnes()
    {
        const QString work = m_f->root.makeFolder(QStringLiteral("Users/someone/Work"));
        testsupport::DsStoreWriter records;
        records.addPutBack("Proj", "Users/someone/Work/");
        records.addPutBack("photo.jpg", "Users/someone/work/");
        records.addPutBack("a.txt", "Users/someone/Documents/");
        records.writeFile(trashItem(".DS_Store"));
        const QString plain = trashItem("a.txt");
        const QString photo = trashItem("photo.jpg");
        const QString proj = trashItem("Proj/inner.txt").section('/', 0, -2);
        const QString link = m_f->root.trashPath() + "/link";
        QVERIFY(QFile::link(m_f->root.path() + "/nowhere", link));
        protectExtension("JPG");
        protectFolder(work);

        platform::LogCapture log;
        emptyTrash();
        QVERIFY(log.lines().contains("Empty Trash"));

        QVERIFY(!exists(plain));
        QVERIFY(!exists(link));
        QVERIFY(exists(photo));
        QVERIFY(exists(proj + "/inner.txt"));
        QVERIFY(exists(m_f->root.trashPath() + "/.DS_Store"));
        QCOMPARE(removedPaths(), QStringList({ plain, link }));
        QCOMPARE(m_f->flagClearings(), QStringList { m_f->root.trashPath() });
        QVERIFY(removerStarts().isEmpty());

        // photo.jpg is held back by both lists and listed once.
        QVERIFY(platform::isVisible(m_app->theConfirmWindow));
        QStringList rows = confirmRows();
        rows.sort();
        QCOMPARE(rows, QStringList({ "Proj", "photo.jpg" }));
        QVERIFY(m_app->protectItemArray.isEmpty());
        for (const auto &node : *m_app->protectTabController->content())
            QVERIFY(!node->bSelected());
    }

    void extensionEntryProtectsWhateverItsSpelling_data()
    {
        QTest::addColumn<QString>("entry");
        for (const char *entry : { ".pdf", " PDF ", "*.pdf" })
            QTest::addRow("\"%s\"", entry) << QString::fromLatin1(entry);
    }
    void extensionEntryProtectsWhateverItsSpelling()
    {
        QFETCH(QString, entry);
        const QString document = trashItem("doc.pdf");
        const QString other = trashItem("other.txt");
        protectExtension(entry);
        emptyTrash();
        QVERIFY(exists(document));
        QVERIFY(!exists(other));
        QCOMPARE(confirmRows(), QStringList { "doc.pdf" });
        // The entry stays as it was typed.
        QCOMPARE(platform::Defaults::standard().stringArrayForKey("FileFormatData"),
            QStringList { entry });
    }

    void itemTrashedAfterAScanIsJudgedByTheRecordsOfNow_data()
    {
        QTest::addColumn<bool>("byTheCheck");
        QTest::newRow("Empty Trash") << false;
        QTest::newRow("the six-hourly check, no warning") << true;
    }
    void itemTrashedAfterAScanIsJudgedByTheRecordsOfNow()
    {
        QFETCH(bool, byTheCheck);
        protectFolder(m_f->root.makeFolder("Users/someone/Thesis"));
        testsupport::DsStoreWriter before;
        before.addPutBack("old.txt", "Users/someone/Documents/");
        before.writeFile(trashItem(".DS_Store"));
        const QString old = trashItem("old.txt");
        m_app->CheckTrashSourceAction(nullptr);
        QVERIFY(m_f->harness.waitForTrashScan());
        QVERIFY(m_app->getOrigFilePath("old.txt") != "--");

        // Trashed from the protected folder while the trash window is open.
        const QString thesis = trashItem("thesis.docx");
        testsupport::DsStoreWriter after;
        after.addPutBack("old.txt", "Users/someone/Documents/");
        after.addPutBack("thesis.docx", "Users/someone/Thesis/");
        after.writeFile(trashItem(".DS_Store"));

        if (byTheCheck) {
            platform::Defaults &defaults = platform::Defaults::standard();
            defaults.setObject(QStringLiteral("NO"), "BShowWarning");
            defaults.setObject(QDateTime::currentDateTimeUtc().addYears(-1), "LastCleanDate");
            PPopoverviewConterller *panel = m_app->thePopViewController;
            panel->cleanStorageCheckBtn->setChecked(false);
            panel->cleanTimeCheckBtn->setChecked(true);
            panel->theTimeBtn->setCurrentText("Daily");
            m_app->CleanUpTimer_hander(nullptr);
            QVERIFY(m_f->harness.waitForEmptying());
        } else {
            emptyTrash();
        }
        QVERIFY(m_f->harness.waitForTrashScan());
        QVERIFY(exists(thesis));
        QVERIFY(!exists(old));
        QCOMPARE(confirmRows(), QStringList { "thesis.docx" });
        QCOMPARE(m_app->protectTabController->content()->front()->theOrignalpath(),
            m_f->root.path() + "/Users/someone/Thesis/thesis.docx");
    }

    void openTrashWindowShowsWhatTheEmptyingLeft()
    {
        trashItem("a.txt", QByteArray(1000, 'a'));
        trashItem("keep.pdf", QByteArray(300, 'k'));
        protectExtension("pdf");
        m_app->CheckTrashSourceAction(nullptr);
        QVERIFY(m_f->harness.waitForTrashScan());
        QCOMPARE(m_app->ViewArrayController->count(), 2);
        QCOMPARE(
            m_app->trashStoragelab->text(), "Trash Storage - - " + platform::sizeTextString(1300));

        emptyTrash();
        QVERIFY(m_f->harness.waitForTrashScan());
        QCOMPARE(m_app->ViewArrayController->count(), 1);
        QCOMPARE(m_app->ViewArrayController->objectAt(0)->theFileName(), QString("keep.pdf"));
        QCOMPARE(m_app->trashItemsArray->size(), size_t(1));
        QCOMPARE(
            m_app->trashStoragelab->text(), "Trash Storage - - " + platform::sizeTextString(300));
    }

    void everyNameReachesTheToolWhole()
    {
        // Names that are not UTF-8, begin with "-" or hold a newline: each removed, or held back
        // by its extension, by its own bytes.
        const QByteArray trash = platform::encodePath(m_f->root.trashPath());
        for (const QByteArray &name : { QByteArray("caf\xe9 \xff"), QByteArray("-rf"),
                 QByteArray("two\nlines"), QByteArray("\xfe.jpg") }) {
            const int fd = ::open((trash + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        protectExtension("jpg");
        emptyTrash();
        const QStringList left = platform::FileManager::defaultManager().contentsOfDirectoryAtPath(
            m_f->root.trashPath());
        QCOMPARE(left, QStringList { platform::decodePath("\xfe.jpg") });
        QCOMPARE(confirmRows(), QStringList { platform::decodePath("\xfe.jpg") });
        QVERIFY(!platform::AlertResponder::shownMessages().contains(administratorMessage));
    }

    void recordFileKeptExactlyWhenAListHasEntries_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("kept");
        QTest::newRow("both lists empty") << QString() << QString() << false;
        QTest::newRow("an extension") << "pdf" << QString() << true;
        QTest::newRow("a folder") << QString() << "/Users/nobody" << true;
    }
    void recordFileKeptExactlyWhenAListHasEntries()
    {
        QFETCH(QString, extension);
        QFETCH(QString, folder);
        QFETCH(bool, kept);
        const QString record = trashItem(".DS_Store", "not a real record file");
        if (!extension.isNull())
            protectExtension(extension);
        if (!folder.isNull())
            protectFolder(folder);
        emptyTrash();
        QCOMPARE(exists(record), kept);
        QCOMPARE(removedPaths().contains(record), !kept);
        QVERIFY(!platform::isVisible(m_app->theConfirmWindow));
    }

    void recordFileThatCannotBeReadHoldsWhatItCannotJudge_data()
    {
        QTest::addColumn<QString>("recordFile");
        // Kept besides the items of a damaged leaf's records; "every item" for all of them.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("reason"); // of the log line; empty: none
        const QStringList all { "every item" };
        const QString damaged = QStringLiteral("is damaged or cut short");
        QTest::newRow("whole") << "whole" << QStringList { "w.txt" } << "";
        // Items without a record have no location, as ever: nothing is held for want of one.
        QTest::newRow("missing") << "missing" << QStringList() << "";
        QTest::newRow("cut in half") << "cut" << all << damaged;
        QTest::newRow("garbage") << "garbage" << all << damaged;
        QTest::newRow("empty") << "empty" << all << damaged;
        QTest::newRow("FIFO") << "fifo" << all << "is not a regular file";
        QTest::newRow("folder") << "folder" << all << "is not a regular file";
        QTest::newRow("a damaged leaf")
            << "damaged leaf" << QStringList { "n.txt", "w.txt" } << damaged;
        QTest::newRow("sparse 3 GiB under a 3 GB cap")
            << "sparse" << all
            << QStringLiteral("is larger than %1 bytes").arg(PutBackList::MaxRecordFileSize);
    }
    // The folder Work is protected; w.txt came from it, d.txt from Documents, n.txt has no record,
    // and item-NN.txt from Documents fill several leaves of the record file.
    void recordFileThatCannotBeReadHoldsWhatItCannotJudge()
    {
        QFETCH(QString, recordFile);
        QFETCH(QStringList, kept);
        QFETCH(QString, reason);
        const QString work = m_f->root.makeFolder(QStringLiteral("Users/someone/Work"));
        protectFolder(work);
        testsupport::DsStoreWriter records;
        records.setNodeSize(512);
        records.addPutBack("w.txt", "Users/someone/Work/");
        records.addPutBack("d.txt", "Users/someone/Documents/");
        QStringList fillers;
        for (int i = 0; i < 40; ++i) {
            fillers.append(QStringLiteral("item-%1.txt").arg(i, 2, 10, QChar('0')));
            records.addPutBack(fillers.last(), "Users/someone/Documents/");
        }
        testsupport::DsStoreLayout layout;
        QByteArray bytes = records.toBytes(&layout);
        QStringList lost; // the items whose records lie in the damaged leaf
        if (recordFile == "damaged leaf") {
            // The first leaf, found through the first child of each internal node, says it
            // holds far more records than it does; the items of its records lose their
            // locations.
            quint32 node = layout.rootNodeId;
            while (qFromBigEndian<quint32>(bytes.constData() + layout.nodeOffsets[node]) != 0)
                node = qFromBigEndian<quint32>(bytes.constData() + layout.nodeOffsets[node] + 8);
            qToBigEndian(quint32(0xFFFFFFF0), bytes.data() + layout.nodeOffsets[node] + 4);
            const PutBackList read = PutBackList::fromRecordFile(bytes);
            for (const QString &item : fillers + QStringList { "d.txt" }) {
                if (read.locationFor(item, {}) == QLatin1String("--"))
                    lost.append(item);
            }
            QVERIFY(!lost.isEmpty() && lost.size() < fillers.size());
            QVERIFY(read.locationFor("w.txt", {}) != QLatin1String("--"));
        }
        const QString path = m_f->root.trashPath() + "/.DS_Store";
        const QByteArray systemPath = platform::encodePath(path);
        if (recordFile == "whole" || recordFile == "damaged leaf")
            trashItem(".DS_Store", bytes);
        else if (recordFile == "cut")
            trashItem(".DS_Store", bytes.left(bytes.size() / 2));
        else if (recordFile == "garbage")
            trashItem(".DS_Store", QByteArray(bytes.size(), 'Z'));
        else if (recordFile == "empty")
            trashItem(".DS_Store", QByteArray());
        else if (recordFile == "fifo")
            QVERIFY(testsupport::makeFifo(path));
        else if (recordFile == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (recordFile == "sparse") {
            trashItem(".DS_Store", bytes);
            QCOMPARE(::truncate(systemPath.constData(), qint64(3) << 30), 0);
        }
        for (const QString &item : fillers + QStringList { "n.txt", "w.txt", "d.txt" })
            trashItem(item);

        const auto emptyAndTell = [&] {
            platform::LogCapture log;
            // The run itself, as its worker runs it, on this thread.
            *m_app->emptyingProtectionLists = m_app->currentProtectionLists();
            m_app->ForceEmptyTrashFileThreader(nullptr);
            const QString line = "The Trash's records could not be read: " + path + " " + reason;
            return log.lines().contains(line) == !reason.isEmpty();
        };
        if (recordFile == "sparse") {
            // Taking the file into memory would fail the capped child; what it did is checked
            // in it and by what it left in the Trash.
            const testsupport::CappedRun run = testsupport::runWithinAddressSpace(emptyAndTell);
            QVERIFY2(run.ok, qPrintable(run.how));
        } else {
            testsupport::Watchdog watchdog("an emptying with an odd record file");
            QVERIFY(emptyAndTell());
        }

        QStringList left = platform::FileManager::defaultManager().contentsOfDirectoryAtPath(
            m_f->root.trashPath());
        left.removeAll(".DS_Store");
        left.sort();
        QStringList expected = kept == QStringList { "every item" }
            ? fillers + QStringList { "n.txt", "w.txt", "d.txt" }
            : kept + lost;
        expected.sort();
        QCOMPARE(left, expected);
        // The record file itself stays, whatever it is, while a list has entries.
        QVERIFY(recordFile == "missing" || exists(path));
        if (recordFile == "sparse")
            return; // the confirm window was shown in the child
        QStringList rows = confirmRows();
        rows.sort();
        QCOMPARE(rows, expected);
        const bool held = !reason.isEmpty();
        QCOMPARE(m_app->protectReasonlab->isVisibleTo(m_app->theConfirmWindow), held);
        if (held)
            QCOMPARE(m_app->protectReasonlab->text(),
                QString("The Trash's records could not be read: these items are held back."));
    }

    void protectionHoldsAcrossNormalisationAndLinks_data()
    {
        QTest::addColumn<QString>("item"); // its name in the Trash
        QTest::addColumn<QString>("record"); // the name its record holds
        QTest::addColumn<QString>("folder"); // the folder its record holds
        QTest::addColumn<QString>("entry"); // the protected folder, in Users/someone
        const QString nfc = QStringLiteral("r\u00e9sum\u00e9.txt");
        const QString nfd = QStringLiteral("re\u0301sume\u0301.txt");
        const QString work = QStringLiteral("Users/someone/Work/");
        QTest::newRow("item decomposed, record composed") << nfd << nfc << work << "Work";
        QTest::newRow("item composed, record decomposed") << nfc << nfd << work << "Work";
        QTest::newRow("record's folder decomposed, entry composed")
            << "cv.txt"
            << "cv.txt"
            << "Users/someone/Bewerbung Re\u0301sume\u0301/"
            << "Bewerbung R\u00e9sum\u00e9";
        QTest::newRow("entry chosen through a link") << "report.txt"
                                                     << "report.txt" << work << "WorkLink";
    }
    void protectionHoldsAcrossNormalisationAndLinks()
    {
        QFETCH(QString, item);
        QFETCH(QString, record);
        QFETCH(QString, folder);
        QFETCH(QString, entry);
        const QString home = m_f->root.path() + QStringLiteral("/Users/someone/");
        m_f->root.makeFolder("Users/someone/Work");
        m_f->root.makeFolder(QStringLiteral("Users/someone/Bewerbung R\u00e9sum\u00e9"));
        QVERIFY(QFile::link(home + "Work", home + "WorkLink"));
        testsupport::DsStoreWriter records;
        records.addPutBack(record, folder);
        records.addPutBack("other.txt", "Users/someone/Documents/");
        records.writeFile(trashItem(".DS_Store"));
        const QString kept = trashItem(item);
        const QString other = trashItem("other.txt");
        protectFolder(home + entry);
        emptyTrash();
        QVERIFY(exists(kept));
        QVERIFY(!exists(other));
        QCOMPARE(confirmRows(), QStringList { item });
        // The folder entry stays as it was chosen.
        QCOMPARE(platform::Defaults::standard().stringArrayForKey("FileLocationData"),
            QStringList { home + entry });
    }

    void protectedItemThatResistsRaisesNoAlert()
    {
        // The stub rm would leave it; it is never handed to rm, so nothing asks for rights.
        const QString item = trashItem("resists.jpg");
        protectExtension("jpg");
        platform::LogCapture log;
        emptyTrash();
        QVERIFY(exists(item));
        QVERIFY(removedPaths().isEmpty());
        QVERIFY(!platform::AlertResponder::shownMessages().contains(administratorMessage));
        QCOMPARE(confirmRows(), QStringList { "resists.jpg" });
    }

    void volumePassFollowsItsRules()
    {
        const QString data = m_f->root.addVolume("Data");
        const QString locked = makeFolderWithMode(data + "/.Trashes/501/Locked", 0755);
        const QString open = makeFolderWithMode(data + "/.Trashes/501/Open", 0777);
        m_f->root.writeFile("Volumes/Data/.Trashes/501/Open/inside.txt");
        const QString dataRecord = m_f->root.writeFile("Volumes/Data/.Trashes/501/.DS_Store");
        const QString dataFile = m_f->root.writeFile("Volumes/Data/.Trashes/501/file.txt");
        const QString only502 = m_f->root.writeFile("Volumes/Other/.Trashes/502/x.txt");
        const QString mixedCase = m_f->root.writeFile("VOLUMES/Ext/.Trashes/501/y.txt");
        const QString startUp = m_f->root.writeFile(".Trashes/501/keep.txt");
        platform::Workspace::shared().setMountedVolumesForTesting(QStringList { m_f->root.path(),
            data, m_f->root.path() + "/Volumes/Other", m_f->root.path() + "/VOLUMES/Ext" });

        platform::LogCapture log;
        emptyTrash({ EmptyTrashButton });
        QCOMPARE(platform::AlertResponder::shownMessages().count(administratorMessage), 1);
        QVERIFY(log.lines().contains("34534"));

        QVERIFY(exists(locked));
        QVERIFY(exists(dataRecord));
        QVERIFY(exists(startUp));
        for (const QString &gone : { open, dataFile, only502, mixedCase })
            QVERIFY2(!exists(gone), qPrintable(gone));
        QStringList expected { open, dataFile, only502, mixedCase };
        expected.sort();
        QCOMPARE(removedPaths(), expected);
        QCOMPARE(removerStarts(), QList<QStringList> { { locked } });
    }

    void survivorsOfBothPassesGiveTwoAlertsAndTwoConfinedStarts()
    {
        const QString home = trashItem("resists.txt");
        const QString gone = trashItem("b.txt");
        const QString data = m_f->root.addVolume("Data");
        const QString locked = makeFolderWithMode(data + "/.Trashes/501/Locked", 0755);
        const QString protectedItem = trashItem("keep.pdf");
        protectExtension("pdf");

        // The confirm window comes after both alerts.
        int alertsBeforeConfirm = -1;
        class ShowWatch : public QObject
        {
        public:
            int *seen;
            explicit ShowWatch(int *s)
                : seen(s)
            { }
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Show && *seen < 0)
                    *seen = int(platform::AlertResponder::shownMessages().size());
                return false;
            }
        } showWatch(&alertsBeforeConfirm);
        m_app->theConfirmWindow->installEventFilter(&showWatch);

        platform::LogCapture log;
        emptyTrash({ EmptyTrashButton, EmptyTrashButton });
        m_app->theConfirmWindow->removeEventFilter(&showWatch);

        QCOMPARE(platform::AlertResponder::shownMessages().count(administratorMessage), 2);
        // Each names what resisted in its pass.
        QCOMPARE(platform::AlertResponder::shownInformativeTexts().mid(1),
            QStringList({ "resists.txt", "Locked" }));
        QCOMPARE(log.lines().count("34534"), 2);
        QCOMPARE(removerStarts(), QList<QStringList>({ { home }, { locked } }));
        QVERIFY(!exists(gone));
        QVERIFY(exists(protectedItem));
        QCOMPARE(alertsBeforeConfirm, 3); // the confirmation and the two administrator alerts
        QCOMPARE(confirmRows(), QStringList { "keep.pdf" });
    }

    void cancelledAdministratorAlertStartsNothingAndTheRunGoesOn()
    {
        trashItem("resists.txt");
        const QString protectedItem = trashItem("keep.pdf");
        protectExtension("pdf");
        platform::LogCapture log;
        emptyTrash({ CancelButton });
        QVERIFY(log.lines().contains("123"));
        QVERIFY(removerStarts().isEmpty());
        QCOMPARE(confirmRows(), QStringList { "keep.pdf" });
    }

    void trashFoldersThatAreLinksAreNotEmptied()
    {
        // A volume's trash folder planted as a link to the user's files must not empty them.
        const QString documents = m_f->root.writeFile("Users/someone/Documents/precious.txt");
        const QString elsewhere = m_f->root.writeFile("Elsewhere/also.txt");
        const QString data = m_f->root.addVolume("Data");
        QDir().mkpath(data + "/.Trashes");
        QVERIFY(QFile::link(m_f->root.path() + "/Users/someone/Documents", data + "/.Trashes/501"));
        const QString other = m_f->root.addVolume("Other");
        QVERIFY(QFile::link(m_f->root.path() + "/Elsewhere", other + "/.Trashes"));
        const QString realEntry = m_f->root.writeFile("Volumes/Data/.Trashes/502/x.txt");
        platform::LogCapture log;
        emptyTrash();
        QVERIFY(exists(documents));
        QVERIFY(exists(elsewhere));
        QVERIFY(!exists(realEntry));
        QVERIFY(log.lines().contains(
            "Skipped the trash folder " + data + "/.Trashes/501: a symbolic link on the way"));
        QVERIFY(log.lines().contains(
            "Skipped the trash folder " + other + "/.Trashes: a symbolic link on the way"));

        // The home Trash itself replaced by a link: the user is told it was not emptied.
        QVERIFY(QDir(m_f->root.trashPath()).removeRecursively());
        QVERIFY(QFile::link(m_f->root.path() + "/Users/someone/Documents", m_f->root.trashPath()));
        emptyTrash({ platform::Alert::FirstButtonReturn });
        QVERIFY(exists(documents));
        QVERIFY(m_f->flagClearings().size() == 1);
        QCOMPARE(platform::AlertResponder::shownMessages().last(),
            QString("The Trash was not emptied."));
        QCOMPARE(platform::AlertResponder::shownInformativeTexts().last(),
            m_f->root.trashPath() + ": a symbolic link on the way");
    }

    void volumeTrashOfAnotherUserIsSkippedAndKeepsItsItems()
    {
        if (::geteuid() != 0)
            QSKIP("handing a trash folder to another user needs root");
        const QString data = m_f->root.addVolume("Data");
        const QString foreign = m_f->root.writeFile("Volumes/Data/.Trashes/501/theirs.txt");
        const QString mine = m_f->root.writeFile("Volumes/Data/.Trashes/502/mine.txt");
        const QByteArray folder = platform::encodePath(data + "/.Trashes/501");
        QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
        platform::LogCapture log;
        emptyTrash();
        QVERIFY(exists(foreign));
        QVERIFY(!exists(mine));
        QVERIFY(log.lines().contains(
            "Skipped the trash folder " + data + "/.Trashes/501: owned by another user"));
        QVERIFY(!platform::AlertResponder::shownMessages().contains(administratorMessage));
    }

    void whatLiesOnAMountPointInsideAnEntryStaysAndIsASurvivor_data()
    {
        QTest::addColumn<bool>("sameDevice");
        QTest::newRow("another file system") << false;
        QTest::newRow("a bind mount of the same file system, deep inside") << true;
    }
    void whatLiesOnAMountPointInsideAnEntryStaysAndIsASurvivor()
    {
        QFETCH(bool, sameDevice);
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        const QString entry = trashItem("entry/plain.txt").section('/', 0, -2);
        const QString mountPoint = entry + (sameDevice ? "/a/b/c/mnt" : "/mnt");
        std::unique_ptr<testsupport::TmpfsMount> tmpfs;
        std::unique_ptr<testsupport::BindMount> bind;
        if (sameDevice) {
            m_f->root.writeFile("Outside/one.txt", "kept");
            m_f->root.writeFile("Outside/held.txt", "held");
            bind = std::make_unique<testsupport::BindMount>(
                m_f->root.path() + "/Outside", mountPoint);
            QVERIFY2(bind->mounted(), qPrintable(bind->error()));
        } else {
            tmpfs = std::make_unique<testsupport::TmpfsMount>(mountPoint);
            if (!tmpfs->mounted())
                QSKIP(qPrintable(tmpfs->error()));
            QFile held(mountPoint + "/held.txt");
            QVERIFY(held.open(QIODevice::WriteOnly));
            held.write("held");
        }
        emptyTrash({ CancelButton });
        QVERIFY(exists(mountPoint + "/held.txt"));
        if (sameDevice)
            QVERIFY(exists(m_f->root.path() + "/Outside/one.txt"));
        QVERIFY(!exists(entry + "/plain.txt"));
        QCOMPARE(platform::AlertResponder::shownMessages().count(administratorMessage), 1);
    }

    void swapLoopsLeadNeitherPassOutsideTheTrash_data()
    {
        QTest::addColumn<bool>("homePass");
        QTest::newRow("home pass") << true;
        QTest::newRow("volume pass") << false;
    }
    void swapLoopsLeadNeitherPassOutsideTheTrash()
    {
        // A root Dovrel empties trash folders whose folders above belong to an unprivileged user,
        // who swaps the trash folder itself and a folder inside it for links to a victim tree,
        // again and again, while the pass runs again and again.
        QFETCH(bool, homePass);
        uid_t uid = 0;
        gid_t gid = 0;
        if (::geteuid() != 0 || !testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("the attacker drops from root to an unprivileged user");
        const QString root = m_f->root.path();
        QCOMPARE(::chmod(platform::encodePath(root).constData(), 0755), 0);
        testsupport::VictimTree victim(root);

        const QString trash
            = homePass ? m_f->root.trashPath() : m_f->root.addVolume("Shared") + "/.Trashes/501";
        QDir().mkpath(trash);
        // The user's home folder is theirs; a volume's ".Trashes" is root's, open to everyone.
        const QByteArray above = platform::encodePath(trash.section('/', 0, -2));
        if (homePass)
            QCOMPARE(::chown(above.constData(), uid, gid), 0);
        else
            QCOMPARE(::chmod(above.constData(), 0777), 0);
        QCOMPARE(::chmod(platform::encodePath(trash).constData(), 0777), 0);
        testsupport::SwapAttack attack(
            { { trash + "/sub", trash + "/sub link" }, { trash, trash + " link" } }, victim.path(),
            uid, gid);
        QVERIFY(attack.started());
        const int passes = attack.repeatWhileSwapping([&] {
            if (homePass)
                emptyHomeTrash(trash, false, {});
            else
                emptyVolumeTrashes(platform::Workspace::shared().mountedLocalVolumePaths());
            return true;
        });
        QVERIFY(passes > 0);
        QVERIFY(!removedPaths().isEmpty()); // the passes did remove what the attacker put there
        QVERIFY(victim.untouched());
    }

    void danglingLinkLeftBehindIsNoSurvivor()
    {
        const QString link = m_f->root.trashPath() + "/link-resists";
        QVERIFY(QFile::link(m_f->root.path() + "/nowhere", link));
        emptyTrash();
        QVERIFY(exists(link)); // the stub left it, and a dangling link is nothing
        QVERIFY(!platform::AlertResponder::shownMessages().contains(administratorMessage));
    }

    void hostileEntriesAreEmptiedOrListedWithoutBlocking()
    {
        // Pipes and a socket, a link loop, links to folders inside and outside the Trash, an
        // unreadable folder: removed as themselves, or held back and listed, and nothing blocks.
        const QByteArray trash = platform::encodePath(m_f->root.trashPath());
        QVERIFY(::mkfifo(trash + "/pipe", 0644) == 0);
        QVERIFY(::mkfifo(trash + "/held pipe.jpg", 0644) == 0);
        QVERIFY(::symlink("loop b", trash + "/loop a") == 0);
        QVERIFY(::symlink("loop a", trash + "/loop b") == 0);
        const QString outside = m_f->root.writeFile("Users/someone/Documents/precious.txt");
        QVERIFY(::symlink(platform::encodePath(m_f->root.path() + "/Users/someone/Documents"),
                    trash + "/documents link")
            == 0);
        const QString locked = makeFolderWithMode(m_f->root.trashPath() + "/locked", 0755);
        m_f->root.writeFile(
            QStringLiteral("Users/%1/.Trash/locked/inside.txt").arg(platform::loginName()));
        ::chmod(platform::encodePath(locked).constData(), 0);
        const QString socketPath = m_f->root.trashPath() + "/socket";
        QProcess socketMaker;
        socketMaker.start("/usr/bin/python3",
            { "-c", "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])",
                socketPath });
        QVERIFY(socketMaker.waitForFinished(30000));
        QVERIFY(exists(socketPath));
        protectExtension("jpg");

        // Only root removes the unreadable folder's contents; anyone else is asked for rights.
        const bool asRoot = ::geteuid() == 0;
        emptyTrash(asRoot ? QList<int>() : QList<int> { CancelButton });
        QStringList left = platform::FileManager::defaultManager().contentsOfDirectoryAtPath(
            m_f->root.trashPath());
        left.sort();
        const QStringList expected
            = asRoot ? QStringList { "held pipe.jpg" } : QStringList { "held pipe.jpg", "locked" };
        QCOMPARE(left, expected);
        ::chmod(platform::encodePath(locked).constData(), 0755);
        QVERIFY(exists(outside));
        QCOMPARE(confirmRows(), QStringList { "held pipe.jpg" });
        // Its row is drawn (the icon never opens the pipe) and Delete removes it.
        QVERIFY(m_app->tableView_viewForTableColumn_row(m_app->protectTableView, "Name", 0));
        m_app->protectTableView->simulateCheckBoxClick(0);
        deleteProtectedRows();
        QVERIFY(confirmRows().isEmpty());
        QVERIFY(!exists(m_f->root.trashPath() + "/held pipe.jpg"));
    }

    void itemsGoneByTheConfirmStepGetNoRowAndNoWindow()
    {
        const QString keep = trashItem("keep.pdf");
        const QString gone = trashItem("gone.pdf");
        protectExtension("pdf");
        // Each run holds both back; one item, then the other, is gone after the home pass.
        auto emptyTrashRemovingAfterTheHomePass = [&](const QString &path) {
            WorkerHold hold("homePassDone");
            platform::AlertResponder::queueAnswer(EmptyTrashButton);
            m_app->StrongEmptyTrash(nullptr);
            QVERIFY(hold.waitUntilReached());
            QVERIFY(QFile::remove(path));
            hold.release();
            QVERIFY(m_f->harness.waitForEmptying());
        };
        emptyTrashRemovingAfterTheHomePass(gone);
        QCOMPARE(confirmRows(), QStringList { "keep.pdf" });

        // Every held-back item gone: nothing is left to decide on, and no window opens.
        platform::orderOut(m_app->theConfirmWindow);
        emptyTrashRemovingAfterTheHomePass(keep);
        QVERIFY(!platform::isVisible(m_app->theConfirmWindow));
        QVERIFY(m_app->protectItemArray.isEmpty());
    }

    void itemThatTakesAListedNameDuringTheRunIsLeftAlone_data()
    {
        QTest::addColumn<testsupport::Replacement>("how");
        QTest::newRow("renamed over") << testsupport::Replacement::RenamedOver;
        // The new item most often gets the inode of the one listed.
        QTest::newRow("inode used again") << testsupport::Replacement::MadeAgain;
    }
    void itemThatTakesAListedNameDuringTheRunIsLeftAlone()
    {
        QFETCH(testsupport::Replacement, how);
        const QString report = trashItem("report.txt", "listed");
        const QString other = trashItem("other.txt");
        platform::LogCapture log;
        {
            WorkerHold hold("homeTrashListed");
            platform::AlertResponder::queueAnswer(EmptyTrashButton);
            m_app->StrongEmptyTrash(nullptr);
            QVERIFY(hold.waitUntilReached());
            // The listed report.txt is put back, and another one trashed under its name.
            bool sameInode = false;
            QVERIFY(testsupport::replaceFile(report, "the new one", how, &sameInode));
            if (how == testsupport::Replacement::MadeAgain && !sameInode)
                qInfo("this file system gave the new item an inode of its own");
            hold.release();
            QVERIFY(m_f->harness.waitForEmptying());
        }
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the new one"));
        QVERIFY(log.lines().contains("Left alone, not the item that was listed: " + report));
        QCOMPARE(removedPaths(), QStringList { other });
        QVERIFY(!exists(other));
        // The new item is no survivor: nothing is offered to the remover.
        QCOMPARE(platform::AlertResponder::shownMessages().size(), 1);
        QVERIFY(removerStarts().isEmpty());
    }

    void secondRequestWhileOneRunsIsLoggedAndStartsNothing()
    {
        trashItem("a.txt");
        WorkerHold hold("listsTaken");
        platform::LogCapture log;
        platform::AlertResponder::queueAnswer(EmptyTrashButton);
        m_app->StrongEmptyTrash(nullptr);
        QVERIFY(hold.waitUntilReached());

        // The user who asks again is told; the automatic emptying asks nobody and is not.
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        m_app->StrongEmptyTrash(nullptr);
        QCOMPARE(platform::AlertResponder::shownMessages().last(), alreadyBeingEmptied);
        QCOMPARE(platform::AlertResponder::pendingAnswers(), 0);
        QVERIFY(!m_app->startForcedEmptying(ProtectionLists()));
        const QDateTime lastClean = platform::Defaults::standard().dateForKey("LastCleanDate");
        m_app->removeAllTrashFile();
        QCOMPARE(platform::Defaults::standard().dateForKey("LastCleanDate"), lastClean);
        QCOMPARE(log.lines().count(alreadyRunning), 3);

        hold.release();
        QVERIFY(m_f->harness.waitForEmptying());
        QCOMPARE(platform::AlertResponder::shownMessages().size(), 2);
        QCOMPARE(m_f->flagClearings().size(), 1);
    }

    void runThatGetsNoThreadGivesItsClaimBack()
    {
        const QString item = trashItem("a.txt");
        platform::LogCapture log;
        platform::limitThreadStartsForTesting(0);
        platform::AlertResponder::queueAnswer(EmptyTrashButton);
        m_app->StrongEmptyTrash(nullptr);
        QVERIFY(!m_app->isForcedEmptyingRunning());
        QVERIFY(!m_app->startForcedEmptying(ProtectionLists())); // the automatic emptying's start
        QVERIFY(!m_app->isForcedEmptyingRunning());
        platform::limitThreadStartsForTesting(std::nullopt);
        QVERIFY(exists(item));
        QVERIFY(m_f->flagClearings().isEmpty());
        // Nobody is told that a run is under way, as none is.
        QVERIFY(!platform::AlertResponder::shownMessages().contains(alreadyBeingEmptied));
        QVERIFY(!log.lines().contains(alreadyRunning));
        QCOMPARE(log.lines().filter("Could not start a worker thread: ").size(), 2);

        // The next request runs.
        emptyTrash();
        QVERIFY(!exists(item));
    }

    void listChangedWhileARunWalksItCountsFromTheNextRun()
    {
        protectExtension("jpg");
        const QString first = trashItem("a.txt");
        {
            WorkerHold hold("listsTaken");
            platform::AlertResponder::queueAnswer(EmptyTrashButton);
            m_app->StrongEmptyTrash(nullptr);
            QVERIFY(hold.waitUntilReached());
            protectExtension("txt");
            protectFolder("/Users/me");
            hold.release();
            QVERIFY(m_f->harness.waitForEmptying());
        }
        QVERIFY(!exists(first)); // the run walked the lists as they were when it began
        QCOMPARE(platform::Defaults::standard().stringArrayForKey("FileFormatData"),
            QStringList({ "jpg", "txt" }));
        QCOMPARE(platform::Defaults::standard().stringArrayForKey("FileLocationData"),
            QStringList({ "/Users/me" }));

        const QString second = trashItem("b.txt");
        emptyTrash();
        QVERIFY(exists(second));
        QCOMPARE(confirmRows(), QStringList { "b.txt" });
    }

    void itemHeldBackTwiceIsListedOnceAndAnEmptyRecordOpensNoWindow()
    {
        trashItem("keep.pdf");
        protectExtension("pdf");
        emptyTrash();
        platform::orderOut(m_app->theConfirmWindow);
        emptyTrash();
        QVERIFY(platform::isVisible(m_app->theConfirmWindow));
        QCOMPARE(confirmRows(), QStringList { "keep.pdf" });

        platform::orderOut(m_app->theConfirmWindow);
        m_app->protectViewController->theFileFormatTableView->selectRow(0);
        m_app->protectViewController->SubFileFormatAction(nullptr);
        emptyTrash();
        QVERIFY(!platform::isVisible(m_app->theConfirmWindow));
        QVERIFY(!exists(m_f->root.trashPath() + "/keep.pdf"));
    }
};

DOVREL_TEST_MAIN(TestForcedEmptying)
#include "TestForcedEmptying.moc"
