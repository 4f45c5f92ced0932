#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sys/stat.h>

#include "platform/Bookmarks.h"
#include "platform/PathCodec.h"
#include "platform/PropertyList.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;

class TestBookmarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderResolvesUntilItIsReplacedOrGone()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Chosen");
        QVERIFY(QDir().mkdir(folder));
        const QByteArray data = bookmarkDataForPath(folder, BookmarkCreationWithSecurityScope);
        QVERIFY(!data.isEmpty());
        bool stale = true;
        QString error;
        QCOMPARE(
            resolveBookmarkData(data, BookmarkResolutionWithSecurityScope, &stale, &error), folder);
        QVERIFY(!stale);
        QVERIFY(startAccessingSecurityScopedResource(folder));

        // Another folder put in its place (it existed alongside, so its inode differs).
        const QString other = dir.path() + QStringLiteral("/Other");
        QVERIFY(QDir().mkdir(other));
        QVERIFY(QDir().rmdir(folder));
        QVERIFY(
            std::rename(QFile::encodeName(other).constData(), QFile::encodeName(folder).constData())
            == 0);
        QVERIFY(resolveBookmarkData(data, 0, nullptr, &error).isEmpty());
        QVERIFY(!error.isEmpty());

        QVERIFY(QDir().rmdir(folder));
        error.clear();
        QVERIFY(resolveBookmarkData(data, 0, nullptr, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void nameBytesThatAreNotUtf8SurviveTheBookmark()
    {
        QTemporaryDir dir;
        const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9-\xff";
        QVERIFY(::mkdir(raw.constData(), 0700) == 0);
        const QByteArray data = bookmarkDataForPath(decodePath(raw), 0);
        QVERIFY(!data.isEmpty());
        QCOMPARE(encodePath(resolveBookmarkData(data, 0)), raw);
    }

    void badDataAndMissingItemsGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a property list") << QByteArray("garbage\x00\x01", 9);
        QTest::newRow("another dictionary")
            << serializePropertyList(QVariantMap { { "Path", QByteArray("/") } });
        QTest::newRow("path as text")
            << serializePropertyList(QVariantMap { { "Kind", "DovrelBookmark" }, { "Path", "/" },
                   { "Device", quint64(1) }, { "Inode", quint64(2) } });
    }

    void badDataAndMissingItemsGiveNothing()
    {
        QFETCH(QByteArray, data);
        QString error;
        QVERIFY(resolveBookmarkData(data, 0, nullptr, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(bookmarkDataForPath(QStringLiteral("/no/such/folder/here"), 0).isEmpty());
    }
};

DOVREL_TEST_MAIN(TestBookmarks)
#include "TestBookmarks.moc"
