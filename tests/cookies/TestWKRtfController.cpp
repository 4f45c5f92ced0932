#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include "cookies/WKCookFileNode.h"
#include "cookies/WKRtfController.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TempMacRoot;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWKRtfController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entriesAreWrittenExactlyWithAbsentFieldsAsNull();
    void emptyListWritesAnEmptyFileThatReplacesTheLast();
    void linkAtTheExportPathIsReplacedNotFollowed_data();
    void linkAtTheExportPathIsReplacedNotFollowed();
};

void TestWKRtfController::entriesAreWrittenExactlyWithAbsentFieldsAsNull()
{
    WKCookFileNode first;
    first.setFileHost(QStringLiteral("h"));
    first.setFileName(QStringLiteral("n"));
    first.setFilePath(QStringLiteral("/"));
    WKCookFileNode second;
    second.setFileHost(QStringLiteral(".example.com"));
    second.setFileName(QStringLiteral("a name"));
    second.setFilePath(QStringLiteral("/x"));
    second.setFilePath(std::nullopt); // absent again
    second.setFileValue(QString()); // empty, not absent
    second.setFileName(QStringLiteral("%1 caf\u00e9")); // replaced
    second.setSecureValue(QStringLiteral("YES"));

    TempMacRoot root;
    WKRtfController rtf;
    rtf.addRtfContent(cookieExportEntry(first));
    rtf.addRtfContent(cookieExportEntry(second));
    QVERIFY(rtf.writeRtfInPath_FileType(root.path(), QStringLiteral("Note")));
    const QString file = root.path() + QStringLiteral("/cookiedata.txt");
    QCOMPARE(fileBytes(file),
        QByteArray("Website:h  Name:n  Secure:NO  Path:/  Value:(null)  \n\n"
                   "Website:.example.com  Name:%1 caf\xC3\xA9  Secure:YES  Path:(null)  Value:  "
                   "\n\n"));
    // The values are the user's secrets: the file is theirs alone.
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
}

void TestWKRtfController::emptyListWritesAnEmptyFileThatReplacesTheLast()
{
    TempMacRoot root;
    const QString file = root.writeFile(QStringLiteral("cookiedata.txt"), "an older export");
    WKRtfController rtf;
    QVERIFY(rtf.writeRtfInPath_FileType(root.path(), QString()));
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(fileBytes(file), QByteArray());
    QVERIFY(!WKRtfController().writeRtfInPath_FileType(
        root.path() + QStringLiteral("/missing"), QString()));
}

void TestWKRtfController::linkAtTheExportPathIsReplacedNotFollowed_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("a link to another file") << false;
    QTest::newRow("a link that leads nowhere") << true;
}

void TestWKRtfController::linkAtTheExportPathIsReplacedNotFollowed()
{
    QFETCH(bool, dangling);
    TempMacRoot root;
    const QString folder = root.makeFolder(QStringLiteral("export"));
    const QString elsewhere = root.writeFile(QStringLiteral("elsewhere/.profile"), "keep me");
    QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0644) == 0);
    const QString target
        = dangling ? root.path() + QStringLiteral("/elsewhere/missing") : elsewhere;
    const QString file = folder + QStringLiteral("/cookiedata.txt");
    QVERIFY(QFile::link(target, file));

    WKCookFileNode record;
    record.setFileHost(QStringLiteral("h"));
    WKRtfController rtf;
    rtf.addRtfContent(cookieExportEntry(record));
    QVERIFY(rtf.writeRtfInPath_FileType(folder, QStringLiteral("Note")));

    QVERIFY(!QFileInfo(file).isSymLink());
    QCOMPARE(fileBytes(file),
        QByteArray("Website:h  Name:(null)  Secure:NO  Path:(null)  Value:(null)  \n\n"));
    struct stat status;
    QCOMPARE(::lstat(QFile::encodeName(file).constData(), &status), 0);
    QVERIFY(S_ISREG(status.st_mode));
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
    QCOMPARE(fileBytes(elsewhere), QByteArray("keep me"));
    QCOMPARE(::stat(QFile::encodeName(elsewhere).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0644));
    QVERIFY(!QFile::exists(root.path() + QStringLiteral("/elsewhere/missing")));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "cookiedata.txt" }); // no temporary file is left beside it
}

DOVREL_TEST_MAIN(TestWKRtfController)

#include "TestWKRtfController.moc"
