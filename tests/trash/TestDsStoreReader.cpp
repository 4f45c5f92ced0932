#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include "tests/support/DsStoreWriter.h"
#include "tests/support/TestEnvironment.h"
#include "trash/DsStoreReader.h"
#include "trash/PutBackList.h"

using testsupport::DsStoreLayout;
using testsupport::DsStoreValue;
using testsupport::DsStoreWriter;

using Corruption = std::function<void(QByteArray &bytes, const DsStoreLayout &layout)>;
Q_DECLARE_METATYPE(Corruption)

namespace {

quint32 u32At(const QByteArray &bytes, qint64 at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

void setU32(QByteArray &bytes, qint64 at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

QString codeText(quint32 code)
{
    char text[4];
    qToBigEndian(code, text);
    return QString::fromLatin1(text, 4);
}

// "name/code" of every record, in the order read.
QStringList keys(const DsStoreReader &reader)
{
    QStringList out;
    for (const DsStoreRecord &record : reader.records())
        out << record.fileName() + QLatin1Char('/') + codeText(record.code);
    return out;
}

// A reader over a heap copy of exactly the file's size, so that AddressSanitizer sees any read
// past its end. The copy lives as long as the records that point into it.
struct ExactRead
{
    explicit ExactRead(QByteArrayView bytes)
        : copy(bytes.begin(), bytes.end())
        , reader(QByteArrayView(copy.data(), qsizetype(copy.size())))
    { }
    std::vector<char> copy;
    DsStoreReader reader;
};

QString itemName(int i)
{
    return QStringLiteral("item-%1.txt").arg(i, 5, 10, QLatin1Char('0'));
}

QString itemFolder(int i)
{
    return QStringLiteral("Users/someone/Folder %1/").arg(i);
}

// `count` put-backs, added in reverse so that the writer has to sort them.
DsStoreWriter putBacks(int count, int nodeSize)
{
    DsStoreWriter writer;
    writer.setNodeSize(nodeSize);
    for (int i = count - 1; i >= 0; --i)
        writer.addPutBack(itemName(i), itemFolder(i));
    return writer;
}

QStringList putBackKeys(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << itemName(i) + QStringLiteral("/ptbL") << itemName(i) + QStringLiteral("/ptbN");
    return out;
}

qint64 nodeOffset(const DsStoreLayout &layout, quint32 id)
{
    return layout.nodeOffsets.value(id, -1);
}

// The id of the leftmost leaf, following each internal node's first child.
quint32 firstLeaf(const QByteArray &bytes, const DsStoreLayout &layout)
{
    quint32 id = layout.rootNodeId;
    while (u32At(bytes, nodeOffset(layout, id)) != 0)
        id = u32At(bytes, nodeOffset(layout, id) + 8);
    return id;
}

} // namespace

class TestDsStoreReader : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryValueType();
    void writerSortsNamesAsTheFinder();
    void writerLaysOutARealBuddyStore();
    void readsEveryRecordOfTheTreeInOrder_data();
    void readsEveryRecordOfTheTreeInOrder();
    void masterBlockCountsAreNotTrusted();
    void staleRecordInFreeBlockIsNotRead();
    void malformedFileGivesNoRecords_data();
    void malformedFileGivesNoRecords();
    void damagedNodeGivesUpOnlyItsOwnRecords_data();
    void damagedNodeGivesUpOnlyItsOwnRecords();
    void everyTruncationGivesOnlyWholeNodes();
    void randomlyMutatedFilesNeverCrashTheReaders();
};

void TestDsStoreReader::readsEveryValueType()
{
    DsStoreWriter writer;
    writer.add(QStringLiteral("v"), "ustr", DsStoreValue::ustr(QStringLiteral("Grüße 文件 🎉")));
    writer.add(QStringLiteral("v"), "blob", DsStoreValue::blob(QByteArray("\x01\x02\x03", 3)));
    writer.add(QStringLiteral("v"), "long", DsStoreValue::longValue(0x11223344));
    writer.add(QStringLiteral("v"), "shor", DsStoreValue::shor(0x5566));
    writer.add(QStringLiteral("v"), "bool", DsStoreValue::boolean(true));
    writer.add(QStringLiteral("v"), "type", DsStoreValue::type("icnv"));
    writer.add(QStringLiteral("v"), "comp", DsStoreValue::comp(0x0102030405060708ull));
    writer.add(QStringLiteral("v"), "dutc", DsStoreValue::dutc(0x8877665544332211ull));
    writer.add(QStringLiteral("v"), "zemp", DsStoreValue::blob({})); // an empty value last

    const QByteArray bytes = writer.toBytes();
    const DsStoreReader reader(bytes);
    QVERIFY(reader.isValid());
    const std::vector<DsStoreRecord> &records = reader.records();
    QCOMPARE(records.size(), size_t(9));

    std::map<QString, const DsStoreRecord *> byCode;
    for (const DsStoreRecord &record : records) {
        QCOMPARE(record.fileName(), QStringLiteral("v"));
        byCode[codeText(record.code)] = &record;
    }
    const auto value = [&](const char *code) { return byCode.at(code)->value.toByteArray(); };
    QCOMPARE(byCode.at("ustr")->text(), QStringLiteral("Grüße 文件 🎉"));
    QCOMPARE(codeText(byCode.at("ustr")->type), QStringLiteral("ustr"));
    QCOMPARE(value("blob"), QByteArray("\x01\x02\x03", 3));
    QCOMPARE(byCode.at("blob")->text(), QString());
    QCOMPARE(value("long"), QByteArray("\x11\x22\x33\x44", 4));
    QCOMPARE(value("shor"), QByteArray("\x00\x00\x55\x66", 4));
    QCOMPARE(value("bool"), QByteArray("\x01", 1));
    QCOMPARE(value("type"), QByteArray("icnv"));
    QCOMPARE(value("comp"), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    QCOMPARE(value("dutc"), QByteArray("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
    QCOMPARE(value("zemp"), QByteArray());
}

void TestDsStoreReader::writerSortsNamesAsTheFinder()
{
    // Case-sensitive order would put "Beta" before "alpha" and "Émile" before "éclair".
    DsStoreWriter writer;
    for (const char *name : { "Émile", "zeta", "éclair", "Beta", "alpha" })
        writer.add(QString::fromUtf8(name), "ptbN", DsStoreValue::ustr(QStringLiteral("x")));
    writer.add(QStringLiteral("zeta"), "ptbL", DsStoreValue::ustr(QStringLiteral("x")));

    const QByteArray bytes = writer.toBytes();
    const QStringList expected { "alpha/ptbN", "Beta/ptbN", "zeta/ptbL", "zeta/ptbN", "éclair/ptbN",
        "Émile/ptbN" };
    QCOMPARE(keys(DsStoreReader(bytes)), expected);
}

// Checks the writer's output against the format rather than against the reader: the header, the
// bookkeeping block, the master block, and a buddy allocation whose used and free blocks tile the
// whole store.
void TestDsStoreReader::writerLaysOutARealBuddyStore()
{
    DsStoreWriter writer = putBacks(300, 512);
    writer.setStaleFreeBlock(QByteArray(100, 'S'));
    DsStoreLayout layout;
    const QByteArray bytes = writer.toBytes(&layout);

    QCOMPARE(bytes.left(8), QByteArray("\0\0\0\1Bud1", 8));
    const quint32 bookkeeping = u32At(bytes, 8);
    QCOMPARE(u32At(bytes, 16), bookkeeping);
    QCOMPARE(qint64(bookkeeping) + 4, layout.bookkeepingOffset);

    const qint64 bk = layout.bookkeepingOffset;
    const quint32 blockCount = u32At(bytes, bk);
    QCOMPARE(u32At(bytes, bk + 4), 0u);
    QCOMPARE(blockCount, quint32(2 + layout.nodeOffsets.size()));
    std::vector<std::pair<qint64, qint64>> blocks { { 0, 32 } }; // the header
    for (quint32 id = 0; id < blockCount; ++id) {
        const quint32 address = u32At(bytes, bk + 8 + id * 4);
        blocks.emplace_back(address & ~0x1Fu, qint64(1) << (address & 0x1F));
    }
    QCOMPARE(blocks[1].first, qint64(bookkeeping));
    QCOMPARE(blocks[1].second, qint64(u32At(bytes, 12)));
    QCOMPARE(blocks[2].first + 4, layout.masterOffset);
    for (quint32 id = 2; id < blockCount; ++id) {
        QCOMPARE(blocks[id + 1].first + 4, nodeOffset(layout, id));
        QCOMPARE(blocks[id + 1].second, qint64(layout.nodeSize));
    }
    qint64 pos = bk + 8 + (blockCount + 255) / 256 * 256 * 4;
    for (quint32 id = blockCount; id < (blockCount + 255) / 256 * 256; ++id)
        QCOMPARE(u32At(bytes, bk + 8 + id * 4), 0u);
    QCOMPARE(u32At(bytes, pos), 1u);
    QCOMPARE(bytes.mid(pos + 4, 5), QByteArray("\4DSDB"));
    QCOMPARE(u32At(bytes, pos + 9), 1u);
    pos += 13;

    bool staleIsInFreeBlock = false;
    const qint64 staleStore = layout.staleOffset - 4;
    for (int n = 0; n < 32; ++n) {
        const quint32 count = u32At(bytes, pos);
        pos += 4;
        for (quint32 i = 0; i < count; ++i, pos += 4) {
            const qint64 offset = u32At(bytes, pos);
            blocks.emplace_back(offset, qint64(1) << n);
            staleIsInFreeBlock |= offset <= staleStore && staleStore + 100 <= offset + (1ll << n);
        }
    }
    QVERIFY(pos <= bk + u32At(bytes, 12));
    QVERIFY(staleIsInFreeBlock);
    QCOMPARE(bytes.mid(layout.staleOffset, 100), QByteArray(100, 'S'));

    std::sort(blocks.begin(), blocks.end());
    qint64 next = 0, usedEnd = 0;
    for (const auto &[offset, size] : blocks) {
        QCOMPARE(offset % size, qint64(0));
        QCOMPARE(offset, next);
        next = offset + size;
    }
    QCOMPARE(next, qint64(1) << 31);
    for (quint32 id = 0; id < blockCount; ++id) {
        const quint32 address = u32At(bytes, bk + 8 + id * 4);
        usedEnd = qMax(usedEnd, qint64(address & ~0x1Fu) + (1ll << (address & 0x1F)));
    }
    QCOMPARE(qint64(bytes.size()), 4 + qMax(usedEnd, staleStore + 100));

    const qint64 master = layout.masterOffset;
    QCOMPARE(u32At(bytes, master), layout.rootNodeId);
    QCOMPARE(u32At(bytes, master + 4), quint32(layout.internalLevels));
    QCOMPARE(u32At(bytes, master + 8), 600u);
    QCOMPARE(u32At(bytes, master + 12), quint32(layout.nodeOffsets.size()));
    QCOMPARE(u32At(bytes, master + 16), 0x1000u);
}

void TestDsStoreReader::readsEveryRecordOfTheTreeInOrder_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("nodeSize");
    QTest::addColumn<int>("minLevels");
    QTest::addColumn<int>("maxLevels");
    QTest::newRow("empty store") << 0 << 4096 << 0 << 0;
    QTest::newRow("one leaf") << 5 << 4096 << 0 << 0;
    QTest::newRow("two levels") << 40 << 4096 << 1 << 1;
    QTest::newRow("512-byte nodes, many levels") << 600 << 512 << 3 << 10;
    QTest::newRow("4096-byte nodes, 20000 items") << 20000 << 4096 << 2 << 4;
}

void TestDsStoreReader::readsEveryRecordOfTheTreeInOrder()
{
    QFETCH(int, items);
    QFETCH(int, nodeSize);
    QFETCH(int, minLevels);
    QFETCH(int, maxLevels);

    DsStoreLayout layout;
    const QByteArray bytes = putBacks(items, nodeSize).toBytes(&layout);
    QVERIFY(layout.internalLevels >= minLevels);
    QVERIFY(layout.internalLevels <= maxLevels);

    const ExactRead read(bytes);
    const DsStoreReader &reader = read.reader;
    QVERIFY(reader.isValid());
    QVERIFY(reader.isWhole());
    QCOMPARE(keys(reader), putBackKeys(items));
    QCOMPARE(PutBackList::fromRecordFile(QByteArrayView(bytes)).recordFile(),
        PutBackList::RecordFile::Whole);
    for (size_t i = 0; i < reader.records().size(); i += 2)
        QCOMPARE(reader.records()[i].text(), itemFolder(int(i / 2)));
}

void TestDsStoreReader::masterBlockCountsAreNotTrusted()
{
    DsStoreLayout layout;
    QByteArray bytes = putBacks(200, 512).toBytes(&layout);
    setU32(bytes, layout.masterOffset + 4, 0); // levels
    setU32(bytes, layout.masterOffset + 8, 1); // records
    setU32(bytes, layout.masterOffset + 12, 0); // nodes
    QCOMPARE(keys(DsStoreReader(bytes)), putBackKeys(200));
}

void TestDsStoreReader::staleRecordInFreeBlockIsNotRead()
{
    DsStoreWriter writer;
    writer.addPutBack(QStringLiteral("kept.txt"), QStringLiteral("Users/someone/Desktop/"));
    writer.setStaleFreeBlock(DsStoreWriter::encodeRecord(QStringLiteral("ghost.txt"), "ptbL",
                                 DsStoreValue::ustr(QStringLiteral("Users/someone/Old/")))
        + DsStoreWriter::encodeRecord(
            QStringLiteral("ghost.txt"), "ptbN", DsStoreValue::ustr(QStringLiteral("ghost.txt"))));
    DsStoreLayout layout;
    const QByteArray bytes = writer.toBytes(&layout);
    QVERIFY(layout.staleOffset > 0);
    QVERIFY(bytes.contains(QByteArray("ptbNustr")));

    const DsStoreReader reader(bytes);
    QCOMPARE(keys(reader), (QStringList { "kept.txt/ptbL", "kept.txt/ptbN" }));
    QVERIFY(reader.isWhole()); // a free block is no part of the tree
}

void TestDsStoreReader::malformedFileGivesNoRecords_data()
{
    QTest::addColumn<Corruption>("corrupt");
    QTest::newRow("empty file") << Corruption(
        [](QByteArray &b, const DsStoreLayout &) { b.clear(); });
    QTest::newRow("not Bud1") << Corruption(
        [](QByteArray &b, const DsStoreLayout &) { b[7] = '2'; });
    QTest::newRow("header offsets differ") << Corruption(
        [](QByteArray &b, const DsStoreLayout &) { setU32(b, 16, u32At(b, 8) + 32); });
    QTest::newRow("bookkeeping past end") << Corruption([](QByteArray &b, const DsStoreLayout &) {
        setU32(b, 8, quint32(b.size()));
        setU32(b, 16, quint32(b.size()));
    });
    QTest::newRow("block count past end") << Corruption(
        [](QByteArray &b, const DsStoreLayout &l) { setU32(b, l.bookkeepingOffset, 0xFFFFFFFF); });
    QTest::newRow("no DSDB entry") << Corruption([](QByteArray &b, const DsStoreLayout &l) {
        const qsizetype at = b.indexOf("\4DSDB", l.bookkeepingOffset);
        b[at + 4] = 'X';
    });
    QTest::newRow("DSDB id out of range") << Corruption([](QByteArray &b, const DsStoreLayout &l) {
        setU32(b, b.indexOf("\4DSDB", l.bookkeepingOffset) + 5, 0x10000);
    });
    QTest::newRow("root id out of range") << Corruption(
        [](QByteArray &b, const DsStoreLayout &l) { setU32(b, l.masterOffset, 0xFFFFFFFF); });
    QTest::newRow("root block past end") << Corruption([](QByteArray &b, const DsStoreLayout &l) {
        setU32(b, l.bookkeepingOffset + 8 + l.rootNodeId * 4, 0x7FFFFFE0 | 9);
    });
    QTest::newRow("chain deeper than any real tree")
        << Corruption([](QByteArray &b, const DsStoreLayout &l) {
               // Nodes 2..41 become internal nodes without records, each leading to the next.
               setU32(b, l.masterOffset, 2);
               for (quint32 id = 2; id < 42; ++id) {
                   setU32(b, nodeOffset(l, id), id + 1);
                   setU32(b, nodeOffset(l, id) + 4, 0);
               }
           });
}

void TestDsStoreReader::malformedFileGivesNoRecords()
{
    QFETCH(Corruption, corrupt);
    DsStoreLayout layout;
    QByteArray bytes = putBacks(600, 512).toBytes(&layout);
    QVERIFY(layout.internalLevels >= 2);
    QVERIFY(DsStoreReader(bytes).isValid());

    corrupt(bytes, layout);
    const ExactRead read(bytes);
    QVERIFY(read.reader.records().empty());
    QVERIFY(!read.reader.isWhole());
    const PutBackList list = PutBackList::fromRecordFile(QByteArrayView(bytes));
    QVERIFY(list.isEmpty());
    QCOMPARE(list.recordFile(), PutBackList::RecordFile::Unreadable);
}

void TestDsStoreReader::damagedNodeGivesUpOnlyItsOwnRecords_data()
{
    QTest::addColumn<Corruption>("corrupt");
    QTest::addColumn<bool>("firstLeafOnly"); // exactly the first leaf's records are lost
    const auto leafRecord = [](const QByteArray &bytes, const DsStoreLayout &layout) {
        return nodeOffset(layout, firstLeaf(bytes, layout)) + 8;
    };
    QTest::newRow("unknown value type") << Corruption([=](QByteArray &b, const DsStoreLayout &l) {
        const qint64 record = leafRecord(b, l);
        b.replace(record + 4 + 2 * u32At(b, record) + 4, 4, "abcd");
    }) << true;
    QTest::newRow("name runs past node") << Corruption([=](QByteArray &b, const DsStoreLayout &l) {
        setU32(b, leafRecord(b, l), 0x7FFFFFFF);
    }) << true;
    QTest::newRow("ustr runs past node") << Corruption([=](QByteArray &b, const DsStoreLayout &l) {
        const qint64 record = leafRecord(b, l);
        setU32(b, record + 4 + 2 * u32At(b, record) + 8, 0x40000000);
    }) << true;
    QTest::newRow("leaf count huge") << Corruption([=](QByteArray &b, const DsStoreLayout &l) {
        setU32(b, leafRecord(b, l) - 4, 0xFFFFFFF0);
    }) << true;
    QTest::newRow("node count huge") << Corruption([](QByteArray &b, const DsStoreLayout &l) {
        setU32(b, nodeOffset(l, l.rootNodeId) + 4, 0xFFFFFFF0);
    }) << false;
    QTest::newRow("child is the node itself") << Corruption(
        [](QByteArray &b, const DsStoreLayout &l) {
            setU32(b, nodeOffset(l, l.rootNodeId) + 8, l.rootNodeId);
        }) << false;
    QTest::newRow("grandchild is the root") << Corruption(
        [](QByteArray &b, const DsStoreLayout &l) {
            const quint32 child = u32At(b, nodeOffset(l, l.rootNodeId) + 8);
            setU32(b, nodeOffset(l, child) + 8, l.rootNodeId);
        }) << false;
}

void TestDsStoreReader::damagedNodeGivesUpOnlyItsOwnRecords()
{
    QFETCH(Corruption, corrupt);
    QFETCH(bool, firstLeafOnly);
    constexpr int Items = 600;
    DsStoreLayout layout;
    QByteArray bytes = putBacks(Items, 512).toBytes(&layout);
    const QStringList all = putBackKeys(Items);
    const qsizetype firstLeafRecords
        = qsizetype(u32At(bytes, nodeOffset(layout, firstLeaf(bytes, layout)) + 4));
    corrupt(bytes, layout);

    const ExactRead read(bytes);
    const QStringList found = keys(read.reader);
    QVERIFY(read.reader.isValid());
    QVERIFY(!read.reader.isWhole());
    QVERIFY(!found.isEmpty() && found.size() < all.size());
    // Nothing invented, nothing twice: every record found is one of the file's own.
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), found.size());
    for (const QString &key : found)
        QVERIFY2(all.contains(key), qPrintable(key));
    if (firstLeafOnly)
        QCOMPARE(found, all.mid(firstLeafRecords));

    // Every item whose put-back record was read soundly keeps its location; the others have none,
    // and the list says that it was not read whole.
    const PutBackList list = PutBackList::fromRecordFile(QByteArrayView(bytes));
    QCOMPARE(list.recordFile(), PutBackList::RecordFile::Unreadable);
    for (int i = 0; i < Items; ++i) {
        const bool kept = found.contains(itemName(i) + QStringLiteral("/ptbL"));
        QCOMPARE(list.locationFor(itemName(i), QString()),
            kept ? "/" + itemFolder(i).chopped(1) + "/" + itemName(i) : QStringLiteral("--"));
    }
}

void TestDsStoreReader::everyTruncationGivesOnlyWholeNodes()
{
    // Three levels of small nodes, so that a cut can fall after some nodes and before others.
    DsStoreWriter writer = putBacks(40, 512);
    writer.add(itemName(1), "Iloc", DsStoreValue::blob(QByteArray(16, '\7')));
    DsStoreLayout layout;
    const QByteArray bytes = writer.toBytes(&layout);
    QVERIFY(layout.internalLevels >= 1);
    const QStringList all = keys(DsStoreReader(bytes));
    QCOMPARE(all.size(), 81);

    qsizetype shortestComplete = -1;
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        const ExactRead read(QByteArrayView(bytes).first(length));
        const QStringList found = keys(read.reader);
        // A cut file reads whole exactly when it lost nothing.
        QCOMPARE(read.reader.isWhole(), found.size() == all.size());
        // What is read of a cut file is the records of whole nodes, in their order.
        qsizetype at = 0;
        for (const QString &key : found) {
            at = all.indexOf(key, at);
            QVERIFY2(at >= 0, qPrintable(QString::number(length) + ": " + key));
            ++at;
        }
        if (found.size() == all.size() && shortestComplete < 0)
            shortestComplete = length;
    }
    // A cut in a block's unused tail loses nothing; a cut through any part that is read, does.
    QVERIFY(shortestComplete > 36);
    for (qsizetype length = shortestComplete; length <= bytes.size(); ++length)
        QCOMPARE(ExactRead(QByteArrayView(bytes).first(length)).reader.records().size(),
            size_t(all.size()));
}

