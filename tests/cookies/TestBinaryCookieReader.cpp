#include <QApplication>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include <sys/stat.h>

#include "app/AppDelegate.h"
#include "cookies/BinaryCookieReader.h"
#include "cookies/CookieStore.h"
#include "cookies/WKCookFileNode.h"
#include "platform/Log.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/BinaryCookieWriter.h"
#include "tests/support/TestEnvironment.h"

using testsupport::BinaryCookie;
using testsupport::BinaryCookieLayout;
using testsupport::BinaryCookieText;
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
QByteArray patched(QByteArray record, qint64 offset, quint32 value)
{
    testsupport::putLittleEndian32(record, offset, value);
    return record;
}

QByteArray patched(const BinaryCookie &c, qint64 offset, quint32 value)
{
    return patched(BinaryCookieWriter::encodeRecord(c), offset, value);
}

} // namespace

class TestBinaryCookieReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsEveryPageAndRecordInOrder();
    void secureIsBitZeroOfTheFlags_data();
    void secureIsBitZeroOfTheFlags();
    void textsInAnyOrderReadTheSame_data();
    void textsInAnyOrderReadTheSame();
    void safarisOwnOrderIsReadWhole();
    void eachTextIsReadAtItsOwnOffset_data();
    void eachTextIsReadAtItsOwnOffset();
    void brokenRecordIsDroppedAndTheWalkGoesOn_data();
    void brokenRecordIsDroppedAndTheWalkGoesOn();
    void pageSizeTableEndsAtASizeThatDoesNotFit_data();
    void pageSizeTableEndsAtASizeThatDoesNotFit();
    void sparseFilesAreReadWithinAnAddressSpaceCap_data();
    void sparseFilesAreReadWithinAnAddressSpaceCap();
    void readStopsAtItsRecordLimit();
    void readTellsWhetherItWentThroughTheWholeFile_data();
    void readTellsWhetherItWentThroughTheWholeFile();
    void readStopsAtItsTextBudget();
    void recordsSharingTheirTextsStayWithinTheBudgetAndAnAddressSpaceCap();
    void textLongerThanItsLimitIsCutAtACharacter();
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

void TestBinaryCookieReader::textsInAnyOrderReadTheSame_data()
{
    QTest::addColumn<QList<BinaryCookieText>>("order");
    QTest::addColumn<bool>("terminated");
    using T = BinaryCookieText;
    const QMap<T, QString> names { { T::Host, "host" }, { T::Name, "name" }, { T::Path, "path" },
        { T::Value, "value" }, { T::Comment, "comment" } };
    QList<T> texts { T::Host, T::Name, T::Path, T::Value };
    int row = 0;
    do {
        // The comment at every place in turn, and every other row without zero bytes (each text
        // then ends where the next begins).
        QList<T> order = texts;
        order.insert(row % 5, T::Comment);
        QStringList title;
        for (const T text : order)
            title << names[text];
        const bool terminated = row % 2 == 0;
        QTest::newRow(qPrintable(title.join(QLatin1Char(' '))
            + (terminated ? QString() : QStringLiteral(", no zero bytes"))))
            << order << terminated;
        ++row;
    } while (std::next_permutation(texts.begin(), texts.end()));
}

void TestBinaryCookieReader::textsInAnyOrderReadTheSame()
{
    QFETCH(QList<BinaryCookieText>, order);
    QFETCH(bool, terminated);
    BinaryCookie c = cookie(".www.example.com", "SID", "a1b2c3", 5, "/account");
    c.comment = "a comment";
    c.order = order;
    c.terminated = terminated;
    BinaryCookieWriter writer;
    writer.add(cookie("a", "before", "1")).add(c).add(cookie("b", "after", "2"));
    const BinaryCookieRead read = readBytes(writer.toBytes());
    QCOMPARE(names(read), QStringList({ "before", "SID", "after" }));
    const WKCookFileNode &record = *read.records[1];
    QCOMPARE(record.fileHost(), QStringLiteral(".www.example.com"));
    QCOMPARE(record.filePath(), QStringLiteral("/account"));
    QCOMPARE(record.fileValue(), QStringLiteral("a1b2c3"));
    QCOMPARE(record.secureValue(), QStringLiteral("YES"));
    QCOMPARE(record.cookieLength(), qint32(BinaryCookieWriter::encodeRecord(c).size()));
}

