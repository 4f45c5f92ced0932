#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists, XML and binary, converted to and from QVariant through libplist.
//
// Value types: QString; QDateTime (UTC; whole seconds in XML, microseconds in binary); integers as
// quint64, or qint64 when negative; double; bool; QByteArray (data); QVariantList (array);
// QVariantMap (dict). Unsigned values above 2^63 round-trip as unsigned. A UID (keyed archives)
// reads as quint64.
//
// On writing, any integer type, float, QStringList and QVariantHash are taken too; a value of any
// other type (and an invalid QDateTime) is left out of its array or dict.
namespace platform {

// XML or binary (bplist00, told by its magic). Invalid on empty or malformed input.
QVariant parsePropertyList(const QByteArray &bytes);

// A list whose top is a dictionary, read as much as it can be: an entry whose value cannot be read
// is left out, and a list cut short keeps the entries before the cut. *whole is set to false when
// anything was left out, the list is malformed or empty, or its top is no dictionary (then the
// result is empty).
QVariantMap parsePropertyListDictionary(const QByteArray &bytes, bool *whole);

// Invalid when the file is missing, is not a regular file, cannot be read, or is malformed.
QVariant readPropertyListFile(const QString &path);

enum class PropertyListFormat { Xml, Binary };

// Empty when the value (the root) cannot be carried by a property list.
QByteArray serializePropertyList(
    const QVariant &value, PropertyListFormat format = PropertyListFormat::Xml);

// Replaces the file atomically (QSaveFile): readers see the old file or the new one, never a part.
bool writePropertyListFile(const QString &path, const QVariant &value,
    PropertyListFormat format = PropertyListFormat::Xml);

} // namespace platform
