#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

// A four-character code of the Finder's record file ("ptbL", "ustr") as the big-endian number it
// is stored as.
constexpr quint32 dsStoreCode(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16)
        | (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}

// One record of a .DS_Store. It holds views into the bytes it was read from and is valid only as
// long as they are.
struct DsStoreRecord
{
    QByteArrayView name; // the file name's UTF-16BE units, without the count
    quint32 code = 0; // dsStoreCode("ptbL") and the like
    quint32 type = 0; // dsStoreCode("ustr") and the like
    // The value's bytes: for ustr the UTF-16BE units and for blob the data (both without their
    // count); for the other types the fixed-size value itself (shor: all 4 bytes).
    QByteArrayView value;

    QString fileName() const;
    // The text of a ustr value; empty for other types.
    QString text() const;
};

// Reads the records of a .DS_Store through its structure: the buddy allocator's header and
// bookkeeping block, the DSDB directory entry, its master block and the B-tree below it, in the
// tree's (sorted) order. Free blocks are never looked at, whatever they hold.
//
// Every offset, size and count comes from the file and is checked against it. A block that runs
// past the end of the file is read up to that end. The file is malformed, and gives no records at
// all, when the way to the tree cannot be read: "Bud1" is not at offset 4, the header's two
// bookkeeping offsets differ, the bookkeeping block or DSDB or its master block is missing or
// lies outside the file. Below that, only what cannot be read is given up: a node that cannot be
// parsed (a record of a value type the reader does not know, so that it cannot find the next
// record; a record or a count that runs past its block) gives none of its own records, and a
// node that lies outside the file, is reached twice (a cycle or a shared child) or lies deeper
// than any real tree is passed over; every other node's records are read. The counts of the
// master block are not trusted and not needed.
//
// A reading is whole when nothing was given up: the way to the tree read, and every node reached
// read to its end. A file cut short, a damaged node, a node out of the file or reached twice:
// not whole, whatever records could still be read.
class DsStoreReader
{
public:
    // The same walk without collecting: hands the records read to `sink`, in file order, and
    // returns true, or returns false (having handed over nothing) for a malformed file. With
    // `code`, only the records of that code are handed over (all are read all the same).
    //
    // A sink has beginLeaf(), record(const DsStoreRecord &) and dropLeaf(). A leaf's records are
    // handed over as they are read, so that the sink does its work on each while the bytes are at
    // hand: beginLeaf() comes before them, and dropLeaf() when the leaf then turns out damaged (or
    // is where the walk of a crafted file ends), which asks to forget every record received since
    // beginLeaf(). The records of an internal node come only once the node is known to be whole.
    // A template, so that a sink's work on a record is compiled into the loop that reads them.
    // `whole`, when given, tells whether the reading was whole.
    template <typename Sink>
    static bool forEachRecord(
        QByteArrayView file, Sink &sink, std::optional<quint32> code = {}, bool *whole = nullptr);

    explicit DsStoreReader(QByteArrayView file);
    bool isValid() const { return m_valid; }
    bool isWhole() const { return m_whole; }
    // The records read, in file order; empty when the file is malformed.
    const std::vector<DsStoreRecord> &records() const { return m_records; }

private:
    class Store;
    template <typename Sink> class Walk;

    // The record at `pos` of a node (8 <= pos <= node.size()), and `pos` moved past it; false
    // when it runs past the node or has a value type whose size the reader does not know.
    static bool readRecord(QByteArrayView node, qint64 *pos, DsStoreRecord *record);
    static qint64 fixedValueSize(quint32 type);

    std::vector<DsStoreRecord> m_records;
    bool m_valid = false;
    bool m_whole = false;
};

// The buddy-allocated store, up to the B-tree's root: what the walk needs of the file.
class DsStoreReader::Store
{
public:
    // A B-tree whose nodes hold at least one record and two children cannot be deeper than this
    // in a 2^31-byte store; anything deeper is a crafted file.
    static constexpr int MaxTreeDepth = 32;

    explicit Store(QByteArrayView file)
        : m_file(file)
    { }
    // Reads the header, the bookkeeping block, the DSDB entry and the master block; false for a
    // malformed file.
    bool open();
    quint32 rootId() const { return m_rootId; }
    quint32 blockCount() const { return m_blockCount; }
    qint64 fileSize() const { return m_file.size(); }
    // The bytes of block `id`, clamped to the end of the file; false when it has none there.
    bool block(quint32 id, QByteArrayView *bytes) const;
    static bool readU32(QByteArrayView bytes, qint64 pos, quint32 *value);

private:
    QByteArrayView m_file;
    QByteArrayView m_addresses; // the bookkeeping block's table, 4 bytes a block
    quint32 m_blockCount = 0;
    quint32 m_rootId = 0;
};

