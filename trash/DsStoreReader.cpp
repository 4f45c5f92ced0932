#include "trash/DsStoreReader.h"

#include <QtEndian>

namespace {

// The buddy allocator's offsets count from byte 4 of the file.
constexpr qint64 StoreBase = 4;
// A B-tree whose nodes hold at least one record and two children cannot be deeper than this in a
// 2^31-byte store; anything deeper is a crafted file.
constexpr int MaxTreeDepth = 32;

QString fromUtf16BigEndian(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromBigEndian<quint16>(bytes.data(), text.size(), text.data());
    return text;
}

class Parser
{
public:
    explicit Parser(QByteArrayView file)
        : m_file(file)
    { }

    bool run(const DsStoreReader::Visitor &visit);

private:
    static bool readU32(QByteArrayView bytes, qint64 pos, quint32 *value);
    bool block(quint32 id, QByteArrayView *bytes) const;
    void walk(quint32 id, int depth, const DsStoreReader::Visitor &visit);
    bool readRecord(QByteArrayView node, qint64 *pos, DsStoreRecord *record);

    QByteArrayView m_file;
    QByteArrayView m_addresses; // the bookkeeping block's table, 4 bytes a block
    quint32 m_blockCount = 0;
    std::vector<bool> m_visited;
    // Bytes of nodes parsed so far. The nodes of a real file lie in disjoint blocks, so this never
    // exceeds the file's size; the walk of a crafted file with overlapping nodes ends there.
    qint64 m_parsed = 0;
    bool m_exhausted = false;
};

bool Parser::readU32(QByteArrayView bytes, qint64 pos, quint32 *value)
{
    if (pos < 0 || pos > bytes.size() - 4)
        return false;
    *value = qFromBigEndian<quint32>(bytes.data() + pos);
    return true;
}

// The bytes of block `id`, clamped to the end of the file.
bool Parser::block(quint32 id, QByteArrayView *bytes) const
{
    quint32 address = 0;
    if (id >= m_blockCount || !readU32(m_addresses, qint64(id) * 4, &address))
        return false;
    const qint64 start = StoreBase + qint64(address & ~0x1Fu);
    const qint64 size = qint64(1) << (address & 0x1F);
    if (start >= m_file.size())
        return false;
    *bytes = m_file.sliced(start, qMin(size, m_file.size() - start));
    return true;
}

bool Parser::run(const DsStoreReader::Visitor &visit)
{
    if (m_file.size() < 20 || m_file.sliced(4, 4) != QByteArrayView("Bud1"))
        return false;
    quint32 bookkeepingOffset = 0, bookkeepingSize = 0, offsetAgain = 0;
    readU32(m_file, 8, &bookkeepingOffset);
    readU32(m_file, 12, &bookkeepingSize);
    readU32(m_file, 16, &offsetAgain);
    const qint64 bookkeepingStart = StoreBase + bookkeepingOffset;
    if (bookkeepingOffset != offsetAgain || bookkeepingStart >= m_file.size())
        return false;
    const QByteArrayView bookkeeping = m_file.sliced(
        bookkeepingStart, qMin(qint64(bookkeepingSize), m_file.size() - bookkeepingStart));

    // Block count, a zero, then the addresses padded to a multiple of 256 entries.
    if (!readU32(bookkeeping, 0, &m_blockCount))
        return false;
    const qint64 tableEntries = (qint64(m_blockCount) + 255) / 256 * 256;
    qint64 pos = 8 + tableEntries * 4;
    if (pos > bookkeeping.size())
        return false;
    m_addresses = bookkeeping.sliced(8, qint64(m_blockCount) * 4);

    // The directory of named blocks; only DSDB matters.
    quint32 entries = 0;
    if (!readU32(bookkeeping, pos, &entries))
        return false;
    pos += 4;
    quint32 masterId = 0;
    bool found = false;
    for (quint32 i = 0; i < entries && !found; ++i) {
        if (pos >= bookkeeping.size())
            return false;
        const qint64 nameLength = quint8(bookkeeping[pos]);
        if (pos + 1 + nameLength + 4 > bookkeeping.size())
            return false;
        found = bookkeeping.sliced(pos + 1, nameLength) == QByteArrayView("DSDB");
        readU32(bookkeeping, pos + 1 + nameLength, &masterId);
        pos += 1 + nameLength + 4;
    }
    if (!found)
        return false;

    QByteArrayView master;
    quint32 rootId = 0;
    if (!block(masterId, &master) || !readU32(master, 0, &rootId))
        return false;
    m_visited.assign(m_blockCount, false);
    walk(rootId, 0, visit);
    return true;
}

// In order: a leaf's records; an internal node's (child, record) pairs and then its rightmost
// child P. A node that cannot be parsed gives none of its own records (past a record it cannot
// read, it cannot tell where the next one lies), but the children it names before that point and
// its rightmost child are walked all the same. A node out of range, reached twice (a cycle or a
// shared child) or deeper than any real tree is passed over.
void Parser::walk(quint32 id, int depth, const DsStoreReader::Visitor &visit)
{
    if (m_exhausted || depth > MaxTreeDepth || id >= m_blockCount || m_visited[id])
        return;
    m_visited[id] = true;
    QByteArrayView node;
    quint32 rightmost = 0, count = 0;
    if (!block(id, &node) || !readU32(node, 0, &rightmost) || !readU32(node, 4, &count))
        return;
    std::vector<quint32> children;
    std::vector<DsStoreRecord> records;
    bool sound = true;
    qint64 pos = 8;
    for (quint32 i = 0; i < count && sound; ++i) {
        if (rightmost != 0) {
            quint32 child = 0;
            sound = readU32(node, pos, &child);
            if (!sound)
                break;
            children.push_back(child);
            pos += 4;
        }
        DsStoreRecord record;
        sound = readRecord(node, &pos, &record);
        if (sound)
            records.push_back(record);
    }
    m_parsed += pos;
    if (m_parsed > m_file.size()) {
        m_exhausted = true;
        return;
    }
    if (rightmost == 0) {
        if (sound) {
            for (const DsStoreRecord &record : records)
                visit(record);
        }
        return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        walk(children[i], depth + 1, visit);
        if (sound)
            visit(records[i]);
    }
    walk(rightmost, depth + 1, visit);
}

bool Parser::readRecord(QByteArrayView node, qint64 *pos, DsStoreRecord *record)
{
    quint32 nameUnits = 0;
    if (!readU32(node, *pos, &nameUnits))
        return false;
    qint64 p = *pos + 4;
    const qint64 nameBytes = qint64(nameUnits) * 2;
    if (nameBytes + 8 > node.size() - p)
        return false;
    record->name = node.sliced(p, nameBytes);
    p += nameBytes;
    readU32(node, p, &record->code);
    readU32(node, p + 4, &record->type);
    p += 8;

    qint64 valueBytes = 0;
    switch (record->type) {
    case dsStoreCode("bool"):
        valueBytes = 1;
        break;
    case dsStoreCode("long"):
    case dsStoreCode("shor"):
    case dsStoreCode("type"):
        valueBytes = 4;
        break;
    case dsStoreCode("comp"):
    case dsStoreCode("dutc"):
        valueBytes = 8;
        break;
    case dsStoreCode("blob"):
    case dsStoreCode("ustr"): {
        quint32 length = 0;
        if (!readU32(node, p, &length))
            return false;
        p += 4;
        valueBytes = record->type == dsStoreCode("ustr") ? qint64(length) * 2 : qint64(length);
        break;
    }
    default:
        return false; // without the type's size the next record cannot be found
    }
    if (valueBytes > node.size() - p)
        return false;
    record->value = node.sliced(p, valueBytes);
    *pos = p + valueBytes;
    return true;
}

} // namespace

QString DsStoreRecord::fileName() const
{
    return fromUtf16BigEndian(name);
}

QString DsStoreRecord::text() const
{
    return type == dsStoreCode("ustr") ? fromUtf16BigEndian(value) : QString();
}

bool DsStoreReader::forEachRecord(QByteArrayView file, const Visitor &visit)
{
    return Parser(file).run(visit);
}

DsStoreReader::DsStoreReader(QByteArrayView file)
{
    m_valid
        = forEachRecord(file, [this](const DsStoreRecord &record) { m_records.push_back(record); });
    if (!m_valid)
        m_records.clear();
}