void TestBinaryCookieReader::safarisOwnOrderIsReadWhole()
{
    // Safari stores name, value, domain and path; a real file gives them the offsets 56, 77, 83
    // and 100.
    using T = BinaryCookieText;
    BinaryCookieWriter writer;
    for (int i = 0; i < 91; ++i) {
        BinaryCookie c = cookie(".www.example.com",
            "ASP.NET_SessionId" + QByteArray::number(100 + i), "en-US", quint32(i % 2), "/");
        c.order = { T::Name, T::Value, T::Host, T::Path };
        if (i == 0) {
            QCOMPARE(BinaryCookieWriter::textOffset(c, T::Name), 56u);
            QCOMPARE(BinaryCookieWriter::textOffset(c, T::Value), 77u);
            QCOMPARE(BinaryCookieWriter::textOffset(c, T::Host), 83u);
            QCOMPARE(BinaryCookieWriter::textOffset(c, T::Path), 100u);
        }
        if (i % 30 == 0)
            writer.page();
        writer.add(c);
    }
    const BinaryCookieRead read = readBytes(writer.withPolicy().toBytes());
    QCOMPARE(read.droppedRecords, 0);
    QCOMPARE(read.pageSizes.size(), 4);
    QCOMPARE(read.records.size(), size_t(91));
    for (int i = 0; i < 91; ++i) {
        const WKCookFileNode &record = *read.records[size_t(i)];
        QCOMPARE(record.fileName(), QStringLiteral("ASP.NET_SessionId%1").arg(100 + i));
        QCOMPARE(record.fileValue(), QStringLiteral("en-US"));
        QCOMPARE(record.fileHost(), QStringLiteral(".www.example.com"));
        QCOMPARE(record.filePath(), QStringLiteral("/"));
        QCOMPARE(record.secureValue(), i % 2 ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
}

void TestBinaryCookieReader::eachTextIsReadAtItsOwnOffset_data()
{
    // Offsets that no longer rise still lie among the texts: each is read where it points.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("texts"); // host, name, path, value
    const BinaryCookie c = cookie("host.example", "name", "value"); // host 56, name 69, path 74
    const quint32 name = 56 + 13;
    const quint32 path = name + 5;
    const quint32 value = path + 2;
    QTest::newRow("host at the name")
        << patched(c, 16, name) << QStringList({ "name", "name", "/", "value" });
    QTest::newRow("name at the path")
        << patched(c, 20, path) << QStringList({ "host.example", "/", "/", "value" });
    QTest::newRow("value before the host")
        << patched(patched(c, 28, 56), 16, value) // the value's offset now names the host
        << QStringList({ "value", "name", "/", "host.example" });
    QTest::newRow("host inside its own text")
        << patched(c, 16, 60) << QStringList({ ".example", "name", "/", "value" });
    QTest::newRow("value inside its own text, at the record's last byte")
        << patched(c, 28, quint32(BinaryCookieWriter::encodeRecord(c).size()) - 1)
        << QStringList({ "host.example", "name", "/", "" });
}

void TestBinaryCookieReader::eachTextIsReadAtItsOwnOffset()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, texts);
    const BinaryCookieRead read = readBytes(BinaryCookieWriter().addRaw(record).toBytes());
    QCOMPARE(read.records.size(), size_t(1));
    const WKCookFileNode &r = *read.records[0];
    QCOMPARE(QStringList({ *r.fileHost(), *r.fileName(), *r.filePath(), *r.fileValue() }), texts);
}

