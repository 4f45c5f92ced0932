#include "platform/PropertyList.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <plist/plist.h>

namespace platform {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr qint64 kMacEpochMSecs = Q_INT64_C(978307200) * 1000;
// Deeper nesting than this is taken as malformed; no real property list comes near it.
constexpr int kMaxDepth = 512;

struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QByteArray nodeToXml(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    QByteArray result(xml, xml ? qsizetype(length) : 0);
    plist_to_xml_free(xml);
    return result;
}

// libplist 2.2 keeps one integer type, PLIST_UINT, and remembers internally whether the value was
// written signed (8 bytes) or unsigned (16 bytes in binary, a large decimal in XML); its getter
// does not tell. Only a value with the top bit set is ambiguous, so the XML writer is asked.
QVariant integerFromNode(plist_t node)
{
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    if (value > uint64_t(std::numeric_limits<qint64>::max())
        && nodeToXml(node).contains("<integer>-"))
        return QVariant::fromValue(qint64(value));
    return QVariant::fromValue(quint64(value));
}

void appendBigEndian(QByteArray &out, quint64 value, quint64 width)
{
    for (quint64 i = width; i > 0; --i)
        out.append(char((value >> (8 * (i - 1))) & 0xFF));
}

// libplist 2.2 sets and gets a date node in 32-bit seconds since 2001 (1933 to 2069), but keeps the
// date as a double of seconds since 2001 and writes that double whole: as it is in binary, and
// through a 64-bit calendar in XML. So a date node is made from, and read through, the binary list
// of that one date: "bplist00"; at offset 8 the date's marker 0x33 and the big-endian double; the
// offset table (8); the trailer (offsets and references one byte wide, one object, the top object
// 0, the table at offset 17).
constexpr char kDateMarker = char(0x33);

plist_t dateNodeOfSeconds(double seconds)
{
    QByteArray list("bplist00");
    list.append(kDateMarker);
    appendBigEndian(list, std::bit_cast<quint64>(seconds), 8);
    list.append(char(8));
    list.append(QByteArray(6, '\0'));
    list.append(char(1));
    list.append(char(1));
    appendBigEndian(list, 1, 8);
    appendBigEndian(list, 0, 8);
    appendBigEndian(list, 17, 8);
    plist_t node = nullptr;
    plist_from_bin(list.constData(), uint32_t(list.size()), &node);
    if (node && plist_get_node_type(node) != PLIST_DATE) {
        plist_free(node);
        return nullptr;
    }
    return node;
}

std::optional<double> secondsOfDateNode(plist_t node)
{
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    const QByteArray list(bin, bin ? qsizetype(length) : 0);
    plist_to_bin_free(bin);
    if (list.size() < 17 || !list.startsWith("bplist00") || list.at(8) != kDateMarker)
        return std::nullopt;
    quint64 bits = 0;
    for (int i = 9; i < 17; ++i)
        bits = (bits << 8) | quint8(list.at(i));
    return std::bit_cast<double>(bits);
}

// The date a node holds, to the nearest millisecond; invalid for a time that no date can stand
// for (not finite, or beyond any calendar).
QVariant dateFromNode(plist_t node)
{
    const std::optional<double> seconds = secondsOfDateNode(node);
    // About 285,000 years each way: far beyond any calendar a property list is written in.
    constexpr double kFarthest = 9.0e12;
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > kFarthest)
        return {};
    return QVariant(
        QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0) + kMacEpochMSecs, Qt::UTC));
}

QVariant fromNode(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT:
        return integerFromNode(node);
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant::fromValue(quint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text, text ? qsizetype(length) : 0));
    }
    case PLIST_DATE:
        return dateFromNode(node);
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(bytes, bytes ? qsizetype(length) : 0));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            QVariant item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item.isValid())
                return {};
            list.append(std::move(item));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool ok = iter != nullptr;
        while (ok) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            QVariant value = fromNode(item, depth + 1);
            if (key && value.isValid())
                map.insert(QString::fromUtf8(key), std::move(value));
            else
                ok = false;
            std::free(key);
        }
        std::free(iter);
        return ok ? QVariant(map) : QVariant();
    }
    default:
        return {};
    }
}

