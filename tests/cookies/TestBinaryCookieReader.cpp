#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <functional>
#include <random>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "cookies/BinaryCookieReader.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Log.h"
#include "tests/support/BinaryCookieWriter.h"
#include "tests/support/TestEnvironment.h"

using testsupport::BinaryCookie;
using testsupport::BinaryCookieLayout;
using testsupport::BinaryCookieWriter;
using testsupport::TempMacRoot;

namespace {

BinaryCookie cookie(const QByteArray &host, const QByteArray &name, const QByteArray &value,
    quint32 flags = 0, const QByteArray &path = "/")
{
    BinaryCookie c;
    c.host = host;
    c.name = name;
    c.value = value;
    c.flags = flags;
    c.path = path;
    c.expiry = 700000000;
    c.creation = 690000000;
    return c;
}

BinaryCookieRead readBytes(const QByteArray &bytes)
{
    CookieMemoryBytes memory(bytes);
    return readBinaryCookies(memory);
}

QStringList names(const BinaryCookieRead &read)
{
    QStringList list;
    for (const auto &record : read.records)
        list << record->fileName().value_or(QStringLiteral("(absent)"));
    return list;
}

// A record whose fixed fields are changed after it was encoded.
QByteArray patched(const BinaryCookie &c, qint64 offset, quint32 value)
{
    QByteArray record = BinaryCookieWriter::encodeRecord(c);
    testsupport::putLittleEndian32(record, offset, value);
    return record;
}

} // namespace

class TestBinaryCookieReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsEveryPageAndRecordInOrder();
    void secureIsBitZeroOfTheFlags_data();
    void secureIsBitZeroOfTheFlags();
    void brokenRecordIsDroppedAndTheWalkGoesOn_data();
    void brokenRecordIsDroppedAndTheWalkGoesOn();
    void countsThatDoNotFitEndTheWalkKeepingEarlierRecords_data();
    void countsThatDoNotFitEndTheWalkKeepingEarlierRecords();
    void everyTruncationGivesAPrefixOfTheRecords();
    void textsEndAtTheirFirstZeroOrTheFieldsEnd();
    void fileReadMatchesMemoryReadAcrossWindowMoves();
    void nonRegularFilesAreNeverOpened();
    void applicationObjectFillsItsListsAndLogsDrops();
    void readingFamilyReadsNumbersInsideTheFile();
    void randomlyMutatedFilesNeverCrashTheReader();
};

void TestBinaryCookieReader::readsEveryPageAndRecordInOrder()
{
    BinaryCookieWriter writer;
    writer.page().add(cookie(".a.example", "one", "1")).add(cookie("b.example", "two", "22"));
    writer.page(); // a page with a cookie count of 0: the next follows 12 bytes after it
    writer.page().add(cookie(".c.example", "three", "333", 0, "/deep/path"));
    writer.withPolicy();
    BinaryCookieLayout layout;
    const QByteArray bytes = writer.toBytes(&layout);
    QCOMPARE(layout.pageOffsets[2] - layout.pageOffsets[1], 12);

    const BinaryCookieRead read = readBytes(bytes);
    QCOMPARE(read.pageSizes.size(), 3);
    QCOMPARE(read.pageSizes[1], 12);
    QCOMPARE(read.droppedRecords, 0);
    QCOMPARE(names(read), QStringList({ "one", "two", "three" }));

    const WKCookFileNode &third = *read.records[2];
    QCOMPARE(third.fileHost(), QStringLiteral(".c.example"));
    QCOMPARE(third.filePath(), QStringLiteral("/deep/path"));
    QCOMPARE(third.fileValue(), QStringLiteral("333"));
    QCOMPARE(third.secureValue(), QStringLiteral("NO"));
    QCOMPARE(third.cookieStartOffSet(), quint64(layout.recordOffsets[2][0]));
    QCOMPARE(third.cookieLength(),
        qint32(
            BinaryCookieWriter::encodeRecord(cookie(".c.example", "three", "333", 0, "/deep/path"))
                .size()));
    // Safari's dates are not shown; the fields no reader gives stay absent.
    QVERIFY(!third.expiredDate());
    QVERIFY(!third.hasExpired());
    QVERIFY(!third.fileURL());
    QVERIFY(!third.dataValue());

    QVERIFY(readBytes(BinaryCookieWriter().toBytes()).records.empty());
    QVERIFY(readBytes(BinaryCookieWriter().toBytes()).pageSizes.isEmpty());
}

