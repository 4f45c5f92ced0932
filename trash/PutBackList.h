#pragma once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The put-back records of the home Trash's .DS_Store, and where each item of the Trash came from.
//
// One entry per ptbL record whose value is a ustr, in file order: "/", the record's folder without
// its trailing "/", "/", and the record's file name (the item's name in the Trash). A folder that
// already begins with "/" gets no second one; an empty folder gives "/" + name. The ptbN record
// (the name before trashing) is not needed: the Finder puts an item back under its Trash name.
//
// The list keeps the file's bytes and decodes an entry only when it is asked for, so that reading
// a large Trash costs little more than reading its file. Immutable once built: any number of
// threads may look up in it at once, and copies share the bytes.
class PutBackList
{
public:
    PutBackList() = default;

    // An empty list for a malformed or foreign file. The first form shares `bytes` (which must own
    // their data: not QByteArray::fromRawData), the second copies them.
    static PutBackList fromRecordFile(const QByteArray &bytes);
    static PutBackList fromRecordFile(QByteArrayView bytes);
    // Reads the file at `path`, whatever its size; a missing or unreadable file, or one that is
    // not a regular file (never opened, so a FIFO cannot block the reading), gives an empty list.
    static PutBackList fromRecordFilePath(const QString &path);

    // The store's offsets are 32-bit and count from byte 4, and a block is at most 2^31 bytes:
    // nothing past this many bytes can be part of a record file, so no more are read.
    static constexpr qint64 AddressableFileSize = 4 + (qint64(1) << 32) + (qint64(1) << 31);

    // The entries in file order, decoded on each call.
    QStringList entries() const;
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // systemRoot + the first entry (in file order) whose name equals `name` exactly (no case
    // folding, no normalisation), or "--" when `name` is empty or no record names it. `systemRoot`
    // is put in front as given (platform::systemRoot() has no trailing "/").
    QString locationFor(const QString &name, const QString &systemRoot) const;

private:
    // A ptbL record as views of its UTF-16BE units in m_bytes.
    struct Entry
    {
        QByteArrayView folder; // without its trailing "/"
        QByteArrayView name;
        quint32 nameHash = 0;
        bool leadingSlash = true;
    };

    qsizetype find(QByteArrayView nameUnits, quint32 hash) const;
    static QString text(const Entry &entry, const QString &prefix);

    QByteArray m_bytes; // never changed once built, so that the views stay valid
    std::vector<Entry> m_entries;
    // Name -> first entry: an open-addressing table of entry indices (-1 for a free slot), at
    // most half full. A QHash<name, index> here took twice as long as reading the file itself.
    std::vector<qint32> m_firstEntryForName;
};