void TestDsStoreReader::randomlyMutatedFilesNeverCrashTheReaders()
{
    DsStoreLayout layout;
    const QByteArray original = putBacks(120, 512).toBytes(&layout);
    // Where a changed byte does the most harm: the header, the bookkeeping block's start and its
    // directory, the master block and the node headers.
    std::vector<qint64> structure;
    for (qint64 i = 0; i < 36; ++i)
        structure.push_back(i);
    const qint64 directory = original.indexOf("\4DSDB", layout.bookkeepingOffset) - 4;
    for (qint64 i = 0; i < 64; ++i)
        structure.insert(structure.end(), { layout.bookkeepingOffset + i, directory + i % 13 });
    for (qint64 i = 0; i < 20; ++i)
        structure.push_back(layout.masterOffset + i);
    for (const qint64 node : layout.nodeOffsets) {
        for (qint64 i = 0; i < 16; ++i)
            structure.push_back(node + i);
    }

    std::mt19937 random(20240611);
    const auto below
        = [&](qint64 n) { return std::uniform_int_distribution<qint64>(0, n - 1)(random); };
    const char interesting[] = { 0, 1, 2, 0x1F, 0x20, 0x7F, char(0x80), char(0xFF) };
    int stillValid = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        QByteArray bytes = original;
        for (int change = int(below(4)); change >= 0; --change) {
            const qint64 at
                = below(2) ? structure[below(qint64(structure.size()))] : below(bytes.size());
            bytes[at] = below(2) ? interesting[below(sizeof interesting)] : char(below(256));
        }
        const ExactRead read(bytes);
        stillValid += read.reader.isValid();
        const PutBackList list = PutBackList::fromRecordFile(QByteArrayView(bytes));
        QVERIFY(read.reader.isValid() || list.isEmpty());
        list.locationFor(itemName(0), QString());
    }
    QVERIFY(stillValid > 0);
}

DOVREL_TEST_MAIN(TestDsStoreReader)

#include "TestDsStoreReader.moc"
