#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "app/AppDelegate.h"
#include "autoempty/PPopoverWindowConterller.h"
#include "autoempty/YFTableCellView.h"
#include "platform/Alert.h"
#include "platform/Authorization.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PathCodec.h"
#include "platform/NotificationCenter.h"
#include "platform/TableView.h"
#include "platform/Window.h"
#include "tests/support/AppHarness.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/EmptyingFixture.h"
#include "tests/support/TestEnvironment.h"
#include "trash/QDViewController.h"

namespace {
bool exists(const QString &path)
{
    return platform::FileManager::defaultManager().attributesOfItemAtPath(path).has_value();
}
} // namespace

// The confirm window, filled by a real emptying that holds back every ".pdf" of the home Trash.
class TestConfirmWindow : public QObject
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
    QString trashPath(const QString &name) const { return m_f->root.trashPath() + '/' + name; }
    qsizetype rowOf(const QString &name) const
    {
        const auto &rows = *m_app->protectTabController->content();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->theFileName() == name)
                return qsizetype(i);
        }
        return -1;
    }
    void choose(const QStringList &names)
    {
        for (const QString &name : names) {
            const qsizetype row = rowOf(name);
            QVERIFY2(row >= 0, qPrintable(name));
            m_app->protectTableView->simulateCheckBoxClick(row);
        }
    }
    QStringList rows() const
    {
        QStringList names;
        for (const auto &node : *m_app->protectTabController->content())
            names.append(node->theFileName());
        names.sort();
        return names;
    }

