#include "trash/PutBackList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QHashFunctions>
#include <QVarLengthArray>
#include <QtEndian>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"
#include "trash/DsStoreReader.h"

namespace {

constexpr qsizetype MaxEntries = 1 << 30; // so that the table's indices fit in 32 bits

quint16 unitAt(QByteArrayView units, qsizetype i)
{
    return qFromBigEndian<quint16>(units.data() + 2 * i);
}

// Whether a name may change in the comparable form: a unit at U+0300 or above (below it, every
// text is in that form). The units' high bytes are ORed together without a branch, and the test
// is made on the result; a name of units of U+01xx and U+02xx passes too, which only costs it a
// normalisation that changes nothing.
bool mayNeedNormalising(QByteArrayView units)
{
    const char *const bytes = units.data();
    const qsizetype size = units.size();
    quint64 all = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        all |= word;
    }
    // The high bytes of the big-endian units lie at even offsets.
    all = qFromLittleEndian(all); // each byte where it lies, whatever the host's order
    quint64 high = all & 0x00FF00FF00FF00FFULL;
    high |= high >> 32;
    high |= high >> 16;
    quint8 highest = quint8(high);
    for (; i + 2 <= size; i += 2)
        highest |= quint8(bytes[i]);
    return highest >= 0x03;
}

QString fromUnits(QByteArrayView units)
{
    QString text(units.size() / 2, Qt::Uninitialized);
    qFromBigEndian<quint16>(units.data(), text.size(), text.data());
    return text;
}

QByteArray toUnits(const QString &text)
{
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    qToBigEndian<quint16>(text.utf16(), text.size(), units.data());
    return units;
}

// Seeded per process, so that a crafted file cannot know which names collide.
quint32 nameHash(QByteArrayView units, size_t seed)
{
    return quint32(qHashBits(units.data(), size_t(units.size()), seed));
}

} // namespace

// Makes an entry of each ptbL record that holds a text, hashing its name while its bytes are at
// hand.
class PutBackList::Collector
{
public:
    Collector(Entries &entries, std::vector<QByteArray> &comparableNames)
        : m_entries(entries)
        , m_comparableNames(comparableNames)
    { }

    void beginLeaf() { m_leafStart = m_entries.size(); }
    Q_ALWAYS_INLINE void record(const DsStoreRecord &record)
    {
        if (record.type != dsStoreCode("ustr"))
            return;
        const QByteArrayView name = comparable(record.name);
        Entry &entry = m_entries.append();
        entry.name = name.data();
        entry.nameUnits = quint32(name.size() / 2);
        entry.nameHash = nameHash(name, m_seed);
        entry.folderUnits = quint32(record.value.size() / 2);
        entry.folder = record.value.data();
    }
    void dropLeaf() { m_entries.truncate(m_leafStart); }

private:
    // The name's units in the comparable form: the stored ones when they are in it already.
    QByteArrayView comparable(QByteArrayView units)
    {
        if (!mayNeedNormalising(units))
            return units;
        const QString stored = fromUnits(units);
        const QString form = platform::comparableName(stored);
        if (form == stored)
            return units;
        m_comparableNames.push_back(toUnits(form));
        return m_comparableNames.back();
    }

    Entries &m_entries;
    std::vector<QByteArray> &m_comparableNames;
    const size_t m_seed = QHashSeed::globalSeed();
    qsizetype m_leafStart = 0;
};

void PutBackList::Entries::nextBlock()
{
    const size_t block = size_t(m_size >> BlockBits);
    if (block == m_blocks.size())
        m_blocks.emplace_back(new Entry[size_t(BlockMask) + 1]);
    m_free = m_blocks[block].get();
    m_blockEnd = m_free + BlockMask + 1;
}

void PutBackList::Entries::truncate(qsizetype size)
{
    m_size = size;
    m_free = m_blockEnd = nullptr;
    if ((size & BlockMask) != 0) {
        nextBlock();
        m_free += size & BlockMask;
    }
}

PutBackList PutBackList::unreadable(const QString &reason)
{
    PutBackList list;
    list.m_recordFile = RecordFile::Unreadable;
    list.m_unreadableReason = reason;
    return list;
}

PutBackList PutBackList::fromRecordFile(const QByteArray &bytes)
{
    PutBackList list;
    list.m_bytes = bytes;
    Collector collector(list.m_entries, list.m_comparableNames);
    bool whole = false;
    const bool valid
        = DsStoreReader::forEachRecord(list.m_bytes, collector, dsStoreCode("ptbL"), &whole);
    if (!valid || list.size() > MaxEntries)
        return unreadable(QStringLiteral("is damaged or cut short"));
    if (!whole) {
        list.m_recordFile = RecordFile::Unreadable;
        list.m_unreadableReason = QStringLiteral("is damaged or cut short");
    } else {
        list.m_recordFile = RecordFile::Whole;
    }
    if (list.isEmpty()) {
        list.m_bytes.clear();
        return list;
    }
    list.buildIndex();
    return list;
}

