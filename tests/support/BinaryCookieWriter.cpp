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

namespace {

constexpr BinaryCookieText AllTexts[] = { BinaryCookieText::Host, BinaryCookieText::Name,
    BinaryCookieText::Path, BinaryCookieText::Value, BinaryCookieText::Comment };

// The texts of a record in the order they are stored: the cookie's order, then any it leaves
// out; the comment only when there is one.
QList<BinaryCookieText> storedOrder(const BinaryCookie &cookie)
{
    QList<BinaryCookieText> order;
    for (const BinaryCookieText text : cookie.order) {
        if (!order.contains(text))
            order.append(text);
    }
    for (const BinaryCookieText text : AllTexts) {
        if (!order.contains(text))
            order.append(text);
    }
    if (cookie.comment.isEmpty())
        order.removeAll(BinaryCookieText::Comment);
    return order;
}

// A text's bytes as stored, with its zero byte (a comment always has one).
QByteArray storedText(const BinaryCookie &cookie, BinaryCookieText text)
{
    const QByteArray zero = cookie.terminated || text == BinaryCookieText::Comment
        ? QByteArray(1, '\0')
        : QByteArray();
    switch (text) {
    case BinaryCookieText::Host:
        return cookie.host + zero;
    case BinaryCookieText::Name:
        return cookie.name + zero;
    case BinaryCookieText::Path:
        return cookie.path + zero;
    case BinaryCookieText::Value:
        return cookie.value + zero;
    case BinaryCookieText::Comment:
        return cookie.comment + zero;
    }
    return {};
}

} // namespace

quint32 BinaryCookieWriter::textOffset(const BinaryCookie &cookie, BinaryCookieText text)
{
    quint32 offset = 56;
    for (const BinaryCookieText stored : storedOrder(cookie)) {
        if (stored == text)
            return offset;
        offset += quint32(storedText(cookie, stored).size());
    }
    return 0; // no comment
}

QByteArray BinaryCookieWriter::encodeRecord(const BinaryCookie &cookie)
{
    QByteArray texts;
    for (const BinaryCookieText text : storedOrder(cookie))
        texts += storedText(cookie, text);
    QByteArray record;
    record += littleEndian32(quint32(56 + texts.size()));
    record += littleEndian32(0);
    record += littleEndian32(cookie.flags);
    record += littleEndian32(0);
    for (const BinaryCookieText text : AllTexts)
        record += littleEndian32(textOffset(cookie, text));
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