void TestBinaryCookieReader::secureIsBitZeroOfTheFlags_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("secure");
    QTest::newRow("0") << 0u << QStringLiteral("NO");
    QTest::newRow("1 Secure") << 1u << QStringLiteral("YES");
    QTest::newRow("4 HttpOnly alone") << 4u << QStringLiteral("NO");
    QTest::newRow("5 both") << 5u << QStringLiteral("YES");
}

void TestBinaryCookieReader::secureIsBitZeroOfTheFlags()
{
    QFETCH(quint32, flags);
    QFETCH(QString, secure);
    const BinaryCookieRead read
        = readBytes(BinaryCookieWriter().add(cookie("h", "n", "v", flags)).toBytes());
    QCOMPARE(read.records.size(), size_t(1));
    QCOMPARE(read.records[0]->secureValue(), secure);
}

void TestBinaryCookieReader::brokenRecordIsDroppedAndTheWalkGoesOn_data()
{
    QTest::addColumn<QByteArray>("broken");
    const BinaryCookie c = cookie("host.example", "name", "value");
    const QByteArray good = BinaryCookieWriter::encodeRecord(c);
    const quint32 name = 56 + 13;
    const quint32 path = name + 5;
    const quint32 value = path + 2;
    QTest::newRow("host offset not below name") << patched(c, 16, name);
    QTest::newRow("name offset not below path") << patched(c, 20, path);
    QTest::newRow("path offset not below value") << patched(c, 24, value);
    QTest::newRow("value length 0") << patched(c, 28, quint32(good.size()));
    QTest::newRow("value offset past the record") << patched(c, 28, quint32(good.size()) + 40);
    QTest::newRow("host offset below the texts") << patched(c, 16, 60); // value would overrun
}

void TestBinaryCookieReader::brokenRecordIsDroppedAndTheWalkGoesOn()
{
    QFETCH(QByteArray, broken);
    BinaryCookieWriter writer;
    writer.add(cookie("a", "before", "1")).addRaw(broken).add(cookie("b", "after", "2"));
    writer.page().add(cookie("c", "next page", "3"));
    const BinaryCookieRead read = readBytes(writer.toBytes());
    QCOMPARE(names(read), QStringList({ "before", "after", "next page" }));
    QCOMPARE(read.droppedRecords, 1);
}

void TestBinaryCookieReader::countsThatDoNotFitEndTheWalkKeepingEarlierRecords_data()
{
    QTest::addColumn<std::function<void(QByteArray &, const BinaryCookieLayout &)>>("corrupt");
    QTest::addColumn<QStringList>("kept");
    using Corrupt = std::function<void(QByteArray &, const BinaryCookieLayout &)>;
    QTest::newRow("page count beyond the file") << Corrupt(
        [](QByteArray &b, const BinaryCookieLayout &) {
            testsupport::putBigEndian32(b, 4, 0xFFFFFFFF);
        }) << QStringList();
    QTest::newRow("second page's cookie count beyond the file") << Corrupt(
        [](QByteArray &b, const BinaryCookieLayout &l) {
            testsupport::putLittleEndian32(b, l.pageOffsets[1] + 4, 0x40000000);
        }) << QStringList({ "a1", "a2" });
    QTest::newRow("record size reaching past the end") << Corrupt(
        [](QByteArray &b, const BinaryCookieLayout &l) {
            testsupport::putLittleEndian32(b, l.recordOffsets[0][1], 0x7FFFFFFF);
        }) << QStringList({ "a1" });
    QTest::newRow("record size of 0") << Corrupt([](QByteArray &b, const BinaryCookieLayout &l) {
        testsupport::putLittleEndian32(b, l.recordOffsets[0][0], 0);
    }) << QStringList();
}

void TestBinaryCookieReader::countsThatDoNotFitEndTheWalkKeepingEarlierRecords()
{
    QFETCH(std::function<void(QByteArray &, const BinaryCookieLayout &)>, corrupt);
    QFETCH(QStringList, kept);
    BinaryCookieWriter writer;
    writer.add(cookie("a", "a1", "1")).add(cookie("a", "a2", "2"));
    writer.page().add(cookie("b", "b1", "3"));
    BinaryCookieLayout layout;
    QByteArray bytes = writer.toBytes(&layout);
    corrupt(bytes, layout);
    QCOMPARE(names(readBytes(bytes)), kept);
}

void TestBinaryCookieReader::everyTruncationGivesAPrefixOfTheRecords()
{
    BinaryCookieWriter writer;
    writer.add(cookie("a", "a1", "1")).add(cookie("a", "a2", "2"));
    writer.page().add(cookie("b", "b1", "3"));
    const QByteArray bytes = writer.toBytes();
    const QStringList all = names(readBytes(bytes));
    QCOMPARE(all.size(), 3);
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        const QStringList found = names(readBytes(bytes.left(length)));
        QVERIFY2(all.mid(0, found.size()) == found, qPrintable(QString::number(length)));
    }
}

