#include "trash/PutBackList.h"

#include <QFile>

#include "trash/DsStoreReader.h"

PutBackList PutBackList::fromRecordFile(QByteArrayView bytes)
{
    PutBackList list;
    const DsStoreReader reader(bytes);
    for (const DsStoreRecord &record : reader.records()) {
        if (record.code != dsStoreCode("ptbL") || record.type != dsStoreCode("ustr"))
            continue;
        QString folder = record.text();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const QString name = record.fileName();
        QString entry;
        entry.reserve(folder.size() + name.size() + 2);
        if (!folder.startsWith(QLatin1Char('/')))
            entry += QLatin1Char('/');
        if (!folder.isEmpty()) {
            entry += folder;
            entry += QLatin1Char('/');
        }
        entry += name;
        if (!list.m_firstEntryForName.contains(name))
            list.m_firstEntryForName.insert(name, list.m_entries.size());
        list.m_entries.append(entry);
    }
    return list;
}

PutBackList PutBackList::fromRecordFilePath(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0 || size > MaxFileSize)
        return {};
    const QByteArray bytes = file.read(size);
    return fromRecordFile(bytes);
}

QString PutBackList::locationFor(const QString &name, const QString &systemRoot) const
{
    if (name.isEmpty())
        return QStringLiteral("--");
    const auto it = m_firstEntryForName.constFind(name);
    if (it == m_firstEntryForName.constEnd())
        return QStringLiteral("--");
    return systemRoot + m_entries.at(it.value());
}
