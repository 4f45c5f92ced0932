#include "trash/PutBackList.h"

#include <algorithm>

#include <QHashFunctions>
#include <QVarLengthArray>
#include <QtEndian>

#include "platform/FileManager.h"
#include "trash/DsStoreReader.h"

namespace {

constexpr qsizetype MaxEntries = 1 << 30; // so that the table's indices fit in 32 bits

quint16 unitAt(QByteArrayView units, qsizetype i)
{
    return qFromBigEndian<quint16>(units.data() + 2 * i);
}

// Seeded per process, so that a crafted file cannot know which names collide.
quint32 nameHash(QByteArrayView units)
{
    return quint32(qHashBits(units.data(), size_t(units.size()), QHashSeed::globalSeed()));
}

} // namespace

PutBackList PutBackList::fromRecordFile(const QByteArray &bytes)
{
    PutBackList list;
    list.m_bytes = bytes;
    const bool valid = DsStoreReader::forEachRecord(list.m_bytes, [&](const DsStoreRecord &r) {
        if (r.code != dsStoreCode("ptbL") || r.type != dsStoreCode("ustr"))
            return;
        Entry entry { r.value, r.name, nameHash(r.name) };
        if (!entry.folder.isEmpty() && unitAt(entry.folder, entry.folder.size() / 2 - 1) == '/')
            entry.folder.chop(2);
        entry.leadingSlash = entry.folder.isEmpty() || unitAt(entry.folder, 0) != '/';
        list.m_entries.push_back(entry);
    });
    if (!valid || list.m_entries.empty() || list.size() > MaxEntries)
        return {};

    size_t slotCount = 2;
    while (slotCount < size_t(list.size()) * 2)
        slotCount *= 2;
    list.m_firstEntryForName.assign(slotCount, -1);
    const size_t mask = slotCount - 1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry &entry = list.m_entries[i];
        for (size_t slot = entry.nameHash & mask;; slot = (slot + 1) & mask) {
            const qint32 taken = list.m_firstEntryForName[slot];
            if (taken < 0) {
                list.m_firstEntryForName[slot] = qint32(i);
                break;
            }
            const Entry &first = list.m_entries[taken];
            if (first.nameHash == entry.nameHash && first.name == entry.name)
                break; // an earlier record names the same item
        }
    }
    return list;
}

PutBackList PutBackList::fromRecordFile(QByteArrayView bytes)
{
    return fromRecordFile(bytes.toByteArray());
}

PutBackList PutBackList::fromRecordFilePath(const QString &path)
{
    const std::optional<QByteArray> bytes
        = platform::FileManager::defaultManager().contentsOfRegularFileAtPath(
            path, AddressableFileSize);
    return bytes ? fromRecordFile(*bytes) : PutBackList();
}

QString PutBackList::text(const Entry &entry, const QString &prefix)
{
    const qsizetype folderLength = entry.folder.size() / 2;
    const qsizetype nameLength = entry.name.size() / 2;
    QString out(prefix.size() + qsizetype(entry.leadingSlash) + folderLength + (folderLength > 0)
            + nameLength,
        Qt::Uninitialized);
    QChar *at = std::copy(prefix.cbegin(), prefix.cend(), out.data());
    if (entry.leadingSlash)
        *at++ = QLatin1Char('/');
    qFromBigEndian<quint16>(entry.folder.data(), folderLength, at);
    at += folderLength;
    if (folderLength > 0)
        *at++ = QLatin1Char('/');
    qFromBigEndian<quint16>(entry.name.data(), nameLength, at);
    return out;
}

QStringList PutBackList::entries() const
{
    QStringList out;
    out.reserve(size());
    for (const Entry &entry : m_entries)
        out.append(text(entry, QString()));
    return out;
}

QString PutBackList::locationFor(const QString &name, const QString &systemRoot) const
{
    if (name.isEmpty())
        return QStringLiteral("--");
    QVarLengthArray<char, 512> units(name.size() * 2);
    qToBigEndian<quint16>(name.utf16(), name.size(), units.data());
    const QByteArrayView key(units.data(), units.size());
    const qsizetype index = find(key, nameHash(key));
    return index < 0 ? QStringLiteral("--") : text(m_entries[index], systemRoot);
}

qsizetype PutBackList::find(QByteArrayView nameUnits, quint32 hash) const
{
    if (m_firstEntryForName.empty())
        return -1;
    const size_t mask = m_firstEntryForName.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const qint32 index = m_firstEntryForName[slot];
        if (index < 0)
            return -1;
        const Entry &entry = m_entries[index];
        if (entry.nameHash == hash && entry.name == nameUnits)
            return index;
    }
}