void TestBinaryCookieReader::textsEndAtTheirFirstZeroOrTheFieldsEnd()
{
    BinaryCookie unterminated = cookie("host", "name", "value");
    unterminated.terminated = false;
    BinaryCookie early = cookie(QByteArray("ho\0st", 5), QByteArray("na\0me", 5), "va");
    BinaryCookie invalid = cookie("h\xFF", "n", "v\xC0\xAF");
    BinaryCookie commented = cookie("h", "n", "v");
    commented.comment = "a comment";
    const BinaryCookieRead read = readBytes(
        BinaryCookieWriter().add(unterminated).add(early).add(invalid).add(commented).toBytes());
    QCOMPARE(read.records.size(), size_t(4));
    QCOMPARE(read.records[0]->fileHost(), QStringLiteral("host"));
    QCOMPARE(read.records[0]->fileName(), QStringLiteral("name"));
    QCOMPARE(read.records[0]->fileValue(), QStringLiteral("value"));
    QCOMPARE(read.records[1]->fileHost(), QStringLiteral("ho"));
    QCOMPARE(read.records[1]->fileName(), QStringLiteral("na"));
    // Bytes that are not UTF-8 give an empty text, present all the same.
    QCOMPARE(read.records[2]->fileHost(), QString());
    QVERIFY(read.records[2]->fileHost().has_value());
    QCOMPARE(read.records[2]->fileValue(), QString());
    QCOMPARE(read.records[3]->fileValue(), QStringLiteral("v"));
}

void TestBinaryCookieReader::fileReadMatchesMemoryReadAcrossWindowMoves()
{
    // Enough records, and one long value, that the file reader's window moves several times.
    BinaryCookieWriter writer;
    for (int page = 0; page < 30; ++page) {
        writer.page();
        for (int i = 0; i < 100; ++i) {
            writer.add(cookie(QByteArray("host") + QByteArray::number(page),
                "c" + QByteArray::number(i), QByteArray(40 + i, 'v'), quint32(i % 6)));
        }
    }
    writer.add(cookie("long", "long", QByteArray(200000, 'L')));
    const QByteArray bytes = writer.toBytes();
    QVERIFY(bytes.size() > 3 * 65536);

    TempMacRoot root;
    const QString path = root.writeFile(QStringLiteral("Cookies.binarycookies"), bytes);
    CookieFileBytes file(path);
    QVERIFY(file.isOpen());
    QCOMPARE(file.size(), quint64(bytes.size()));
    const BinaryCookieRead fromFile = readBinaryCookies(file);
    const BinaryCookieRead fromMemory = readBytes(bytes);
    QCOMPARE(fromFile.records.size(), size_t(3001));
    QCOMPARE(fromFile.records.size(), fromMemory.records.size());
    for (size_t i = 0; i < fromFile.records.size(); ++i) {
        QCOMPARE(fromFile.records[i]->fileHost(), fromMemory.records[i]->fileHost());
        QCOMPARE(fromFile.records[i]->fileName(), fromMemory.records[i]->fileName());
        QCOMPARE(fromFile.records[i]->fileValue(), fromMemory.records[i]->fileValue());
        QCOMPARE(fromFile.records[i]->secureValue(), fromMemory.records[i]->secureValue());
    }
    QCOMPARE(fromFile.records.back()->fileValue()->size(), 200000);
}

