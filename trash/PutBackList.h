#pragma once

#include <memory>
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
// Names are compared in one normalisation (platform::comparableName, form C): a Mac writes the
// records' names decomposed, while the item's name may come composed, or the other way round.
//
// The list keeps the file's bytes and decodes an entry only when it is asked for, so that reading
// a large Trash costs little more than reading its file. Immutable once built: any number of
// threads may look up in it at once, and copies share the bytes.
//
// It also tells how its file was read: a missing file, a file read whole, or one that exists but
// could not be read whole (damaged, cut short, not a regular file, unreadable, or larger than
// MaxRecordFileSize). What could be read of a damaged file is kept; what was lost is not known,
// so whoever judges by the records must not take an item without one as an item the records
// leave free.
class PutBackList
{
public:
    enum class RecordFile {
        Missing, // there is no record file (also the state of a list never read)
        Whole, // read whole
        Unreadable, // there is one, but it could not be read whole
    };

    PutBackList() = default;

    // What the records of the file's bytes give: an empty list for a malformed or foreign file,
    // the records of the nodes that could be read for a damaged one (Unreadable both). The first
    // form shares `bytes` (which must own their data: not QByteArray::fromRawData), the second
    // copies them.
    static PutBackList fromRecordFile(const QByteArray &bytes);
    static PutBackList fromRecordFile(QByteArrayView bytes);
    // Reads the file at `path`. A missing path (nothing stands there) is Missing. A file larger
    // than MaxRecordFileSize is never read, and no more than that is ever taken into memory; such
    // a file, one that is not a regular file (never opened, so a FIFO cannot block the reading),
    // or one that cannot be opened or read, gives an empty Unreadable list.
    static PutBackList fromRecordFilePath(const QString &path);

    // Far above any real Trash's record file (20,000 items take 3.6 MB).
    static constexpr qint64 MaxRecordFileSize = qint64(256) << 20;

    RecordFile recordFile() const { return m_recordFile; }
    // Why an Unreadable file could not be read whole, to follow its path in a log line ("is
    // damaged or cut short"); empty otherwise.
    QString unreadableReason() const { return m_unreadableReason; }

    // The entries in file order, decoded on each call, their names in the comparable form.
    QStringList entries() const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.size() == 0; }

    // systemRoot + the folder of the first entry (in file order) whose name equals `name` in the
    // comparable form (no case folding) + "/" + `name` as given; "--" when `name` is empty or no
    // record names it. `systemRoot` is put in front as given (platform::systemRoot() has no
    // trailing "/").
    QString locationFor(const QString &name, const QString &systemRoot) const;

private:
    // A ptbL record: where its file name's and its folder's UTF-16BE units lie in m_bytes. The
    // name is the comparable form of the stored one: the stored units themselves where they are
    // in that form already (most names), else units kept in m_comparableNames. The folder is as
    // stored, its trailing "/" included.
    struct Entry
    {
        const char *name;
        quint32 nameUnits;
        quint32 nameHash;
        quint32 folderUnits;
        const char *folder;

        QByteArrayView nameBytes() const { return { name, qsizetype(nameUnits) * 2 }; }
        QByteArrayView folderBytes() const { return { folder, qsizetype(folderUnits) * 2 }; }
    };
    // The entries in file order, in blocks that stay where they are: collecting a large Trash's
    // entries never moves those collected (moving them, as a growing vector does, took as long as
    // the rest of the reading). Copies share the blocks, which are not changed once built.
    class Entries
    {
    public:
        qsizetype size() const { return m_size; }
        const Entry &operator[](qsizetype i) const
        {
            return m_blocks[size_t(i >> BlockBits)][size_t(i & BlockMask)];
        }
        Entry &append()
        {
            if (m_free == m_blockEnd)
                nextBlock();
            ++m_size;
            return *m_free++;
        }
        void truncate(qsizetype size);

    private:
        static constexpr int BlockBits = 12;
        static constexpr qsizetype BlockMask = (qsizetype(1) << BlockBits) - 1;
        void nextBlock();
        std::vector<std::shared_ptr<Entry[]>> m_blocks;
        qsizetype m_size = 0;
        Entry *m_free = nullptr; // where the next entry goes, in the block m_blockEnd ends
        Entry *m_blockEnd = nullptr;
    };
    // A slot of the name index: the name's hash, so that a probe passes other names without
    // looking at their entries, and the first entry with that name as its index + 1 (0 for a free
    // slot).
    struct Slot
    {
        Slot() { } // left as it is: a new table is cleared in one go
        Slot(quint32 hash, quint32 entry)
            : nameHash(hash)
            , entryPlusOne(entry)
        { }
        quint32 nameHash;
        quint32 entryPlusOne;
    };
    class Collector;

    void buildIndex();
    qsizetype find(QByteArrayView nameUnits) const;
    // prefix + the entry's folder + "/" + name (the record's own name when null).
    static QString text(const Entry &entry, const QString &prefix, QStringView name = {});

    static PutBackList unreadable(const QString &reason);

    QByteArray m_bytes; // never changed once built, so that the views stay valid
    // The comparable forms of the names that are not in that form as stored; never changed once
    // built either (a QByteArray keeps its data where it is when the vector moves it).
    std::vector<QByteArray> m_comparableNames;
    RecordFile m_recordFile = RecordFile::Missing;
    QString m_unreadableReason;
    Entries m_entries;
    // Name -> first entry: an open-addressing table, at most half full. A QHash<name, index> here
    // took twice as long as reading the file itself.
    std::vector<Slot> m_firstEntryForName;
};
