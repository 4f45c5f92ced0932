#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
class DsStoreReader
{
public:
    using Visitor = std::function<void(const DsStoreRecord &)>;

    // The same walk without collecting: calls `visit` for each record read, in file order, and
    // returns true, or returns false (having visited nothing) for a malformed file.
    static bool forEachRecord(QByteArrayView file, const Visitor &visit);

    explicit DsStoreReader(QByteArrayView file);
    bool isValid() const { return m_valid; }
    // The records read, in file order; empty when the file is malformed.
    const std::vector<DsStoreRecord> &records() const { return m_records; }

private:
    std::vector<DsStoreRecord> m_records;
    bool m_valid = false;
};