// Reads a big-endian number of 1 to 8 bytes inside bytes; false when it lies outside.
bool bigEndianAt(const QByteArray &bytes, quint64 at, quint64 width, quint64 *value)
{
    const quint64 size = quint64(bytes.size());
    if (width == 0 || width > 8 || at > size || width > size - at)
        return false;
    *value = 0;
    for (quint64 i = 0; i < width; ++i)
        *value = (*value << 8) | quint8(bytes.at(qsizetype(at + i)));
    return true;
}

// libplist 2.2 stops the whole program (a failed assertion in plist_dict_next_item) at a
// dictionary key that holds a zero character, which a binary list can carry. Such a list, and one
// whose object table cannot be followed, is refused before libplist walks it. The check follows
// the binary format: the 32-byte trailer, the offset table, and each dictionary's key references.
bool binaryListIsSafeToWalk(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const quint64 size = quint64(bytes.size());
    const auto number = [&bytes](quint64 at, quint64 width, quint64 *value) {
        return bigEndianAt(bytes, at, width, value);
    };
    if (size < 8 + 32)
        return false;
    const quint64 trailer = size - 32;
    const quint64 offsetSize = data[trailer + 6];
    const quint64 refSize = data[trailer + 7];
    quint64 objects = 0;
    quint64 table = 0;
    if (!number(trailer + 8, 8, &objects) || !number(trailer + 24, 8, &table) || offsetSize == 0
        || offsetSize > 8 || refSize == 0 || refSize > 8 || table > trailer
        || objects > (trailer - table) / offsetSize)
        return false;
    const auto objectAt = [&](quint64 index, quint64 *offset) {
        return index < objects && number(table + index * offsetSize, offsetSize, offset)
            && *offset < trailer;
    };
    // The count of an object: its marker's low nibble, or the integer object after it.
    const auto countOf = [&](quint64 offset, quint64 *count, quint64 *start) {
        const unsigned char marker = data[offset];
        if ((marker & 0x0F) != 0x0F) {
            *count = marker & 0x0F;
            *start = offset + 1;
            return true;
        }
        if (offset + 1 >= trailer || (data[offset + 1] & 0xF0) != 0x10)
            return false;
        const quint64 width = quint64(1) << (data[offset + 1] & 0x0F);
        *start = offset + 2 + width;
        return number(offset + 2, width, count);
    };
    for (quint64 index = 0; index < objects; ++index) {
        quint64 offset = 0;
        quint64 count = 0;
        quint64 start = 0;
        if (!objectAt(index, &offset))
            return false;
        if ((data[offset] & 0xF0) != 0xD0)
            continue;
        if (!countOf(offset, &count, &start) || start > trailer
            || count > (trailer - start) / (2 * refSize))
            return false;
        for (quint64 k = 0; k < count; ++k) {
            quint64 ref = 0;
            quint64 key = 0;
            quint64 length = 0;
            quint64 text = 0;
            if (!number(start + k * refSize, refSize, &ref) || !objectAt(ref, &key)
                || !countOf(key, &length, &text))
                return false;
            const unsigned char type = data[key] & 0xF0;
            const quint64 unit = type == 0x60 ? 2 : 1;
            if (type != 0x50 && type != 0x60)
                continue; // not a string: libplist refuses it as a key by itself
            if (text > trailer || length > (trailer - text) / unit)
                return false;
            for (quint64 i = 0; i < length; ++i) {
                if (data[text + i * unit] == 0 && (unit == 1 || data[text + i * unit + 1] == 0))
                    return false;
            }
        }
    }
    return true;
}

plist_t unsignedNode(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return plist_new_uint(value);
    // plist_new_uint would mark the value signed and write it negative; the XML reader marks a
    // large decimal unsigned.
    const QByteArray xml = "<plist><integer>" + QByteArray::number(value) + "</integer></plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return node;
}

plist_t dateNode(const QDateTime &date)
{
    if (!date.isValid() || date.toUTC().date().year() < 1 || date.toUTC().date().year() > 9999)
        return nullptr;
    const qint64 msecs = date.toMSecsSinceEpoch() - kMacEpochMSecs;
    return dateNodeOfSeconds(double(msecs) / 1000.0);
}