void PutBackList::buildIndex()
{
    size_t slotCount = 2;
    while (slotCount < size_t(size()) * 2)
        slotCount *= 2;
    m_firstEntryForName.resize(slotCount);
    Slot *const table = m_firstEntryForName.data();
    std::memset(static_cast<void *>(table), 0, slotCount * sizeof(Slot));
    const size_t mask = slotCount - 1;
    for (qsizetype i = 0; i < size(); ++i) {
        const Entry &entry = m_entries[i];
        for (size_t slot = entry.nameHash & mask;; slot = (slot + 1) & mask) {
            Slot &taken = table[slot];
            if (taken.entryPlusOne == 0) {
                taken = { entry.nameHash, quint32(i + 1) };
                break;
            }
            if (taken.nameHash == entry.nameHash
                && m_entries[taken.entryPlusOne - 1].nameBytes() == entry.nameBytes())
                break; // an earlier record names the same item
        }
    }
}

PutBackList PutBackList::fromRecordFile(QByteArrayView bytes)
{
    return fromRecordFile(bytes.toByteArray());
}

PutBackList PutBackList::fromRecordFilePath(const QString &path)
{
    if (!platform::isSystemPath(path))
        return PutBackList();
    const QByteArray systemPath = platform::encodePath(path);
    struct stat st
    {
    };
    if (::lstat(systemPath.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return PutBackList(); // nothing stands there
        return unreadable(QStringLiteral("cannot be examined"));
    }
    if (::stat(systemPath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return unreadable(QStringLiteral("is not a regular file"));
    const std::unique_ptr<QFile> file
        = platform::FileManager::defaultManager().openRegularFileForReading(path);
    if (!file)
        return unreadable(QStringLiteral("cannot be opened"));
    const auto tooLarge = [] {
        return unreadable(QStringLiteral("is larger than %1 bytes").arg(MaxRecordFileSize));
    };
    if (file->size() > MaxRecordFileSize)
        return tooLarge();
    // Read to the end rather than to the size seen, which may change meanwhile; never more than
    // one byte past the limit, which tells a file that grew past it.
    QByteArray bytes(file->size() + 1, Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > MaxRecordFileSize)
                return tooLarge();
            bytes.resize(qMin(MaxRecordFileSize + 1, qMax<qint64>(have * 2, 4096)));
        }
        const qint64 count = file->read(bytes.data() + have, bytes.size() - have);
        if (count < 0)
            return unreadable(QStringLiteral("cannot be read"));
        if (count == 0)
            break;
        have += count;
    }
    if (have > MaxRecordFileSize)
        return tooLarge();
    bytes.resize(have);
    return fromRecordFile(bytes);
}

QString PutBackList::text(const Entry &entry, const QString &prefix, QStringView name)
{
    QByteArrayView folder = entry.folderBytes();
    if (!folder.isEmpty() && unitAt(folder, folder.size() / 2 - 1) == '/')
        folder.chop(2);
    const bool leadingSlash = folder.isEmpty() || unitAt(folder, 0) != '/';
    const qsizetype folderLength = folder.size() / 2;
    const qsizetype nameLength = name.isNull() ? qsizetype(entry.nameUnits) : name.size();
    QString out(
        prefix.size() + qsizetype(leadingSlash) + folderLength + (folderLength > 0) + nameLength,
        Qt::Uninitialized);
    QChar *at = std::copy(prefix.cbegin(), prefix.cend(), out.data());
    if (leadingSlash)
        *at++ = QLatin1Char('/');
    qFromBigEndian<quint16>(folder.data(), folderLength, at);
    at += folderLength;
    if (folderLength > 0)
        *at++ = QLatin1Char('/');
    if (name.isNull())
        qFromBigEndian<quint16>(entry.name, nameLength, at);
    else
        std::copy(name.cbegin(), name.cend(), at);
    return out;
}

QStringList PutBackList::entries() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(text(m_entries[i], QString()));
    return out;
}

QString PutBackList::locationFor(const QString &name, const QString &systemRoot) const
{
    if (name.isEmpty())
        return QStringLiteral("--");
    const QString key = platform::comparableName(name);
    QVarLengthArray<char, 512> units(key.size() * 2);
    qToBigEndian<quint16>(key.utf16(), key.size(), units.data());
    const qsizetype index = find(QByteArrayView(units.data(), units.size()));
    return index < 0 ? QStringLiteral("--") : text(m_entries[index], systemRoot, name);
}

qsizetype PutBackList::find(QByteArrayView nameUnits) const
{
    if (m_firstEntryForName.empty())
        return -1;
    const quint32 hash = nameHash(nameUnits, QHashSeed::globalSeed());
    const size_t mask = m_firstEntryForName.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot &taken = m_firstEntryForName[slot];
        if (taken.entryPlusOne == 0)
            return -1;
        if (taken.nameHash == hash && m_entries[taken.entryPlusOne - 1].nameBytes() == nameUnits)
            return taken.entryPlusOne - 1;
    }
}