void TestBinaryCookieReader::brokenRecordIsDroppedAndTheWalkGoesOn_data()
{
    QTest::addColumn<QByteArray>("broken");
    const BinaryCookie c = cookie("host.example", "name", "value");
    const quint32 size = quint32(BinaryCookieWriter::encodeRecord(c).size());
    QTest::newRow("host offset inside the fixed bytes") << patched(c, 16, 40);
    QTest::newRow("name offset 0") << patched(c, 20, 0);
    QTest::newRow("path offset 55") << patched(c, 24, 55);
    QTest::newRow("value offset at the record's size") << patched(c, 28, size);
    QTest::newRow("value offset past the record") << patched(c, 28, size + 40);
    QTest::newRow("host offset far past the record") << patched(c, 16, 0xFFFFFFFF);
    QByteArray fixedOnly = BinaryCookieWriter::encodeRecord(c).left(56);
    testsupport::putLittleEndian32(fixedOnly, 0, 56);
    QTest::newRow("a record of the fixed bytes alone") << fixedOnly;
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

void TestBinaryCookieReader::pageSizeTableEndsAtASizeThatDoesNotFit_data()
{
    QTest::addColumn<int>("page"); // whose table entry is changed
    QTest::addColumn<qint64>("size"); // -1: one byte more than the file holds after the page
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("the second page of size 0") << 1 << qint64(0) << QStringList({ "a1", "a2" });
    QTest::newRow("the second page past the end")
        << 1 << qint64(0x7FFFFFFF) << QStringList({ "a1", "a2" });
    QTest::newRow("the first page of size 0") << 0 << qint64(0) << QStringList();
    QTest::newRow("the last page one byte too long")
        << 2 << qint64(-1) << QStringList({ "a1", "a2", "b1" });
}

void TestBinaryCookieReader::pageSizeTableEndsAtASizeThatDoesNotFit()
{
    QFETCH(int, page);
    QFETCH(qint64, size);
    QFETCH(QStringList, kept);
    BinaryCookieWriter writer;
    writer.add(cookie("a", "a1", "1")).add(cookie("a", "a2", "2"));
    writer.page().add(cookie("b", "b1", "3"));
    writer.page().add(cookie("c", "c1", "4"));
    BinaryCookieLayout layout;
    QByteArray bytes = writer.toBytes(&layout);
    if (size < 0) {
        // Without the checksum the page runs to the end: one byte more would end beyond it.
        bytes.truncate(layout.footerOffset);
        size = layout.footerOffset - layout.pageOffsets[page] + 1;
    }
    testsupport::putBigEndian32(bytes, 8 + 4 * page, quint32(size));
    const BinaryCookieRead read = readBytes(bytes);
    QCOMPARE(names(read), kept);
    QCOMPARE(read.pageSizes.size(), page);
}

void TestBinaryCookieReader::sparseFilesAreReadWithinAnAddressSpaceCap_data()
{
    QTest::addColumn<quint64>("fileSize");
    QTest::addColumn<quint32>("pageCount");
    QTest::newRow("17 GiB with 0xFFFFFFFF pages") << (quint64(17) << 30) << 0xFFFFFFFFu;
    QTest::newRow("2 GiB with a sane header: one page, one record of its size")
        << (quint64(2) << 30) << 1u;
}

void TestBinaryCookieReader::sparseFilesAreReadWithinAnAddressSpaceCap()
{
    // A few kilobytes on disk: the rest of the file is a hole that reads as zeros.
    QFETCH(quint64, fileSize);
    QFETCH(quint32, pageCount);
    using T = BinaryCookieText;
    BinaryCookie c = cookie(".www.example.com", "ASP.NET_SessionId100", "en-US", 1);
    c.order = { T::Name, T::Value, T::Host, T::Path };
    TempMacRoot root;
    const QString path = root.path() + QStringLiteral("/Cookies.binarycookies");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(fileSize)));
    QByteArray header = "cook" + testsupport::bigEndian32(pageCount);
    quint32 recordSize = 0;
    if (pageCount == 1) {
        // One page that fills the file up to its checksum, with one record that fills the page.
        const quint32 pageSize = quint32(fileSize - 12 - 8);
        recordSize = pageSize - 16;
        QByteArray record = BinaryCookieWriter::encodeRecord(c);
        testsupport::putLittleEndian32(record, 0, recordSize);
        header += testsupport::bigEndian32(pageSize) + QByteArray("\x00\x00\x01\x00", 4)
            + testsupport::littleEndian32(1) + testsupport::littleEndian32(16)
            + testsupport::littleEndian32(0) + record;
        QVERIFY(file.write(header) == header.size());
    } else {
        // The first page lies after the whole table, 16 GiB on; the second entry, a hole, is 0.
        BinaryCookieLayout layout;
        const QByteArray onePage = BinaryCookieWriter().add(c).toBytes(&layout);
        const QByteArray page
            = onePage.mid(layout.pageOffsets[0], layout.footerOffset - layout.pageOffsets[0]);
        header += testsupport::bigEndian32(quint32(page.size()));
        QVERIFY(file.write(header) == header.size());
        QVERIFY(file.seek(8 + 4 * qint64(pageCount)));
        QVERIFY(file.write(page) == page.size());
    }
    file.close();

    const testsupport::CappedRun run = testsupport::runWithinAddressSpace([&] {
        CookieFileBytes bytes(path);
        const BinaryCookieRead read = readBinaryCookies(bytes);
        return bytes.size() == fileSize && read.pageSizes.size() == 1 && read.records.size() == 1
            && read.records[0]->fileName() == QStringLiteral("ASP.NET_SessionId100")
            && read.records[0]->fileHost() == QStringLiteral(".www.example.com")
            && read.records[0]->filePath() == QStringLiteral("/")
            && read.records[0]->fileValue() == QStringLiteral("en-US")
            && (!recordSize || read.records[0]->cookieLength() == qint32(recordSize));
    });
    QVERIFY2(run.ok, qPrintable(run.how));
}

