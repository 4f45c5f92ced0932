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
// all, when anything needed lies outside the file, when "Bud1" is not at offset 4, when the
// header's two bookkeeping offsets differ, when DSDB is missing, when a node is reached twice
// (a cycle or a shared child), when the tree is deeper than any real one can be, or when a
// record has a value type the reader does not know (it could not find the next record). The
// counts of the master block are not trusted and not needed.
class DsStoreReader
{
public:
    using Visitor = std::function<void(const DsStoreRecord &)>;

    // The same walk without collecting: calls `visit` for each record in file order and returns
    // true, or returns false for a malformed file, whose records visited so far are to be dropped.
    static bool forEachRecord(QByteArrayView file, const Visitor &visit);

    explicit DsStoreReader(QByteArrayView file);
    bool isValid() const { return m_valid; }
    // The records in file order; empty when the file is malformed.
    const std::vector<DsStoreRecord> &records() const { return m_records; }

private:
    std::vector<DsStoreRecord> m_records;
    bool m_valid = false;
};
