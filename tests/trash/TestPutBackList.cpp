#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/AddressSpaceCap.h"
#include "tests/support/DsStoreWriter.h"
#include "tests/support/SwapAttack.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Watchdog.h"
#include "trash/DsStoreReader.h"
#include "trash/PutBackList.h"

using testsupport::DsStoreLayout;
using testsupport::DsStoreValue;
using testsupport::DsStoreWriter;

namespace {

PutBackList listOf(const DsStoreWriter &writer)
{
    return PutBackList::fromRecordFile(writer.toBytes());
}

const QString Desktop = QStringLiteral("Users/someone/Desktop/");
const QString Documents = QStringLiteral("Users/someone/Documents/");

} // namespace

class TestPutBackList : public QObject
{
    Q_OBJECT

private slots:
    void locationIsRootFolderAndName_data();
    void locationIsRootFolderAndName();
    void eachItemGetsItsOwnFolder();
    void namesThatDifferOnlyInNormalisationMatch_data();
    void namesThatDifferOnlyInNormalisationMatch();
    void unnamedItemGetsDashes_data();
    void unnamedItemGetsDashes();
    void entriesFollowFileOrderAndFirstRecordWins();
    void onlyStringPtbLRecordsMakeEntries();
    void foreignOrDamagedFileGivesEmptyList_data();
    void foreignOrDamagedFileGivesEmptyList();
    void readsTheTrashRecordFileFromItsPath();
    void largeRecordFileBelowTheLimitIsRead();
    void recordFileStatesAreTold_data();
    void recordFileStatesAreTold();
    void recordFileOverTheLimitIsNeverRead();
    void everyItemOfALargeTrashIsFound();
    void damagedLeafOfALargeTrashLosesOnlyItsOwnItems();
};

void TestPutBackList::locationIsRootFolderAndName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("location");

    const QString tmp = QStringLiteral("/tmp/r");
    QTest::newRow("ascii") << "a.txt" << Documents << ""
                           << "/Users/someone/Documents/a.txt";
    QTest::newRow("ascii under a root")
        << "a.txt" << Documents << tmp << "/tmp/r/Users/someone/Documents/a.txt";
    QTest::newRow("leading slash") << "a.txt"
                                   << "/Users/x/"
                                   << ""
                                   << "/Users/x/a.txt";
    QTest::newRow("no trailing slash") << "a.txt"
                                       << "Users/x" << tmp << "/tmp/r/Users/x/a.txt";
    QTest::newRow("empty folder") << "a.txt"
                                  << ""
                                  << ""
                                  << "/a.txt";
    QTest::newRow("volume root") << "a.txt"
                                 << "/" << tmp << "/tmp/r/a.txt";
    QTest::newRow("data volume")
        << "report 10.51.04 AM.txt"
        << "System/Volumes/Data/Users/someone/Desktop/"
        << ""
        << "/System/Volumes/Data/Users/someone/Desktop/report 10.51.04 AM.txt";
    QTest::newRow("one character") << "a" << Desktop << ""
                                   << "/Users/someone/Desktop/a";
    QTest::newRow("cyrillic") << "отчёт.txt"
                              << "Users/someone/Документы/" << tmp
                              << "/tmp/r/Users/someone/Документы/отчёт.txt";
    QTest::newRow("chinese") << "文件.txt"
                             << "Users/someone/桌面/"
                             << ""
                             << "/Users/someone/桌面/文件.txt";
    QTest::newRow("emoji") << "🎉"
                           << "Users/someone/🎈 party/"
                           << ""
                           << "/Users/someone/🎈 party/🎉";
    // Units that are no text (lone surrogates, as a name that is not UTF-8 decodes to) are kept
    // as they are.
    const QString lone = QStringLiteral("caf") + QChar(char16_t(0xDCE9)) + QStringLiteral(".txt");
    QTest::newRow("lone surrogates")
        << lone << "Users/someone/" + QString(QChar(char16_t(0xD83D))) + "/"
        << ""
        << "/Users/someone/" + QString(QChar(char16_t(0xD83D))) + "/" + lone;
    const QString longName = QString(250, QChar(0x4E2D)) + QStringLiteral(".txt");
    QTest::newRow("254 units") << longName << Desktop << ""
                               << "/Users/someone/Desktop/" + longName;
}