void TestBinaryCookieReader::readStopsAtItsRecordLimit()
{
    BinaryCookieWriter writer;
    for (int i = 0; i < 5; ++i)
        writer.add(cookie("h", "c" + QByteArray::number(i), "v"));
    const QByteArray file = writer.toBytes();
    CookieMemoryBytes bytes(file);
    const BinaryCookieRead read = readBinaryCookies(bytes, { 3 });
    QCOMPARE(names(read), QStringList({ "c0", "c1", "c2" }));
    QVERIFY(read.limitReached);
    QVERIFY(!readBinaryCookies(bytes, { 5 }).limitReached);
}

void TestBinaryCookieReader::readTellsWhetherItWentThroughTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("magic");
    QTest::addColumn<bool>("whole");
    BinaryCookieWriter writer;
    writer.add(cookie("a", "one", "1")).page().add(cookie("b", "two", "2")).withPolicy();
    BinaryCookieLayout layout;
    const QByteArray file = writer.toBytes(&layout);
    QTest::newRow("a cookie file") << file << true << true;
    QTest::newRow("a cookie file of no page") << BinaryCookieWriter().toBytes() << true << true;
    QTest::newRow("cut inside its last record")
        << file.left(layout.recordOffsets[1][0] + 20) << true << false;
    QByteArray manyPages = file;
    testsupport::putBigEndian32(manyPages, 4, 3);
    QTest::newRow("a page count beyond its pages") << manyPages << true << false;
    QTest::newRow("a text that begins with cook")
        << QByteArray("cookies are tasty") << true << false;
    QTest::newRow("cookie pages after another magic") << "kooc" + file.mid(4) << false << true;
    QTest::newRow("four bytes") << QByteArray("cook") << true << false;
}