private Q_SLOTS:
    void init()
    {
        m_authorization = {};
        platform::setAuthorizationRecorder(&m_authorization);
        m_f = std::make_unique<testsupport::EmptyingFixture>(QStringList { "mv" });
        QVERIFY(m_f->launched());
        m_app = m_f->app;
        testsupport::DsStoreWriter records;
        records.addPutBack("back.pdf", "Users/someone/Deep/Er/");
        records.addPutBack("taken.pdf", "Users/someone/Documents/");
        records.addPutBack("resists.pdf", "Users/someone/Documents/");
        records.writeFile(trashItem(".DS_Store"));
        for (const char *name :
            { "back.pdf", "taken.pdf", "resists.pdf", "nowhere.pdf", "other.pdf" })
            trashItem(name, name);
        m_f->root.writeFile("Users/someone/Documents/taken.pdf", "already here");

        m_f->protectExtension("pdf");
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        m_app->StrongEmptyTrash(nullptr);
        QVERIFY(m_f->harness.waitForEmptying());
        QVERIFY(platform::isVisible(m_app->theConfirmWindow));
        QCOMPARE(rows(),
            QStringList({ "back.pdf", "nowhere.pdf", "other.pdf", "resists.pdf", "taken.pdf" }));
        m_f->stubs.clearCalls();
        m_f->removals.clear();
        m_f->removals.failWhenNameContains("resists");
    }
    void cleanup()
    {
        m_f.reset();
        platform::setAuthorizationRecorder(nullptr);
    }

    void rowsShowNameLocationDateAndBox()
    {
        const qsizetype row = rowOf("taken.pdf");
        auto cell = std::dynamic_pointer_cast<YFTableCellView>(
            m_app->tableView_viewForTableColumn_row(m_app->protectTableView, "Name", row));
        QVERIFY(cell);
        QCOMPARE(cell->text, QString("taken.pdf"));
        QCOMPARE(cell->origFullPath,
            QString("Source Path: %1/Users/someone/Documents/taken.pdf").arg(m_f->root.path()));
        QVERIFY(cell->mDatelab.has_value());
        QCOMPARE(cell->checkState(), std::optional<bool>(false));
        QCOMPARE(m_app->protectTableView->cellData(row, 0, Qt::CheckStateRole).toInt(),
            int(Qt::Unchecked));
        m_app->theConfirmWindow->resize(640, 420);
        QVERIFY(m_app->theConfirmWindow->grab().save(testsupport::screensDir() + "/confirm.png"));

        m_f->harness.recorder().revealed.clear();
        cell->FindFileAction(nullptr);
        QCOMPARE(m_f->harness.recorder().revealed,
            (QList<QPair<QString, QString>> { { trashPath("taken.pdf"), QString() } }));
    }

    void selectAllTurnsEveryRowOnAndOff()
    {
        auto *box = qobject_cast<QCheckBox *>(m_app->selectAllProtectBtn);
        QVERIFY(box);
        choose({ "other.pdf" });
        box->setChecked(true);
        m_app->SelectProtectItems(box);
        for (const auto &node : *m_app->protectTabController->content())
            QVERIFY(node->bSelected());
        QCOMPARE(
            m_app->protectTableView->cellData(rowOf("back.pdf"), 0, Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        box->setChecked(false);
        m_app->SelectProtectItems(box);
        for (const auto &node : *m_app->protectTabController->content())
            QVERIFY(!node->bSelected());
    }

    void tickingARowChangesOnlyItsRecordAndPostsIt()
    {
        int posts = 0;
        QString postedPath;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "RightFileCheckActNotification", [&](const platform::Notification &n) {
                ++posts;
                postedPath = n.userInfo.value("fileNode")
                                 .value<std::shared_ptr<QDTrashFileNode>>()
                                 ->theTrashPath();
            });
        choose({ "other.pdf" });
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        QCOMPARE(posts, 1);
        QCOMPARE(postedPath, trashPath("other.pdf"));
        for (const auto &node : *m_app->protectTabController->content())
            QCOMPARE(node->bSelected(), node->theFileName() == "other.pdf");
        QCOMPARE(
            m_app->protectTableView->cellData(rowOf("other.pdf"), 0, Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
    }

    void deleteRemovesChosenItemsAndKeepsTheRowOfOneThatResists()
    {
        deleteProtectedRows();
        QVERIFY(m_f->removedPaths().isEmpty());
        QCOMPARE(rows().size(), 5);

        choose({ "other.pdf", "resists.pdf" });
        // What resisted is offered to the remover, as a trash row's Delete does.
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        deleteProtectedRows();
        QVERIFY(!exists(trashPath("other.pdf")));
        QVERIFY(exists(trashPath("resists.pdf")));
        QCOMPARE(rows(), QStringList({ "back.pdf", "nowhere.pdf", "resists.pdf", "taken.pdf" }));
        QCOMPARE(
            m_f->removedPaths(), QStringList({ trashPath("other.pdf"), trashPath("resists.pdf") }));
        QCOMPARE(m_app->numberOfRowsInTableView(m_app->protectTableView), 4);
        QVERIFY(platform::isVisible(m_app->theConfirmWindow));
        QCOMPARE(platform::AlertResponder::shownMessages().last(),
            QString("The current user does not have permission to delete some items. Dovrel need "
                    "to change the permissions to remove them."));
        QCOMPARE(m_authorization.executions.size(), 1);
        QCOMPARE(testsupport::argumentTexts(m_authorization.executions.first().arguments),
            QStringList { trashPath("resists.pdf") });
    }

    void rowWhoseItemWasReplacedLeavesTheNewItemAlone_data()
    {
        QTest::addColumn<bool>("putBack");
        QTest::addColumn<testsupport::Replacement>("how");
        for (const bool putBack : { false, true }) {
            const char *action = putBack ? "Put Back" : "Delete";
            QTest::addRow("%s, renamed over", action)
                << putBack << testsupport::Replacement::RenamedOver;
            // The new item most often gets the inode of the one listed.
            QTest::addRow("%s, inode used again", action)
                << putBack << testsupport::Replacement::MadeAgain;
        }
    }
    void rowWhoseItemWasReplacedLeavesTheNewItemAlone()
    {
        QFETCH(bool, putBack);
        QFETCH(testsupport::Replacement, how);
        // Another back.pdf trashed under the same name, after the row was listed.
        const QString path = trashPath("back.pdf");
        bool sameInode = false;
        QVERIFY(testsupport::replaceFile(path, "the new one", how, &sameInode));
        if (how == testsupport::Replacement::MadeAgain && !sameInode)
            qInfo("this file system gave the new item an inode of its own");
        choose({ "back.pdf" });
        platform::LogCapture log;
        putBack ? m_app->PutBackProtectItem(nullptr) : deleteProtectedRows();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the new one"));
        QVERIFY(!exists(m_f->root.path() + "/Users/someone/Deep/Er/back.pdf"));
        QVERIFY(log.lines().contains("Left alone, not the item that was listed: " + path));
        QCOMPARE(rows(), QStringList({ "nowhere.pdf", "other.pdf", "resists.pdf", "taken.pdf" }));
        QVERIFY(m_f->removedPaths().isEmpty() && calls("mv").isEmpty());
        QVERIFY(platform::AlertResponder::shownMessages().size() == 1); // the confirmation only
    }

    void putBackMovesChosenItemsHomeAndNeverReplaces()
    {
        m_app->PutBackProtectItem(nullptr);
        QVERIFY(calls("mv").isEmpty());

        choose({ "back.pdf", "taken.pdf", "nowhere.pdf" });
        platform::AlertResponder::queueAnswer(platform::Alert::FirstButtonReturn);
        m_app->PutBackProtectItem(nullptr);
        // One alert names what stayed and why.
        QCOMPARE(platform::AlertResponder::shownMessages().last(),
            QString("Some items could not be put back and are still in the Trash."));
        QStringList lines = platform::AlertResponder::shownInformativeTexts().last().split('\n');
        lines.sort();
        QCOMPARE(lines,
            QStringList({ "nowhere.pdf: Where it came from is not known.",
                "taken.pdf: Another item already stands at " + m_f->root.path()
                    + "/Users/someone/Documents/taken.pdf." }));

        // back.pdf's folder chain is made and it moves there; its row goes.
        QFile moved(m_f->root.path() + "/Users/someone/Deep/Er/back.pdf");
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("back.pdf"));
        QVERIFY(!exists(trashPath("back.pdf")));
        // taken.pdf's place is taken: nothing is replaced, the item and its row stay.
        QFile taken(m_f->root.path() + "/Users/someone/Documents/taken.pdf");
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("already here"));
        QVERIFY(exists(trashPath("taken.pdf")));
        // nowhere.pdf has no put-back location: nothing moves and its row stays.
        QVERIFY(exists(trashPath("nowhere.pdf")));
        QCOMPARE(rows(), QStringList({ "nowhere.pdf", "other.pdf", "resists.pdf", "taken.pdf" }));
    }
};

DOVREL_TEST_MAIN(TestConfirmWindow)
#include "TestConfirmWindow.moc"