void TestPutBackList::locationIsRootFolderAndName()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, root);
    QFETCH(QString, location);

    // Neighbours whose names differ from the item's only at the end must not be taken for it.
    DsStoreWriter writer;
    writer.addPutBack(name + QLatin1Char('x'), QStringLiteral("Users/other/"));
    writer.addPutBack(name, folder);
    if (name.size() > 1)
        writer.addPutBack(name.chopped(1), QStringLiteral("Users/other/"));
    const PutBackList list = listOf(writer);

    QCOMPARE(list.locationFor(name, root), location);
}

void TestPutBackList::eachItemGetsItsOwnFolder()
{
    DsStoreWriter writer;
    writer.addPutBack(QStringLiteral("file1"), Desktop);
    writer.addPutBack(QStringLiteral("file2"), Documents);
    writer.addPutBack(QStringLiteral("File1"), QStringLiteral("Users/someone/Downloads/"));
    const PutBackList list = listOf(writer);

    QCOMPARE(list.locationFor(QStringLiteral("file1"), {}), "/Users/someone/Desktop/file1");
    QCOMPARE(list.locationFor(QStringLiteral("file2"), {}), "/Users/someone/Documents/file2");
    QCOMPARE(list.locationFor(QStringLiteral("File1"), {}), "/Users/someone/Downloads/File1");
}

void TestPutBackList::namesThatDifferOnlyInNormalisationMatch_data()
{
    QTest::addColumn<QString>("record"); // the name the record holds
    QTest::addColumn<QString>("item"); // the item's name in the Trash
    const QString composed = QStringLiteral("caf\u00e9 r\u00e9sum\u00e9.txt");
    const QString decomposed = QStringLiteral("cafe\u0301 re\u0301sume\u0301.txt");
    QTest::newRow("record decomposed, item composed") << decomposed << composed;
    QTest::newRow("record composed, item decomposed") << composed << decomposed;
    QTest::newRow("both decomposed") << decomposed << decomposed;
    QTest::newRow("Hangul") << QStringLiteral("\u1112\u1161\u11ab.txt")
                            << QStringLiteral("\ud55c.txt");
    QTest::newRow("Angstrom sign") << QStringLiteral("\u212b.txt") << QStringLiteral("\u00c5.txt");
    // A byte that is not UTF-8, next to a mark: the escape is kept, nothing composes across it.
    const QString escape(QChar(char16_t(0xDCE9)));
    QTest::newRow("escape in the name") << "e\u0301" + escape + "x"
                                        << "\u00e9" + escape + "x";
}

void TestPutBackList::namesThatDifferOnlyInNormalisationMatch()
{
    QFETCH(QString, record);
    QFETCH(QString, item);
    DsStoreWriter writer;
    writer.addPutBack(record, Documents);
    writer.addPutBack(QStringLiteral("other.txt"), Desktop);
    const PutBackList list = listOf(writer);
    // The location ends in the item's own name, exactly as it has it.
    QCOMPARE(list.locationFor(item, QStringLiteral("/r")), "/r/Users/someone/Documents/" + item);
    QCOMPARE(list.locationFor(record, {}), "/Users/someone/Documents/" + record);
    QCOMPARE(list.locationFor(QStringLiteral("other.txt"), {}),
        QStringLiteral("/Users/someone/Desktop/other.txt"));
}

void TestPutBackList::unnamedItemGetsDashes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << "";
    QTest::newRow("no record names it") << "b.txt";
    QTest::newRow("case differs") << "A.TXT";
    QTest::newRow("name before trashing") << "report.txt";
    QTest::newRow("prefix of a name") << "a.tx";
    QTest::newRow("another accent") << "cafe\u0300.txt"; // the record holds é, not è
}

void TestPutBackList::unnamedItemGetsDashes()
{
    QFETCH(QString, name);
    DsStoreWriter writer;
    writer.addPutBack(QStringLiteral("a.txt"), Desktop);
    writer.addPutBack(
        QStringLiteral("report 10.51.04 AM.txt"), Desktop, QStringLiteral("report.txt"));
    writer.addPutBack(QStringLiteral("caf\u00e9.txt"), Desktop);
    const PutBackList list = listOf(writer);
    QCOMPARE(list.entries().size(), 3);

    QCOMPARE(list.locationFor(name, QStringLiteral("/tmp/r")), QStringLiteral("--"));
    QCOMPARE(PutBackList().locationFor(name, {}), QStringLiteral("--"));
}