void TestBinaryCookieReader::readTellsWhetherItWentThroughTheWholeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, magic);
    QFETCH(bool, whole);
    const BinaryCookieRead read = readBytes(bytes);
    QCOMPARE(read.beginsWithMagic, magic);
    QCOMPARE(read.whole, whole);

    // A file read from disk is a store only when it is both.
    TempMacRoot root;
    const QString path = root.writeFile(QStringLiteral("Cookies.binarycookies"), bytes);
    const BinaryCookieRead fromFile = readBinaryCookieFile(path);
    QVERIFY(fromFile.opened);
    QCOMPARE(fromFile.found.finding,
        magic && whole ? CookieStoreFinding::Store : CookieStoreFinding::NotAStore);
    QCOMPARE(fromFile.found.file.has_value(), magic && whole);
    QCOMPARE(readBinaryCookieFile(path + QStringLiteral(".missing")).found.finding,
        CookieStoreFinding::Missing);
}

namespace {

// A record whose four texts all start at byte 56: the one text and its zero byte.
QByteArray sharedTextRecord(const QByteArray &text)
{
    QByteArray record(56, '\0');
    testsupport::putLittleEndian32(record, 0, quint32(56 + text.size() + 1));
    for (const qint64 offset : { 16, 20, 24, 28 })
        testsupport::putLittleEndian32(record, offset, 56);
    return record + text + '\0';
}

} // namespace

void TestBinaryCookieReader::readStopsAtItsTextBudget()
{
    BinaryCookieWriter writer;
    for (int i = 0; i < 5; ++i)
        writer.addRaw(sharedTextRecord(QByteArray(1000, char('a' + i))));
    const QByteArray file = writer.toBytes();
    CookieMemoryBytes bytes(file);
    // Each record gives four texts of 1,000 bytes: 10,000 bytes hold two of them.
    const BinaryCookieRead read = readBinaryCookies(bytes, { CookieRecordLimit, 10000 });
    QCOMPARE(read.records.size(), size_t(2));
    QCOMPARE(read.records[1]->fileValue(), QString(1000, QLatin1Char('b')));
    QVERIFY(read.limitReached);
    QVERIFY(!read.whole);
    QCOMPARE(read.textBytes, qsizetype(8000));
    const BinaryCookieRead all = readBinaryCookies(bytes, { CookieRecordLimit, 20000 });
    QCOMPARE(all.records.size(), size_t(5));
    QVERIFY(all.whole && !all.limitReached);
}

void TestBinaryCookieReader::recordsSharingTheirTextsStayWithinTheBudgetAndAnAddressSpaceCap()
{
    // 32 records of 16 MiB, the four texts of each starting at the same offset: read whole,
    // their texts would take 2 GiB. One page, laid out in place.
    constexpr int Records = 32;
    const qsizetype text = qsizetype(BinaryCookieTextLimit);
    const qsizetype recordSize = 56 + text + 1;
    const qsizetype table = 8 + 4 * Records + 4;
    const qsizetype pageStart = 12;
    QByteArray file(pageStart + table + Records * recordSize, 'x');
    std::memcpy(file.data(), "cook", 4);
    testsupport::putBigEndian32(file, 4, 1);
    testsupport::putBigEndian32(file, 8, quint32(table + Records * recordSize));
    std::memcpy(file.data() + pageStart, "\x00\x00\x01\x00", 4);
    testsupport::putLittleEndian32(file, pageStart + 4, Records);
    for (int r = 0; r < Records; ++r) {
        const qsizetype start = pageStart + table + r * recordSize;
        testsupport::putLittleEndian32(
            file, pageStart + 8 + 4 * r, quint32(table + r * recordSize));
        std::memcpy(file.data() + start, sharedTextRecord(QByteArray()).constData(), 56);
        testsupport::putLittleEndian32(file, start, quint32(recordSize));
        file[start + recordSize - 1] = '\0';
    }
    testsupport::putLittleEndian32(file, pageStart + 8 + 4 * Records, 0);

    const testsupport::CappedRun run = testsupport::runWithinAddressSpace(
        [&file] {
            CookieMemoryBytes bytes(file);
            const BinaryCookieRead read = readBinaryCookies(bytes);
            return read.limitReached && !read.whole && read.records.size() == 8
                && read.textBytes == CookieTextBudget
                && read.records[7]->fileValue()->size() == qsizetype(BinaryCookieTextLimit);
        },
        quint64(1) << 30);
    QVERIFY2(run.ok, qPrintable(run.how));
}

