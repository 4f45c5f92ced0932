#include "cookies/BinaryCookieReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "cookies/CookieFiles.h"
#include "cookies/CookieText.h"

const char *CookieMemoryBytes::bytesAt(quint64 offset, size_t length)
{
    if (offset > size() || length > size() - offset)
        return nullptr;
    return m_bytes.data() + offset;
}

CookieFileBytes::CookieFileBytes(const QString &path)
{
    m_fd = openRegularCookieFile(path, &m_size);
}

CookieFileBytes::~CookieFileBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const char *CookieFileBytes::bytesAt(quint64 offset, size_t length)
{
    if (m_fd < 0 || offset > m_size || length > m_size - offset)
        return nullptr;
    if (offset >= m_windowStart && offset - m_windowStart + length <= m_windowLength)
        return m_window.data() + (offset - m_windowStart);

    // Records are read front to back: the window moves forward in steps of at least 64 KiB.
    constexpr size_t Step = size_t(64) << 10;
    const size_t wanted = size_t(std::min<quint64>(std::max(length, Step), m_size - offset));
    if (m_window.size() < wanted)
        m_window.resize(wanted);
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_fd, m_window.data() + got, wanted - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    m_windowStart = offset;
    m_windowLength = got;
    if (got < length) // the file shrank under the reader
        return nullptr;
    return m_window.data();
}

namespace {

quint32 littleEndian32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

quint32 bigEndian32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Sets a text of the record from the field [offset, offset + length): its bytes up to the first
// zero byte. Read in pieces, so that only the text itself is ever held, however long the field.
bool readText(CookieBytes &bytes, quint64 offset, size_t length, WKCookFields &fields,
    WKCookFields::Text text)
{
    length = std::min(length, BinaryCookieTextLimit);
    constexpr size_t Piece = size_t(64) << 10;
    QByteArray gathered;
    size_t done = 0;
    while (done < length) {
        const size_t piece = std::min(Piece, length - done);
        const char *p = bytes.bytesAt(offset + done, piece);
        if (!p)
            return false;
        const void *zero = std::memchr(p, 0, piece);
        const size_t used = zero ? size_t(static_cast<const char *>(zero) - p) : piece;
        if (done == 0 && (zero || piece == length)) {
            fields.setText(text, validUtf8OrEmpty(p, used)); // the usual case: one piece
            return true;
        }
        gathered.append(p, qsizetype(used));
        if (zero)
            break;
        done += piece;
    }
    fields.setText(text, validUtf8OrEmpty(gathered.constData(), size_t(gathered.size())));
    return true;
}

} // namespace

BinaryCookieRead readBinaryCookies(CookieBytes &bytes)
{
    BinaryCookieRead read;
    const quint64 fileSize = bytes.size();

    // The page count and the page-size table.
    if (fileSize < 8)
        return read;
    const char *header = bytes.bytesAt(4, 4);
    if (!header)
        return read;
    const quint64 pageCount = bigEndian32(header);
    if (8 + 4 * pageCount > fileSize)
        return read;
    const char *table = pageCount ? bytes.bytesAt(8, size_t(4 * pageCount)) : nullptr;
    if (pageCount && !table)
        return read;
    read.pageSizes.reserve(qsizetype(pageCount));
    for (quint64 page = 0; page < pageCount; ++page)
        read.pageSizes.append(qint64(bigEndian32(table + 4 * page)));

    // The smallest record that can be kept: 56 fixed bytes and one byte of value.
    constexpr quint64 SmallestRecord = 57;
    quint64 position = 8 + 4 * pageCount;
    for (quint64 page = 0; page < pageCount; ++page) {
        if (position + 8 > fileSize)
            return read;
        const char *pageHeader = bytes.bytesAt(position + 4, 4);
        if (!pageHeader)
            return read;
        const quint64 cookieCount = littleEndian32(pageHeader);
        if (position + 12 + 4 * cookieCount > fileSize)
            return read;
        if (cookieCount == 0) {
            position += 12;
            continue;
        }
        quint64 record = position + 12 + 4 * cookieCount;
        for (quint64 k = 0; k < cookieCount; ++k) {
            // Positions only grow, so once no record fits before the end, none comes after.
            if (record + SmallestRecord > fileSize)
                return read;
            const char *fixed = bytes.bytesAt(record, 32);
            if (!fixed)
                return read;
            const quint64 size = littleEndian32(fixed);
            const quint32 flags = littleEndian32(fixed + 8);
            const quint64 host = littleEndian32(fixed + 16);
            const quint64 name = littleEndian32(fixed + 20);
            const quint64 path = littleEndian32(fixed + 24);
            const quint64 value = littleEndian32(fixed + 28);
            const qint64 valueLength = qint64(size) - 56 - (qint64(value) - qint64(host));
            const bool valid = host < name && name < path && path < value && valueLength > 0
                && value + quint64(valueLength) <= size && record + size <= fileSize;
            if (valid) {
                WKCookFields fields;
                fields.cookieStartOffSet = record;
                fields.cookieLength = qint32(quint32(size));
                if (flags & 1)
                    fields.secureValue = QStringLiteral("YES");
                // The texts lie inside the record: its size bounds them (a little is
                // reserved, the rest as it comes).
                fields.reserveTexts(qsizetype(std::min<quint64>(size - 56, 1024)));
                if (!readText(
                        bytes, record + host, size_t(name - host), fields, WKCookFields::FileHost)
                    || !readText(
                        bytes, record + name, size_t(path - name), fields, WKCookFields::FileName)
                    || !readText(
                        bytes, record + path, size_t(value - path), fields, WKCookFields::FilePath)
                    || !readText(bytes, record + value, size_t(valueLength), fields,
                        WKCookFields::FileValue))
                    return read;
                read.records.push_back(std::make_shared<WKCookFileNode>(std::move(fields)));
            } else {
                ++read.droppedRecords;
            }
            if (size == 0) {
                // The rest of the page would be this same record again: the next page starts here.
                break;
            }
            record += size;
        }
        position = record;
    }
    return read;
}