void TestPutBackList::entriesFollowFileOrderAndFirstRecordWins()
{
    DsStoreWriter writer;
    writer.addPutBack(QStringLiteral("c.txt"), Desktop);
    writer.addPutBack(QStringLiteral("dup.txt"), QStringLiteral("Users/first/"));
    writer.addPutBack(QStringLiteral("B.txt"), Desktop);
    writer.addPutBack(QStringLiteral("dup.txt"), QStringLiteral("Users/second/"));
    writer.addPutBack(QStringLiteral("a.txt"), Documents);
    const PutBackList list = listOf(writer);

    const QStringList expected { "/Users/someone/Documents/a.txt", "/Users/someone/Desktop/B.txt",
        "/Users/someone/Desktop/c.txt", "/Users/first/dup.txt", "/Users/second/dup.txt" };
    QCOMPARE(list.entries(), expected);
    QCOMPARE(list.locationFor(QStringLiteral("dup.txt"), {}), "/Users/first/dup.txt");
}

void TestPutBackList::onlyStringPtbLRecordsMakeEntries()
{
    DsStoreWriter writer;
    writer.add(QStringLiteral("only-name.txt"), "ptbN", DsStoreValue::ustr("only-name.txt"));
    writer.add(QStringLiteral("blob.txt"), "ptbL", DsStoreValue::blob("Users/someone/"));
    writer.add(QStringLiteral("kept.txt"), "Iloc", DsStoreValue::blob(QByteArray(16, '\0')));
    writer.add(QStringLiteral("kept.txt"), "ptbL", DsStoreValue::ustr(Desktop));
    writer.add(QStringLiteral("kept.txt"), "vSrn", DsStoreValue::longValue(1));
    const PutBackList list = listOf(writer);

    QCOMPARE(list.entries(), QStringList { "/Users/someone/Desktop/kept.txt" });
    QCOMPARE(list.locationFor(QStringLiteral("blob.txt"), {}), QStringLiteral("--"));
    QCOMPARE(list.locationFor(QStringLiteral("only-name.txt"), {}), QStringLiteral("--"));
}

void TestPutBackList::foreignOrDamagedFileGivesEmptyList_data()
{
    DsStoreWriter writer;
    writer.setNodeSize(512); // puts the bookkeeping block last
    writer.addPutBack(QStringLiteral("a.txt"), Desktop);
    const QByteArray valid = writer.toBytes();

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << valid.left(36);
    QTest::newRow("not Bud1, full of records") << QByteArray(valid).replace("Bud1", "BudX");
    QTest::newRow("a property list") << QByteArray("bplist00\xd1\x01\x02ptbNustr", 18);
    QTest::newRow("bookkeeping cut off") << valid.left(valid.size() - 1500);
}

void TestPutBackList::foreignOrDamagedFileGivesEmptyList()
{
    QFETCH(QByteArray, bytes);
    const PutBackList list = PutBackList::fromRecordFile(bytes);
    QVERIFY(list.isEmpty());
    QCOMPARE(list.recordFile(), PutBackList::RecordFile::Unreadable);
    QCOMPARE(list.locationFor(QStringLiteral("a.txt"), {}), QStringLiteral("--"));
}

void TestPutBackList::readsTheTrashRecordFileFromItsPath()
{
    testsupport::TempMacRoot root;
    DsStoreWriter writer;
    writer.setNodeSize(512);
    writer.addPutBack(QStringLiteral("a.txt"), Documents);
    writer.addPutBack(QStringLiteral("отчёт.txt"), Desktop);
    const QString path = root.trashPath() + QStringLiteral("/.DS_Store");
    QVERIFY(writer.writeFile(path));

    const PutBackList list = PutBackList::fromRecordFilePath(path);
    QCOMPARE(list.recordFile(), PutBackList::RecordFile::Whole);
    QCOMPARE(list.locationFor(QStringLiteral("a.txt"), root.path()),
        root.path() + "/Users/someone/Documents/a.txt");
    QCOMPARE(list.locationFor(QStringLiteral("отчёт.txt"), root.path()),
        root.path() + "/Users/someone/Desktop/отчёт.txt");
}