template <typename Sink> class DsStoreReader::Walk
{
public:
    Walk(const Store &store, Sink &sink, std::optional<quint32> code)
        : m_store(store)
        , m_sink(sink)
        , m_all(!code)
        , m_code(code.value_or(0))
        , m_visited(store.blockCount(), false)
    { }

    // In order: a leaf's records; an internal node's (child, record) pairs and then its rightmost
    // child P. A node that cannot be parsed gives none of its own records (past a record it
    // cannot read, it cannot tell where the next one lies), but the children it names before that
    // point and its rightmost child are walked all the same. A node out of range, reached twice
    // (a cycle or a shared child) or deeper than any real tree is passed over.
    void walk(quint32 id, int depth)
    {
        if (m_exhausted || depth > Store::MaxTreeDepth || id >= m_visited.size() || m_visited[id]) {
            m_whole = false;
            return;
        }
        m_visited[id] = true;
        QByteArrayView node;
        quint32 rightmost = 0, count = 0;
        if (!m_store.block(id, &node) || !Store::readU32(node, 0, &rightmost)
            || !Store::readU32(node, 4, &count)) {
            m_whole = false;
            return;
        }
        if (rightmost == 0)
            walkLeaf(node, count);
        else
            walkInternalNode(node, count, rightmost, depth);
    }
    // Whether nothing was given up so far.
    bool whole() const { return m_whole; }

private:
    void walkLeaf(QByteArrayView node, quint32 count)
    {
        m_sink.beginLeaf();
        // In locals: the sink's work cannot change them, so they need not be read again.
        const bool all = m_all;
        const quint32 code = m_code;
        qint64 pos = 8;
        bool sound = true;
        DsStoreRecord record;
        for (quint32 i = 0; i < count && sound; ++i) {
            sound = readRecord(node, &pos, &record);
            if (sound && wanted(record, all, code))
                m_sink.record(record);
        }
        if (!parsed(pos) || !sound) {
            m_sink.dropLeaf();
            m_whole = false;
        }
    }

    void walkInternalNode(QByteArrayView node, quint32 count, quint32 rightmost, int depth)
    {
        const size_t firstRecord = m_records.size();
        const size_t firstChild = m_children.size();
        qint64 pos = 8;
        bool sound = true;
        for (quint32 i = 0; i < count && sound; ++i) {
            quint32 child = 0;
            sound = Store::readU32(node, pos, &child);
            if (!sound)
                break;
            m_children.push_back(child);
            pos += 4;
            sound = readRecord(node, &pos, &m_records.emplace_back());
            if (!sound)
                m_records.pop_back();
        }
        m_whole = m_whole && sound;
        if (parsed(pos)) {
            // By index: the walks below add to both buffers (and take their additions away).
            const size_t children = m_children.size() - firstChild;
            for (size_t i = 0; i < children; ++i) {
                walk(m_children[firstChild + i], depth + 1);
                if (sound && wanted(m_records[firstRecord + i], m_all, m_code))
                    m_sink.record(m_records[firstRecord + i]);
            }
            walk(rightmost, depth + 1);
        }
        m_records.resize(firstRecord);
        m_children.resize(firstChild);
    }

    // Counts `bytes` more of nodes parsed; false once they pass the file's size. The nodes of a
    // real file lie in disjoint blocks, so they never do; the walk of a crafted file with
    // overlapping nodes ends there.
    bool parsed(qint64 bytes)
    {
        m_parsed += bytes;
        m_exhausted = m_exhausted || m_parsed > m_store.fileSize();
        m_whole = m_whole && !m_exhausted;
        return !m_exhausted;
    }

    static bool wanted(const DsStoreRecord &record, bool all, quint32 code)
    {
        return all || record.code == code;
    }

    const Store &m_store;
    Sink &m_sink;
    const bool m_all; // hand over every record, or only those of m_code
    const quint32 m_code;
    std::vector<bool> m_visited;
    // The records and child ids of the internal nodes on the way from the root to the node being
    // walked, each node's above its parent's: one pair of buffers for the whole walk.
    std::vector<DsStoreRecord> m_records;
    std::vector<quint32> m_children;
    qint64 m_parsed = 0;
    bool m_exhausted = false;
    bool m_whole = true;
};

template <typename Sink>
bool DsStoreReader::forEachRecord(
    QByteArrayView file, Sink &sink, std::optional<quint32> code, bool *whole)
{
    if (whole)
        *whole = false;
    Store store(file);
    if (!store.open())
        return false;
    Walk<Sink> walk(store, sink, code);
    walk.walk(store.rootId(), 0);
    if (whole)
        *whole = walk.whole();
    return true;
}

Q_ALWAYS_INLINE bool DsStoreReader::readRecord(
    QByteArrayView node, qint64 *pos, DsStoreRecord *record)
{
    // Counts are u32 and sizes below 2^33, so no sum here overflows.
    const char *const bytes = node.data();
    const qint64 size = node.size();
    qint64 p = *pos;
    if (p > size - 4)
        return false;
    const qint64 nameBytes = qint64(qFromBigEndian<quint32>(bytes + p)) * 2;
    p += 4;
    if (nameBytes > size - p - 8) // the name, then the code and the type
        return false;
    record->name = QByteArrayView(bytes + p, nameBytes);
    p += nameBytes;
    record->code = qFromBigEndian<quint32>(bytes + p);
    const quint32 type = qFromBigEndian<quint32>(bytes + p + 4);
    record->type = type;
    p += 8;

    qint64 valueBytes = 0;
    if (type == dsStoreCode("ustr") || type == dsStoreCode("blob")) {
        if (p > size - 4)
            return false;
        // A ustr counts 16-bit units, a blob bytes.
        valueBytes = qint64(qFromBigEndian<quint32>(bytes + p)) << (type == dsStoreCode("ustr"));
        p += 4;
    } else {
        valueBytes = fixedValueSize(type);
        if (valueBytes < 0)
            return false; // without the type's size the next record cannot be found
    }
    if (valueBytes > size - p)
        return false;
    record->value = QByteArrayView(bytes + p, valueBytes);
    *pos = p + valueBytes;
    return true;
}

inline qint64 DsStoreReader::fixedValueSize(quint32 type)
{
    switch (type) {
    case dsStoreCode("bool"):
        return 1;
    case dsStoreCode("long"):
    case dsStoreCode("shor"):
    case dsStoreCode("type"):
        return 4;
    case dsStoreCode("comp"):
    case dsStoreCode("dutc"):
        return 8;
    default:
        return -1;
    }
}
