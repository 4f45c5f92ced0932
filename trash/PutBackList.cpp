#include "trash/PutBackList.h"

#include <QFile>
#include <QtEndian>

#include "trash/DsStoreReader.h"

namespace {

quint16 unitAt(QByteArrayView units, qsizetype i)
{
    return qFromBigEndian<quint16>(units.data() + 2 * i);
}

void decodeUnits(QByteArrayView units, qsizetype count, QChar *out)
{
    const auto *bytes = reinterpret_cast<const uchar *>(units.data());
    for (qsizetype i = 0; i < count; ++i)
        out[i] = QChar(ushort((bytes[2 * i] << 8) | bytes[2 * i + 1]));
}

// A ptbL record, laid out as its entry: "/" + folder without its trailing "/" + "/" + name.
struct EntryParts
{
    QByteArrayView folder; // UTF-16BE units, trailing "/" already dropped
    QByteArrayView name;
    bool leadingSlash = true;

    explicit EntryParts(const DsStoreRecord &record)
        : folder(record.value)
        , name(record.name)
    {
        if (!folder.isEmpty() && unitAt(folder, folder.size() / 2 - 1) == '/')
            folder.chop(2);
        leadingSlash = folder.size() < 2 || unitAt(folder, 0) != '/';
    }
    qsizetype folderLength() const { return folder.size() / 2; }
    qsizetype nameLength() const { return name.size() / 2; }
    qsizetype length() const
    {
        return qsizetype(leadingSlash) + folderLength() + (folderLength() > 0) + nameLength();
    }
    void write(QChar *out) const
    {
        if (leadingSlash)
            *out++ = QLatin1Char('/');
        decodeUnits(folder, folderLength(), out);
        out += folderLength();
        if (folderLength() > 0)
            *out++ = QLatin1Char('/');
        decodeUnits(name, nameLength(), out);
    }
};

} // namespace

PutBackList PutBackList::fromRecordFile(QByteArrayView bytes)
{
    // Gather the ptbL records first (views into `bytes`), then decode them all into one block.
    std::vector<EntryParts> parts;
    qsizetype textLength = 0;
    const bool valid = DsStoreReader::forEachRecord(bytes, [&](const DsStoreRecord &record) {
        if (record.code == dsStoreCode("ptbL") && record.type == dsStoreCode("ustr")) {
            parts.emplace_back(record);
            textLength += parts.back().length();
        }
    });
    if (!valid || parts.empty())
        return {};

    PutBackList list;
    list.m_text = QString(textLength, Qt::Uninitialized);
    list.m_spans.reserve(parts.size());
    qsizetype at = 0;
    for (const EntryParts &entry : parts) {
        entry.write(list.m_text.data() + at);
        list.m_spans.push_back({ at, entry.length() });
        at += entry.length();
    }
    // Backwards, so that the first entry of a name is the one that stays.
    list.m_firstEntryForName.reserve(qsizetype(parts.size()));
    for (qsizetype i = qsizetype(parts.size()) - 1; i >= 0; --i)
        list.m_firstEntryForName.insert(list.entryAt(i).last(parts[i].nameLength()), i);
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

QStringView PutBackList::entryAt(qsizetype index) const
{
    return QStringView(m_text).sliced(m_spans[index].start, m_spans[index].length);
}

QStringList PutBackList::entries() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(entryAt(i).toString());
    return out;
}

QString PutBackList::locationFor(const QString &name, const QString &systemRoot) const
{
    if (name.isEmpty())
        return QStringLiteral("--");
    const auto it = m_firstEntryForName.constFind(QStringView(name));
    if (it == m_firstEntryForName.constEnd())
        return QStringLiteral("--");
    const QStringView entry = entryAt(it.value());
    QString location;
    location.reserve(systemRoot.size() + entry.size());
    location.append(systemRoot);
    location.append(entry);
    return location;
}