void TestPutBackList::largeRecordFileBelowTheLimitIsRead()
{
    // 65 MB of an old record left in a free block: far more than any real file, well below the
    // limit.
    testsupport::TempMacRoot root;
    DsStoreWriter writer;
    writer.addPutBack(QStringLiteral("a.txt"), Documents);
    writer.setStaleFreeBlock(QByteArray(65 << 20, 'o'));
    const QString path = root.trashPath() + QStringLiteral("/.DS_Store");
    QVERIFY(writer.writeFile(path));
    QVERIFY(QFileInfo(path).size() > (64 << 20));

    const PutBackList list = PutBackList::fromRecordFilePath(path);
    QCOMPARE(list.recordFile(), PutBackList::RecordFile::Whole);
    QCOMPARE(list.locationFor(QStringLiteral("a.txt"), root.path()),
        root.path() + "/Users/someone/Documents/a.txt");
}

void TestPutBackList::recordFileStatesAreTold_data()
{
    using State = PutBackList::RecordFile;
    QTest::addColumn<QString>("kind");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << State::Missing << "";
    QTest::newRow("no path") << "no path" << State::Missing << "";
    QTest::newRow("whole") << "whole" << State::Whole << "";
    QTest::newRow("empty") << "empty" << State::Unreadable << "is damaged or cut short";
    QTest::newRow("cut in half") << "cut" << State::Unreadable << "is damaged or cut short";
    QTest::newRow("garbage") << "garbage" << State::Unreadable << "is damaged or cut short";
    // A FIFO in the record file's place is not opened: reading it would wait for a writer.
    QTest::newRow("FIFO") << "fifo" << State::Unreadable << "is not a regular file";
    QTest::newRow("folder") << "folder" << State::Unreadable << "is not a regular file";
    QTest::newRow("dangling link") << "dangling" << State::Unreadable << "is not a regular file";
    QTest::newRow("unreadable") << "mode 0" << State::Unreadable << "cannot be opened";
}

void TestPutBackList::recordFileStatesAreTold()
{
    QFETCH(QString, kind);
    QFETCH(PutBackList::RecordFile, state);
    QFETCH(QString, reason);
    testsupport::TempMacRoot root;
    DsStoreWriter writer;
    writer.setNodeSize(512);
    for (int i = 0; i < 40; ++i)
        writer.addPutBack(QStringLiteral("item %1.txt").arg(i), Documents);
    const QByteArray valid = writer.toBytes();
    QString path = root.trashPath() + QStringLiteral("/.DS_Store");
    const QByteArray encoded = QFile::encodeName(path);
    auto write = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    if (kind == "no path")
        path.clear();
    else if (kind == "whole")
        write(valid);
    else if (kind == "empty")
        write({});
    else if (kind == "cut")
        write(valid.left(valid.size() / 2));
    else if (kind == "garbage")
        write(QByteArray(4096, 'Z'));
    else if (kind == "fifo")
        QVERIFY(mkfifo(encoded.constData(), 0644) == 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "dangling")
        QVERIFY(QFile::link(root.path() + "/nowhere", path));
    else if (kind == "mode 0") {
        write(valid);
        QVERIFY(::chmod(encoded.constData(), 0) == 0);
    }

    testsupport::Watchdog watchdog("reading the record file");
    const auto told = [&] {
        const PutBackList list = PutBackList::fromRecordFilePath(path);
        return list.recordFile() == state && list.unreadableReason() == reason
            && list.isEmpty() == (state != PutBackList::RecordFile::Whole);
    };
    if (kind == "mode 0" && geteuid() == 0) {
        // Root reads a file of mode 0: the reading runs in a child that is nobody.
        uid_t uid = 0;
        gid_t gid = 0;
        if (!testsupport::unprivilegedUser(&uid, &gid))
            QSKIP("no unprivileged user here");
        for (QString folder = root.trashPath(); folder.size() >= root.path().size();
             folder = folder.section('/', 0, -2))
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            _exit(setgid(gid) == 0 && setuid(uid) == 0 && told() ? 0 : 1);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return;
    }
    QVERIFY(told());
}

