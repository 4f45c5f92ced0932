#include <QApplication>
#include <QFile>
#include <QTest>

#include "platform/FileManager.h"
#include "tests/support/TestEnvironment.h"
#include "trash/QDTrashController.h"

using testsupport::TempMacRoot;

namespace {

QVariantMap entry(const QString &name, const QString &size)
{
    return { { QStringLiteral("Name"), name }, { QStringLiteral("FileSize"), size },
        { QStringLiteral("FileSizeNum"), QVariant::fromValue<quint64>(1) },
        { QStringLiteral("Permission"), QStringLiteral("-rw-r--r--") },
        { QStringLiteral("OrigFilePath"), QStringLiteral("/Users/u/") + name } };
}

QStringList names(const QDTrashFileNodeList &level)
{
    QStringList found;
    for (const auto &node : level)
        found.append(node->theFileName());
    return found;
}

} // namespace

class TestQDTrashController : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempMacRoot> m_root;

    QString inTrash(const QString &relative) const
    {
        return m_root->trashPath() + QLatin1Char('/') + relative;
    }

private Q_SLOTS:
    void init() { m_root = std::make_unique<TempMacRoot>(); }
    void cleanup() { m_root.reset(); }

    void topLevelFileGoesFirstWhateverItsName()
    {
        QDTrashController controller;
        controller.addFolder_withFolder_withDict(inTrash("a.txt"), false, entry("a.txt", "1"));
        controller.addFolder_withFolder_withDict(inTrash("m/x.txt"), false, entry("x.txt", "2"));
        controller.addFolder_withFolder_withDict(inTrash("z.txt"), false, entry("z.txt", "3"));
        QCOMPARE(names(controller.content()), (QStringList { "z.txt", "a.txt", "m" }));
        // A top-level folder entry makes no node of its own.
        controller.addFolder_withFolder_withDict(inTrash("Folder"), true, entry("Folder", "4"));
        QCOMPARE(controller.content().size(), size_t(3));
        const auto leaf = controller.content().front();
        QVERIFY(leaf->isLeaf());
        QCOMPARE(names(leaf->children()), QStringList { "z.txt" }); // its copy child
        QCOMPARE(controller.fileDic().value("z.txt"), leaf);
    }

    void pathsBuildTheLevelsOnceAndAppendLeaves()
    {
        QDTrashController controller;
        controller.addFolder_withFolder_withDict(
            inTrash("A/B/c.txt"), false, entry("c.txt", "9KB"));
        QCOMPARE(names(controller.content()), QStringList { "A" });
        const auto a = controller.content().front();
        QCOMPARE(names(a->children()), QStringList { "B" });
        const auto b = a->children().front();
        QCOMPARE(b->parent(), a);
        QCOMPARE(names(b->children()), QStringList { "c.txt" });
        const auto c = b->children().front();
        QCOMPARE(c->parent(), b);
        QVERIFY(c->isLeaf());
        for (const auto &node : { a, b, c }) {
            QCOMPARE(node->theFileSize(), QStringLiteral("9KB"));
            QCOMPARE(node->theOrignalpath(), QStringLiteral("/Users/u/c.txt"));
        }

        controller.addFolder_withFolder_withDict(
            inTrash("A/B/d.txt"), false, entry("d.txt", "1KB"));
        QCOMPARE(controller.content().size(), size_t(1));
        QCOMPARE(a->children().size(), size_t(1));
        QCOMPARE(names(b->children()), (QStringList { "c.txt", "d.txt" }));
        QCOMPARE(b->children().back()->parent(), b);

        // A new folder level takes its place in name order.
        controller.addFolder_withFolder_withDict(inTrash("A/Aa/e.txt"), false, entry("e.txt", "1"));
        controller.addFolder_withFolder_withDict(inTrash("A/C/f.txt"), false, entry("f.txt", "1"));
        QCOMPARE(names(a->children()), (QStringList { "Aa", "B", "C" }));
    }

    void compareByListPosition_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("result");
        QTest::newRow("a before c") << "a"
                                    << "c" << -1;
        QTest::newRow("c after a") << "c"
                                   << "a" << 1;
        QTest::newRow("same") << "b"
                              << "b" << 0;
        QTest::newRow("absent counts as 0") << "x"
                                            << "a" << 0;
    }
    void compareByListPosition()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, result);
        QCOMPARE(::compareByListPosition(first, second, QStringLiteral("a|b|c")), result);
    }

    void substringsAroundACharacter()
    {
        QDTrashController controller;
        const QString slash = QStringLiteral("/");
        QCOMPARE(controller.SubstringToCh_TheChar("/a/b", slash), QStringLiteral("a"));
        QCOMPARE(controller.SubstringFromCh_TheChar("/a/b", slash), QStringLiteral("/b"));
        QVERIFY(controller.SubstringToCh_TheChar("c", slash).isNull());
        QVERIFY(controller.SubstringFromCh_TheChar("c", slash).isNull());
    }

    void permissionTextHasDashesAndNoNumber()
    {
        QCOMPARE(treePermissionText(0755, true), QStringLiteral("drwxr-xr-x"));
        QCOMPARE(treePermissionText(0640, false), QStringLiteral("-rw-r-----"));
        QDTrashController controller;
        QVERIFY(controller.getFilePermissionwithPath(inTrash("missing")).isNull());
    }

    void treeOfTheHomeTrashNeverGoesThroughALink()
    {
        m_root->writeFile(
            QStringLiteral("Users/%1/.Trash/Docs/Sub/x.txt").arg(platform::loginName()));
        m_root->writeFile(QStringLiteral("Users/%1/.Trash/top.txt").arg(platform::loginName()));
        const QString outside = m_root->makeFolder(QStringLiteral("outside"));
        m_root->writeFile(QStringLiteral("outside/secret.txt"));
        QVERIFY(QFile::link(outside, inTrash("linked")));
        QVERIFY(QFile::link(m_root->trashPath(), inTrash("Docs/loop")));

        QDTrashController controller;
        controller.addTrashTreeList();
        QVERIFY(!controller.fileDic().contains(QStringLiteral("secret.txt")));
        QVERIFY(controller.fileDic().contains(QStringLiteral("linked")));
        QVERIFY(controller.fileDic().contains(QStringLiteral("loop")));
        QVERIFY(controller.fileDic().contains(QStringLiteral("x.txt")));
        QVERIFY(names(controller.content()).contains(QStringLiteral("Docs")));
    }
};

DOVREL_TEST_MAIN(TestQDTrashController)
#include "TestQDTrashController.moc"