plist_t toNode(const QVariant &value, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (value.userType()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: {
        const qint64 signedValue = value.toLongLong();
        return signedValue < 0 ? plist_new_uint(uint64_t(signedValue))
                               : unsignedNode(quint64(signedValue));
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return unsignedNode(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList()) {
            if (plist_t child = toNode(item, depth + 1))
                plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t child = toNode(it.value(), depth + 1))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        return nullptr;
    }
}

quint64 bytesNeededFor(quint64 value)
{
    quint64 width = 1;
    while (width < 8 && (value >> (8 * width)) != 0)
        ++width;
    return width;
}

// The entries of a damaged binary list's top dictionary, each read on its own: a copy of the
// list gets a dictionary of that one entry as its new top object, so that only what the entry
// refers to is walked. What cannot be read that way is left out.
QVariantMap salvageBinaryDictionary(const QByteArray &bytes)
{
    QVariantMap entries;
    const quint64 size = quint64(bytes.size());
    if (size < 8 + 32)
        return entries;
    const quint64 trailer = size - 32;
    const quint64 offsetSize = quint8(bytes.at(qsizetype(trailer + 6)));
    const quint64 refSize = quint8(bytes.at(qsizetype(trailer + 7)));
    quint64 objects = 0;
    quint64 top = 0;
    quint64 table = 0;
    if (!bigEndianAt(bytes, trailer + 8, 8, &objects) || !bigEndianAt(bytes, trailer + 16, 8, &top)
        || !bigEndianAt(bytes, trailer + 24, 8, &table) || offsetSize == 0 || offsetSize > 8
        || refSize == 0 || refSize > 8 || table < 8 || table > trailer
        || objects > (trailer - table) / offsetSize || top >= objects)
        return entries;
    quint64 dict = 0;
    if (!bigEndianAt(bytes, table + top * offsetSize, offsetSize, &dict) || dict >= table
        || (quint8(bytes.at(qsizetype(dict))) & 0xF0) != 0xD0)
        return entries;
    quint64 count = quint8(bytes.at(qsizetype(dict))) & 0x0F;
    quint64 refs = dict + 1;
    if (count == 0x0F) {
        if (dict + 1 >= table || (quint8(bytes.at(qsizetype(dict + 1))) & 0xF0) != 0x10)
            return entries;
        const quint64 width = quint64(1) << (quint8(bytes.at(qsizetype(dict + 1))) & 0x0F);
        if (!bigEndianAt(bytes, dict + 2, width, &count))
            return entries;
        refs = dict + 2 + width;
    }
    if (refs > table || count > (table - refs) / (2 * refSize))
        return entries;
    // Each entry costs a copy of the list; a damaged list of absurd size is read only in part.
    const quint64 budget = quint64(1) << 28;
    count = std::min(count, std::max<quint64>(1, budget / size));

    quint64 largestOffset = table;
    for (quint64 i = 0; i < objects; ++i) {
        quint64 offset = 0;
        bigEndianAt(bytes, table + i * offsetSize, offsetSize, &offset);
        largestOffset = std::max(largestOffset, offset);
    }
    const quint64 newOffsetSize = bytesNeededFor(largestOffset);
    for (quint64 k = 0; k < count; ++k) {
        quint64 key = 0;
        quint64 value = 0;
        if (!bigEndianAt(bytes, refs + k * refSize, refSize, &key)
            || !bigEndianAt(bytes, refs + (count + k) * refSize, refSize, &value))
            break;
        QByteArray copy = bytes.left(qsizetype(table));
        copy.append(char(0xD1));
        appendBigEndian(copy, key, refSize);
        appendBigEndian(copy, value, refSize);
        const quint64 newTable = quint64(copy.size());
        for (quint64 i = 0; i < objects; ++i) {
            quint64 offset = 0;
            bigEndianAt(bytes, table + i * offsetSize, offsetSize, &offset);
            appendBigEndian(copy, offset, newOffsetSize);
        }
        appendBigEndian(copy, table, newOffsetSize); // the one-entry dictionary
        copy.append(bytes.mid(qsizetype(trailer), 6));
        copy.append(char(newOffsetSize));
        copy.append(char(refSize));
        appendBigEndian(copy, objects + 1, 8);
        appendBigEndian(copy, objects, 8);
        appendBigEndian(copy, newTable, 8);
        const QVariantMap entry = parsePropertyList(copy).toMap();
        if (entry.size() == 1)
            entries.insert(entry.firstKey(), entry.first());
    }
    return entries;
}

// The entries of a damaged XML list's top dictionary, each value read on its own; reading stops
// where the text stops being well-formed (a file cut short).
QVariantMap salvageXmlDictionary(const QByteArray &bytes)
{
    QVariantMap entries;
    const QString text = QString::fromUtf8(bytes);
    QXmlStreamReader xml(text);
    const auto nextStart = [&xml] {
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid)
                return false;
        }
        return false;
    };
    if (!nextStart() || xml.name() != QLatin1String("plist") || !nextStart()
        || xml.name() != QLatin1String("dict"))
        return entries;
    while (nextStart() && xml.name() == QLatin1String("key")) {
        const QString key = xml.readElementText();
        const qint64 start = xml.characterOffset();
        if (xml.hasError() || !nextStart())
            break;
        xml.skipCurrentElement();
        if (xml.hasError())
            break;
        const QByteArray value = text.mid(start, xml.characterOffset() - start).toUtf8();
        const QVariant read = parsePropertyList(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + value
            + "</plist>");
        if (read.isValid())
            entries.insert(key, read);
    }
    return entries;
}

} // namespace