void TestPutBackList::recordFileOverTheLimitIsNeverRead()
{
    // A sparse file of 3 GiB read under a cap of 3 GB of address space: taking it into memory
    // would fail the child (or end it); the reader never tries.
    testsupport::TempMacRoot root;
    DsStoreWriter writer;
    writer.addPutBack(QStringLiteral("a.txt"), Documents);
    const QString path = root.trashPath() + QStringLiteral("/.DS_Store");
    QVERIFY(writer.writeFile(path));
    QVERIFY(::truncate(QFile::encodeName(path).constData(), qint64(3) << 30) == 0);
    const QString reason
        = QStringLiteral("is larger than %1 bytes").arg(PutBackList::MaxRecordFileSize);
    const testsupport::CappedRun run = testsupport::runWithinAddressSpace([&] {
        const PutBackList list = PutBackList::fromRecordFilePath(path);
        return list.recordFile() == PutBackList::RecordFile::Unreadable && list.isEmpty()
            && list.unreadableReason() == reason;
    });
    QVERIFY2(run.ok, qPrintable(run.how));

    // Just past the limit is too large as well; at the limit it is read.
    QVERIFY(
        ::truncate(QFile::encodeName(path).constData(), PutBackList::MaxRecordFileSize + 1) == 0);
    QCOMPARE(PutBackList::fromRecordFilePath(path).unreadableReason(), reason);
    QVERIFY(::truncate(QFile::encodeName(path).constData(), PutBackList::MaxRecordFileSize) == 0);
    const PutBackList atTheLimit = PutBackList::fromRecordFilePath(path);
    QCOMPARE(atTheLimit.recordFile(), PutBackList::RecordFile::Whole);
    QCOMPARE(atTheLimit.locationFor(QStringLiteral("a.txt"), {}),
        QStringLiteral("/Users/someone/Documents/a.txt"));
}

void TestPutBackList::everyItemOfALargeTrashIsFound()
{
    DsStoreWriter writer;
    for (int i = 0; i < 3000; ++i)
        writer.addPutBack(
            QStringLiteral("item %1.txt").arg(i), QStringLiteral("Users/u/%1/").arg(i));
    const PutBackList list = listOf(writer);
    QCOMPARE(list.entries().size(), 3000);
    for (int i = 0; i < 3000; ++i) {
        QCOMPARE(list.locationFor(QStringLiteral("item %1.txt").arg(i), {}),
            QStringLiteral("/Users/u/%1/item %1.txt").arg(i));
    }
}

void TestPutBackList::damagedLeafOfALargeTrashLosesOnlyItsOwnItems()
{
    // The list keeps its entries in blocks of 4096: the damaged leaf is the one across the end of
    // the first block, so that the entries read after it fill the first block again and run into
    // the second.
    constexpr int Items = 6000;
    const auto name = [](int i) { return QStringLiteral("item-%1.txt").arg(i, 5, 10, QChar('0')); };
    DsStoreWriter writer;
    for (int i = 0; i < Items; ++i)
        writer.addPutBack(name(i), QStringLiteral("Users/u/%1/").arg(i));
    DsStoreLayout layout;
    QByteArray bytes = writer.toBytes(&layout);

    // The leaf that holds item 4096's ptbL record, and the items whose ptbL records it holds.
    const DsStoreReader intact(bytes);
    qint64 leaf = -1;
    for (const DsStoreRecord &record : intact.records()) {
        if (record.code == dsStoreCode("ptbL") && record.fileName() == name(4096)) {
            const qint64 at = record.name.data() - bytes.constData();
            for (const qint64 node : layout.nodeOffsets) {
                if (node <= at && at < node + layout.nodeSize)
                    leaf = node;
            }
        }
    }
    QVERIFY(leaf > 0 && qFromBigEndian<quint32>(bytes.constData() + leaf) == 0);
    QSet<QString> lost;
    for (const DsStoreRecord &record : intact.records()) {
        const qint64 at = record.name.data() - bytes.constData();
        if (record.code == dsStoreCode("ptbL") && leaf <= at && at < leaf + layout.nodeSize)
            lost.insert(record.fileName());
    }
    QVERIFY(lost.contains(name(4095)) && lost.contains(name(4096)));

    qToBigEndian(quint32(0xFFFFFFF0), bytes.data() + leaf + 4); // a count past its records
    const PutBackList list = PutBackList::fromRecordFile(bytes);
    QStringList expected;
    for (int i = 0; i < Items; ++i) {
        const QString location = QStringLiteral("/Users/u/%1/").arg(i) + name(i);
        if (!lost.contains(name(i)))
            expected << location;
        QCOMPARE(list.locationFor(name(i), {}), lost.contains(name(i)) ? "--" : location);
    }
    QCOMPARE(list.entries(), expected);
}

DOVREL_TEST_MAIN(TestPutBackList)

#include "TestPutBackList.moc"
