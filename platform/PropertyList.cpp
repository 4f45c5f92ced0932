#include "platform/PropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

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
    case PLIST_DATE: {
        // 2.2 hands out whole seconds (truncated toward zero) and the fraction's magnitude.
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // A malformed binary date can give any fraction: 64-bit arithmetic, so that none overflows.
        const qint64 fraction = qint64(usec) / 1000;
        const qint64 msecs = qint64(sec) * 1000 + (sec < 0 ? -fraction : fraction);
        return QVariant(QDateTime::fromMSecsSinceEpoch(msecs + kMacEpochMSecs, Qt::UTC));
    }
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
    if (!date.isValid())
        return nullptr;
    const qint64 msecs = date.toMSecsSinceEpoch() - kMacEpochMSecs;
    qint64 sec = msecs / 1000;
    qint64 rest = msecs % 1000;
    if (rest < 0) {
        --sec;
        rest += 1000;
    }
    // libplist 2.2 takes 32-bit seconds: 1933 to 2069.
    sec = std::clamp<qint64>(
        sec, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return plist_new_date(int32_t(sec), int32_t(rest * 1000));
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

void appendBigEndian(QByteArray &out, quint64 value, quint64 width)
{
    for (quint64 i = width; i > 0; --i)
        out.append(char((value >> (8 * (i - 1))) & 0xFF));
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

QByteArray serializePropertyList(const QVariant &value, PropertyListFormat format)
{
    const PlistPtr root(toNode(value, 0));
    if (!root)
        return {};
    if (format == PropertyListFormat::Xml)
        return nodeToXml(root.get());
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