void TestBinaryCookieReader::textLongerThanItsLimitIsCutAtACharacter()
{
    // A character of two bytes straddles the limit.
    const QByteArray value
        = QByteArray(qsizetype(BinaryCookieTextLimit) - 1, 'a') + "\xC3\xA9" + "bbbb";
    BinaryCookie c = cookie("h", "n", value);
    c.order = { BinaryCookieText::Host, BinaryCookieText::Name, BinaryCookieText::Path,
        BinaryCookieText::Value };
    TempMacRoot root;
    const QString path = root.writeFile(QStringLiteral("c"), BinaryCookieWriter().add(c).toBytes());
    const BinaryCookieRead read = readBinaryCookieFile(path);
    QCOMPARE(read.records.size(), size_t(1));
    QCOMPARE(read.cutTexts, 1);
    QCOMPARE(read.records[0]->fileValue(), QString(qsizetype(BinaryCookieTextLimit) - 1, 'a'));
    QVERIFY(read.whole);

    AppDelegate app;
    platform::LogCapture log;
    app.ReadCookBinaryFileWithPath(path);
    QCOMPARE(log.lines(),
        QStringList { QStringLiteral("Cut 1 of the texts of \"%1\" to their first 16777216 bytes")
                          .arg(path) });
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
    std::fclose(file);

    // A page-size table that the file cannot hold adds nothing; one that fits adds its entries
    // up to a page size of 0 or one whose page would end beyond the file.
    BinaryCookieWriter writer;
    writer.add(cookie("a", "a1", "1"));
    writer.page().add(cookie("b", "b1", "2"));
    writer.page().add(cookie("c", "c1", "3"));
    BinaryCookieLayout layout;
    QByteArray bytes = writer.toBytes(&layout);
    // The entries added and the position after them.
    const auto pageSizesOf = [&](const QByteArray &fileBytes, quint32 count) {
        const QString pages = root.writeFile(QStringLiteral("pages"), fileBytes);
        FILE *pagesFile = std::fopen(QFile::encodeName(pages).constData(), "rb");
        app.pagesizeArray->clear();
        quint64 position = 8;
        app.PutPageSizeIntoArrayWithPageSize_withCurrnetOffset_withFileHandle(
            count, &position, pagesFile);
        std::fclose(pagesFile);
        QStringList entries;
        for (const qint64 size : *app.pagesizeArray)
            entries << QString::number(size);
        return entries.join(QLatin1Char(' ')) + QStringLiteral(" at %1").arg(position);
    };
    const qint64 first = layout.pageOffsets[1] - layout.pageOffsets[0];
    const qint64 second = layout.pageOffsets[2] - layout.pageOffsets[1];
    const qint64 third = layout.footerOffset - layout.pageOffsets[2];
    QCOMPARE(pageSizesOf(bytes, 0x40000000), QStringLiteral(" at 8"));
    QCOMPARE(
        pageSizesOf(bytes, 3), QStringLiteral("%1 %2 %3 at 20").arg(first).arg(second).arg(third));
    testsupport::putBigEndian32(bytes, 16, 0);
    QCOMPARE(pageSizesOf(bytes, 3), QStringLiteral("%1 %2 at 16").arg(first).arg(second));
    testsupport::putBigEndian32(bytes, 8, 0x7FFFFFFF);
    QCOMPARE(pageSizesOf(bytes, 3), QStringLiteral(" at 8"));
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
