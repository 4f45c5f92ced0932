#include "trash/DsStoreReader.h"

namespace {

// The buddy allocator's offsets count from byte 4 of the file.
constexpr qint64 StoreBase = 4;

QString fromUtf16BigEndian(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromBigEndian<quint16>(bytes.data(), text.size(), text.data());
    return text;
}

// Keeps every record, for DsStoreReader itself.
class RecordCollector
{
public:
    explicit RecordCollector(std::vector<DsStoreRecord> &records)
        : m_records(records)
    { }
    void beginLeaf() { m_leafStart = m_records.size(); }
    void record(const DsStoreRecord &record) { m_records.push_back(record); }
    void dropLeaf() { m_records.resize(m_leafStart); }

private:
    std::vector<DsStoreRecord> &m_records;
    size_t m_leafStart = 0;
};

} // namespace

bool DsStoreReader::Store::readU32(QByteArrayView bytes, qint64 pos, quint32 *value)
{
    if (pos < 0 || pos > bytes.size() - 4)
        return false;
    *value = qFromBigEndian<quint32>(bytes.data() + pos);
    return true;
}

bool DsStoreReader::Store::block(quint32 id, QByteArrayView *bytes) const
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

bool DsStoreReader::Store::open()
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
    return block(masterId, &master) && readU32(master, 0, &m_rootId);
}

QString DsStoreRecord::fileName() const
{
    return fromUtf16BigEndian(name);
}

QString DsStoreRecord::text() const
{
    return type == dsStoreCode("ustr") ? fromUtf16BigEndian(value) : QString();
}

DsStoreReader::DsStoreReader(QByteArrayView file)
{
    RecordCollector collector(m_records);
    m_valid = forEachRecord(file, collector, std::nullopt, &m_whole);
    if (!m_valid)
        m_records.clear();
}
