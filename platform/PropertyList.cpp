#include "platform/PropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        const qint64 msecs = qint64(sec) * 1000 + (sec < 0 ? -usec / 1000 : usec / 1000);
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

} // namespace

QVariant parsePropertyList(const QByteArray &bytes)
{
    if (bytes.isEmpty() || quint64(bytes.size()) > std::numeric_limits<uint32_t>::max())
        return {};
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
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
