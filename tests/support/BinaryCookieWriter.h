#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace testsupport {

// The texts of a binary cookie record, in the order a record may store them.
enum class BinaryCookieText { Host, Name, Path, Value, Comment };

// One cookie of a binary cookie file, as Safari stores it.
struct BinaryCookie
{
    QByteArray host; // ".example.com"
    QByteArray name;
    QByteArray path = "/";
    QByteArray value;
    quint32 flags = 0; // bit 0 Secure, bit 2 HttpOnly
    double expiry = 0; // seconds since 2001-01-01 UTC
    double creation = 0;
    QByteArray comment; // stored when not empty
    bool terminated = true; // each text ends with a zero byte; false leaves the zeros out
    // The order of the texts after the 56 fixed bytes; a text left out of it is stored after the
    // others in this default order. A real file stores Name, Value, Host, Path.
    QList<BinaryCookieText> order { BinaryCookieText::Host, BinaryCookieText::Name,
        BinaryCookieText::Path, BinaryCookieText::Value, BinaryCookieText::Comment };
};

// Where toBytes() put the parts of the file, for tests that change them. File offsets.
struct BinaryCookieLayout
{
    QList<qint64> pageOffsets;
    QList<QList<qint64>> recordOffsets; // per page
    qint64 footerOffset = 0; // the checksum after the pages
};

// Writes binary cookie files as Safari does: "cook", the big-endian page count and page sizes,
// the pages (00 00 01 00, the little-endian cookie count, the record offsets, 00 00 00 00, the
// records), the big-endian checksum of the pages, 07 17 20 05 and, when asked, the length and
// binary property list of the cookie policy that newer files end with.
class BinaryCookieWriter
{
public:
    // Starts a new page; cookies go to the last page started (a first one is made when needed).
    BinaryCookieWriter &page();
    BinaryCookieWriter &add(const BinaryCookie &cookie);
    // A record of exactly these bytes, for records that break the rules.
    BinaryCookieWriter &addRaw(const QByteArray &record);
    BinaryCookieWriter &withPolicy(bool policy = true);

    QByteArray toBytes(BinaryCookieLayout *layout = nullptr) const;
    bool writeFile(const QString &path) const;

    // A record as it is stored in a page.
    static QByteArray encodeRecord(const BinaryCookie &cookie);
    // The offset from the record's start at which encodeRecord() puts a text (0 for no comment).
    static quint32 textOffset(const BinaryCookie &cookie, BinaryCookieText text);

private:
    std::vector<std::vector<QByteArray>> m_pages;
    bool m_policy = false;
};

// Little-endian and big-endian 32-bit values, as the file stores them.
QByteArray littleEndian32(quint32 value);
QByteArray bigEndian32(quint32 value);
// Overwrites the little-endian 32-bit value at offset.
void putLittleEndian32(QByteArray &bytes, qint64 offset, quint32 value);
void putBigEndian32(QByteArray &bytes, qint64 offset, quint32 value);

} // namespace testsupport