QVariantMap parsePropertyListDictionary(const QByteArray &bytes, bool *whole)
{
    const QVariant read = parsePropertyList(bytes);
    *whole = read.typeId() == QMetaType::QVariantMap;
    if (*whole)
        return read.toMap();
    if (read.isValid())
        return {}; // a list, but no dictionary at its top
    if (bytes.startsWith("bplist00"))
        return salvageBinaryDictionary(bytes);
    return salvageXmlDictionary(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

QVariant parsePropertyList(const QByteArray &bytes)
{
    if (bytes.isEmpty() || quint64(bytes.size()) > std::numeric_limits<uint32_t>::max())
        return {};
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
        if (!binaryListIsSafeToWalk(bytes))
            return {};
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    } else {
        // libplist's XML reader refuses a byte-order mark.
        const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        plist_from_xml(bytes.constData() + skip, uint32_t(bytes.size() - skip), &root);
    }
    const PlistPtr owner(root);
    return fromNode(root, 0);
}

QVariant readPropertyListFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parsePropertyList(file.readAll());
}

namespace {

// libplist writes a year before 1000 with fewer digits ("1-01-01T00:00:00Z"); the format, and
// every other reader, has four ("0001-01-01T00:00:00Z"). A "<date>" can only be a tag: in text
// the "<" is escaped.
QByteArray withFourDigitYears(const QByteArray &xml)
{
    static const QByteArray tag("<date>");
    QByteArray out;
    out.reserve(xml.size());
    qsizetype from = 0;
    for (qsizetype at = xml.indexOf(tag); at >= 0; at = xml.indexOf(tag, from)) {
        const qsizetype year = at + tag.size();
        out.append(xml.constData() + from, year - from);
        qsizetype digits = 0;
        while (year + digits < xml.size() && std::isdigit(quint8(xml.at(year + digits))))
            ++digits;
        if (digits > 0 && digits < 4 && year + digits < xml.size() && xml.at(year + digits) == '-')
            out.append(QByteArray(4 - digits, '0'));
        from = year;
    }
    out.append(xml.constData() + from, xml.size() - from);
    return out;
}

} // namespace

QByteArray serializePropertyList(const QVariant &value, PropertyListFormat format)
{
    const PlistPtr root(toNode(value, 0));
    if (!root)
        return {};
    if (format == PropertyListFormat::Xml)
        return withFourDigitYears(nodeToXml(root.get()));
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    QByteArray result(bin, bin ? qsizetype(length) : 0);
    plist_to_bin_free(bin);
    return result;
}

bool writePropertyListFile(const QString &path, const QVariant &value, PropertyListFormat format)
{
    const QByteArray bytes = serializePropertyList(value, format);
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace platform
