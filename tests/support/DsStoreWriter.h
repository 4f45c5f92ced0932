#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

namespace testsupport {

// The value of a .DS_Store record: its four-character type and the bytes stored after the type.
struct DsStoreValue
{
    QByteArray typeCode; // 4 characters
    QByteArray bytes; // as stored: counts included, big-endian

    static DsStoreValue ustr(const QString &text);
    static DsStoreValue blob(const QByteArray &data);
    static DsStoreValue longValue(quint32 value);
    static DsStoreValue shor(quint16 value);
    static DsStoreValue boolean(bool value);
    static DsStoreValue type(const QByteArray &code);
    static DsStoreValue comp(quint64 value);
    static DsStoreValue dutc(quint64 value); // 1/65536 s since 1904-01-01
    // Any type with the given stored bytes, such as one that no reader knows.
    static DsStoreValue raw(const QByteArray &typeCode, const QByteArray &bytes);
};

// Where toBytes() put the parts of the file, for tests that corrupt them. Offsets are offsets in
// the file (the store's own offsets + 4).
struct DsStoreLayout
{
    qint64 bookkeepingOffset = 0;
    qint64 masterOffset = 0;
    quint32 rootNodeId = 0;
    int internalLevels = 0;
    int nodeSize = 0; // the node size used, see setNodeSize()
    QHash<quint32, qint64> nodeOffsets; // node id -> offset of its block
    qint64 staleOffset = -1; // where the stale bytes lie; -1 without them
};

// Writes .DS_Store files as the Finder does: the buddy-allocated store with its header, the
// bookkeeping block (block addresses, the DSDB directory entry, the 32 free lists), the DSDB
// master block and a B-tree of nodes holding the records sorted as the Finder sorts them (file
// name compared case-insensitively, then code). Records that do not fit one node make a
// multi-level tree. Duplicates are kept, in the order they were added.
class DsStoreWriter
{
public:
    // `code` is 4 characters, such as "ptbL".
    void add(const QString &fileName, const char *code, const DsStoreValue &value);
    // The Trash's put-back records of one item: ptbL with `folder` (such as
    // "Users/someone/Desktop/") and ptbN with `originalName`, or `nameInTrash` when none is given.
    void addPutBack(
        const QString &nameInTrash, const QString &folder, const QString &originalName = {});

    // The size of a node's block: 4096 by default; a real Trash file may hold 512-byte nodes.
    // Rounded up to a power of two, and up to what holds three of the largest records, so that
    // every node of a multi-level tree holds at least one record.
    void setNodeSize(int bytes);
    // Leftover bytes (an old record, say) written inside a block that the free lists list as free.
    void setStaleFreeBlock(const QByteArray &bytes);

    QByteArray toBytes(DsStoreLayout *layout = nullptr) const;
    bool writeFile(const QString &path) const;

    // A record as it is stored in a node.
    static QByteArray encodeRecord(
        const QString &fileName, const char *code, const DsStoreValue &value);

private:
    struct Record
    {
        QString fileName;
        QByteArray code;
        DsStoreValue value;
    };
    std::vector<Record> m_records;
    int m_nodeSize = 4096;
    QByteArray m_stale;
};

} // namespace testsupport
