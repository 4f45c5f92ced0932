#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "cookies/CookieLimits.h"
#include "cookies/CookieStore.h"
#include "cookies/WKCookFileNode.h"
#include "platform/ItemIdentity.h"

// The bytes the binary cookie reader walks. Every read it asks for lies inside size().
class CookieBytes
{
public:
    virtual ~CookieBytes() = default;
    virtual quint64 size() const = 0;
    // The bytes [offset, offset + length); valid until the next call. Null when they cannot be
    // read (an I/O error), which ends the walk.
    virtual const char *bytesAt(quint64 offset, size_t length) = 0;
};

// Bytes held in memory (tests, the fuzz target).
class CookieMemoryBytes : public CookieBytes
{
public:
    explicit CookieMemoryBytes(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    quint64 size() const override { return quint64(m_bytes.size()); }
    const char *bytesAt(quint64 offset, size_t length) override;

private:
    QByteArrayView m_bytes;
};

// An open regular file read through a window of its bytes: seeks and small reads, never the
// whole file at once.
class CookieFileBytes : public CookieBytes
{
public:
    // Opens path for reading. A path that is missing, unreadable or not a regular file (a folder,
    // a FIFO, a device) is not opened: isOpen() is false.
    explicit CookieFileBytes(const QString &path);
    ~CookieFileBytes() override;
    CookieFileBytes(const CookieFileBytes &) = delete;
    CookieFileBytes &operator=(const CookieFileBytes &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The file opened: what a link at the path led to.
    const std::optional<platform::ItemIdentity> &identity() const { return m_identity; }
    quint64 size() const override { return m_size; }
    const char *bytesAt(quint64 offset, size_t length) override;

private:
    int m_fd = -1;
    quint64 m_size = 0;
    std::optional<platform::ItemIdentity> m_identity;
    std::vector<char> m_window;
    quint64 m_windowStart = 0;
    size_t m_windowLength = 0;
};

// What one walk of a binary cookie file found.
struct BinaryCookieRead
{
    WKCookFileNodeList records; // the valid records, in file order
    QList<qint64> pageSizes; // one entry a page read, from the page-size table
    int droppedRecords = 0; // records that broke the validity rules
    bool beginsWithMagic = false; // the first four bytes are "cook"
    bool whole = false; // the walk went through every page the file claims, to its end
    bool limitReached = false; // the read stopped at its record limit or its text budget
    qsizetype textBytes = 0; // the bytes of the records' texts
    int cutTexts = 0; // texts kept only to BinaryCookieTextLimit
    // Of a file read: whether it could be opened as a regular file, and what lay at its path (a
    // store when it begins with "cook" and was read whole).
    bool opened = false;
    CookieReadFinding found;
};

// Walks a Safari binary cookie file (the layout of "Cookies.binarycookies"): the big-endian page
// count and page-size table after the first four bytes, then the pages one after another, each
// with its little-endian cookie count, offset table and records, each record following the one
// before at its start plus its size. The first four bytes are not tested.
//
// The page-size table is read as the walk comes to each page: a page size of 0, or one that would
// end beyond the file, ends the table, and pageSizes holds the pages read.
//
// A record's host, name, path and value texts may come in any order: each starts at its own
// offset and ends at its zero byte, at the next text's offset or at the record's end, whichever
// comes first. A record is kept when each of the four offsets lies after its 56 fixed bytes and
// before its end, and the record lies inside the file; the others are dropped and the walk goes on
// after them. A record is secure when bit 0 of its flags is set. Every count and offset is bounded
// by the file: a page whose offset table, or a record whose fixed fields, do not fit end the walk;
// the records found before stay. The walk stops at the limits' records, or before the text that
// would take the records' texts beyond the limits' bytes of text; it is whole only when it ended
// at none of these.
BinaryCookieRead readBinaryCookies(CookieBytes &bytes, const CookieReadLimits &limits = {});

// Walks the binary cookie file at path (a link is followed), and tells what it found there.
BinaryCookieRead readBinaryCookieFile(const QString &path, const CookieReadLimits &limits = {});

// The longest text a record field gives: the bytes after it are not read (a character that the
// cut leaves unfinished is dropped).
constexpr size_t BinaryCookieTextLimit = size_t(16) << 20;