void TestBinaryCookieReader::nonRegularFilesAreNeverOpened()
{
    TempMacRoot root;
    const QString fifo = root.path() + QStringLiteral("/fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!CookieFileBytes(fifo).isOpen()); // returns at once: no writer is ever waited for
    QVERIFY(!CookieFileBytes(root.path()).isOpen());
    QVERIFY(!CookieFileBytes(root.path() + QStringLiteral("/missing")).isOpen());
}

void TestBinaryCookieReader::applicationObjectFillsItsListsAndLogsDrops()
{
    TempMacRoot root;
    BinaryCookieWriter writer;
    writer.add(cookie("a", "kept", "1")).addRaw(patched(cookie("b", "n", "v"), 16, 500));
    writer.page();
    const QString path = root.writeFile(QStringLiteral("c"), writer.toBytes());
    AppDelegate app;
    platform::LogCapture log;
    app.ReadCookBinaryFileWithPath(path);
    QCOMPARE(app.cookArray->size(), size_t(1));
    QCOMPARE(app.pagesizeArray->size(), 2);
    QCOMPARE(log.lines(), QStringList({ "sadfasdfasdfasd" }));

    // A file that cannot be opened leaves both lists as they were.
    app.ReadCookBinaryFileWithPath(root.path() + QStringLiteral("/missing"));
    QCOMPARE(app.cookArray->size(), size_t(1));
    QCOMPARE(app.pagesizeArray->size(), 2);
}

void TestBinaryCookieReader::readingFamilyReadsNumbersInsideTheFile()
{
    TempMacRoot root;
    const QString path = root.writeFile(
        QStringLiteral("numbers"), QByteArray("cook\x00\x00\x00\x02\x2c\x01\x00\x00\xff", 13));
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    QVERIFY(file);
    AppDelegate app;
    QCOMPARE(app.GetLitteEndianLengthwithHandle_withOffset_withLongth(file, 8, 4), 300u);
    QCOMPARE(app.GetNomEndianLengthwithHandle_withOfffset_withLongth(file, 4, 4), quint64(2));
    QCOMPARE(app.AnalyseCookBinaryNumberDataFile_offset_length(file, 8, 2), quint64(0x2c01));
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    QVERIFY(app.readData_buffer_offset_longth(file, buffer, 12, 4)); // past the end: zeros
    QCOMPARE(QByteArray(buffer, 4), QByteArray("\xff\0\0\0", 4));
    QVERIFY(!app.AnalyseCookBinaryDataFile_offset_length_data(file, 0, 0, buffer));

    // A page-size table that the file cannot hold adds nothing; one that fits adds its entries.
    quint64 position = 8;
    app.PutPageSizeIntoArrayWithPageSize_withCurrnetOffset_withFileHandle(
        0x40000000, &position, file);
    QVERIFY(app.pagesizeArray->isEmpty());
    QCOMPARE(position, quint64(8));
    app.PutPageSizeIntoArrayWithPageSize_withCurrnetOffset_withFileHandle(1, &position, file);
    QCOMPARE(*app.pagesizeArray, QList<qint64>({ 0x2c010000 }));
    QCOMPARE(position, quint64(12));
    std::fclose(file);
}

void TestBinaryCookieReader::randomlyMutatedFilesNeverCrashTheReader()
{
    BinaryCookieWriter writer;
    for (int page = 0; page < 3; ++page) {
        writer.page();
        for (int i = 0; i < 4; ++i)
            writer.add(cookie("h.example", "name" + QByteArray::number(i), "value", quint32(i)));
    }
    BinaryCookieLayout layout;
    const QByteArray original = writer.withPolicy().toBytes(&layout);
    // Where a changed byte does the most harm: the counts, the page table and each record's
    // size, flags and offsets.
    std::vector<qint64> structure;
    for (qint64 i = 4; i < 8 + 4 * 3; ++i)
        structure.push_back(i);
    for (int p = 0; p < layout.pageOffsets.size(); ++p) {
        for (qint64 i = 0; i < 12; ++i)
            structure.push_back(layout.pageOffsets[p] + i);
        for (const qint64 record : layout.recordOffsets[p]) {
            for (qint64 i = 0; i < 32; ++i)
                structure.push_back(record + i);
        }
    }
    std::mt19937 random(20240611);
    const auto below
        = [&](qint64 n) { return std::uniform_int_distribution<qint64>(0, n - 1)(random); };
    const char interesting[] = { 0, 1, 4, 5, 0x38, 0x7F, char(0x80), char(0xFF) };
    size_t found = 0;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        QByteArray bytes = original;
        for (int change = int(below(4)); change >= 0; --change) {
            const qint64 at = below(4) ? structure[size_t(below(qint64(structure.size())))]
                                       : below(bytes.size());
            bytes[at] = below(2) ? interesting[below(sizeof interesting)] : char(below(256));
        }
        if (below(8) == 0)
            bytes.truncate(below(bytes.size()));
        const BinaryCookieRead read = readBytes(bytes);
        QVERIFY(read.records.size() <= size_t(bytes.size()) / 57); // each holds 57 bytes at least
        for (const auto &record : read.records) {
            QVERIFY(record->cookieStartOffSet() + quint64(quint32(record->cookieLength()))
                <= quint64(bytes.size()));
            QVERIFY(record->fileValue().has_value());
        }
        found += read.records.size();
    }
    QVERIFY(found > 0);
}

DOVREL_TEST_MAIN(TestBinaryCookieReader)

#include "TestBinaryCookieReader.moc"
