#include "tests/support/BinaryCookieWriter.h"

#include <QFile>
#include <QVariantMap>

#include <cstring>

#include "platform/PropertyList.h"

namespace testsupport {

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    putLittleEndian32(bytes, 0, value);
    return bytes;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    putBigEndian32(bytes, 0, value);
    return bytes;
}

void putLittleEndian32(QByteArray &bytes, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void putBigEndian32(QByteArray &bytes, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * (3 - i))) & 0xFF);
}

namespace {

QByteArray littleEndianDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((bits >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

BinaryCookieWriter &BinaryCookieWriter::page()
{
    m_pages.emplace_back();
    return *this;
}

BinaryCookieWriter &BinaryCookieWriter::add(const BinaryCookie &cookie)
{
    return addRaw(encodeRecord(cookie));
}

BinaryCookieWriter &BinaryCookieWriter::addRaw(const QByteArray &record)
{
    if (m_pages.empty())
        page();
    m_pages.back().push_back(record);
    return *this;
}

BinaryCookieWriter &BinaryCookieWriter::withPolicy(bool policy)
{
    m_policy = policy;
    return *this;
}

QByteArray BinaryCookieWriter::encodeRecord(const BinaryCookie &cookie)
{
    const QByteArray zero = cookie.terminated ? QByteArray(1, '\0') : QByteArray();
    QByteArray texts;
    const quint32 host = 56;
    texts += cookie.host + zero;
    const quint32 name = host + quint32(texts.size());
    texts += cookie.name + zero;
    const quint32 path = host + quint32(texts.size());
    texts += cookie.path + zero;
    const quint32 value = host + quint32(texts.size());
    texts += cookie.value + zero;
    quint32 comment = 0;
    if (!cookie.comment.isEmpty()) {
        comment = host + quint32(texts.size());
        texts += cookie.comment + QByteArray(1, '\0');
    }
    QByteArray record;
    record += littleEndian32(quint32(56 + texts.size()));
    record += littleEndian32(0);
    record += littleEndian32(cookie.flags);
    record += littleEndian32(0);
    record += littleEndian32(host);
    record += littleEndian32(name);
    record += littleEndian32(path);
    record += littleEndian32(value);
    record += littleEndian32(comment);
    record += littleEndian32(0);
    record += littleEndianDouble(cookie.expiry);
    record += littleEndianDouble(cookie.creation);
    return record + texts;
}

QByteArray BinaryCookieWriter::toBytes(BinaryCookieLayout *layout) const
{
    std::vector<QByteArray> pages;
    QList<QList<qint64>> recordOffsets;
    for (const std::vector<QByteArray> &records : m_pages) {
        QByteArray bytes;
        bytes += QByteArray("\x00\x00\x01\x00", 4);
        bytes += littleEndian32(quint32(records.size()));
        quint32 offset = quint32(8 + 4 * records.size() + 4);
        QList<qint64> offsets;
        for (const QByteArray &record : records) {
            bytes += littleEndian32(offset);
            offsets.append(offset);
            offset += quint32(record.size());
        }
        bytes += littleEndian32(0);
        for (const QByteArray &record : records)
            bytes += record;
        pages.push_back(bytes);
        recordOffsets.append(offsets);
    }

    QByteArray file("cook");
    file += bigEndian32(quint32(pages.size()));
    for (const QByteArray &bytes : pages)
        file += bigEndian32(quint32(bytes.size()));
    quint32 checksum = 0;
    QList<qint64> pageOffsets;
    for (qsizetype p = 0; p < qsizetype(pages.size()); ++p) {
        pageOffsets.append(file.size());
        for (qint64 &offset : recordOffsets[p])
            offset += file.size();
        const QByteArray &bytes = pages[size_t(p)];
        for (qsizetype i = 0; i < bytes.size(); i += 4)
            checksum += quint8(bytes[i]);
        file += bytes;
    }
    if (layout) {
        layout->pageOffsets = pageOffsets;
        layout->recordOffsets = recordOffsets;
        layout->footerOffset = file.size();
    }
    file += bigEndian32(checksum);
    file += QByteArray("\x07\x17\x20\x05", 4);
    if (m_policy) {
        const QByteArray policy = platform::serializePropertyList(
            QVariantMap { { QStringLiteral("NSHTTPCookieAcceptPolicy"), 2 } },
            platform::PropertyListFormat::Binary);
        file += bigEndian32(quint32(policy.size()));
        file += policy;
    }
    return file;
}

bool BinaryCookieWriter::writeFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = toBytes();
    return file.write(bytes) == bytes.size();
}

} // namespace testsupport
