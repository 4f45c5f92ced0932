#include "autoempty/ProtectionTest.h"

#include "platform/FileManager.h"
#include "platform/PathComponents.h"

namespace {
bool equalFoldingAscii(const QString &left, const QString &right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a.at(i)) != fold(b.at(i)))
            return false;
    }
    return true;
}
} // namespace

QString extensionOfEntry(const QString &entry)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.startsWith(QLatin1String("*.")))
        return trimmed.mid(2);
    if (trimmed.startsWith(QLatin1Char('.')))
        return trimmed.mid(1);
    return trimmed;
}

bool extensionEntryMatches(const QString &entry, const QString &extension)
{
    // As typed too, so that a stored entry protects at least what it always did.
    return equalFoldingAscii(extensionOfEntry(entry), extension)
        || equalFoldingAscii(entry, extension);
}

namespace {
bool matchesAnEntry(const QString &path, const QString &location, const ProtectionLists &lists)
{
    bool matched = false;
    const QString extension = platform::pathExtension(path);
    for (const QString &entry : lists.extensions) {
        if (extensionEntryMatches(entry, extension)) {
            matched = true;
            break;
        }
    }
    if (!matched && location != QLatin1String("--")) {
        for (const QString &entry : lists.folders) {
            if (!entry.isEmpty() && location.contains(entry, Qt::CaseInsensitive)) {
                matched = true;
                break;
            }
        }
    }
    return matched;
}
} // namespace

bool isProtectedTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists)
{
    return matchesAnEntry(path, location, lists)
        && platform::FileManager::defaultManager().fileExistsAtPath(path);
}

Protection protectionOfTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists, bool recordsWhole)
{
    if (!lists.mayProtect() || !platform::FileManager::defaultManager().fileExistsAtPath(path))
        return Protection::Free;
    if (matchesAnEntry(path, location, lists))
        return Protection::Protected;
    if (!lists.unreadable.isEmpty())
        return Protection::HeldForUnreadableLists;
    if (!recordsWhole && location == QLatin1String("--"))
        return Protection::HeldForUnreadableRecords;
    return Protection::Free;
}

QString heldBackReasonText(Protection protection)
{
    switch (protection) {
    case Protection::HeldForUnreadableLists:
        return QStringLiteral("The protection lists could not be read: these items are held back.");
    case Protection::HeldForUnreadableRecords:
        return QStringLiteral("The Trash's records could not be read: these items are held back.");
    case Protection::Free:
    case Protection::Protected:
        break;
    }
    return QString();
}

std::optional<StoredProtectionList> readStoredProtectionList(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    StoredProtectionList list;
    switch (value.typeId()) {
    case QMetaType::QStringList:
        list.entries = value.toStringList();
        return list;
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList()) {
            if (item.typeId() == QMetaType::QString)
                list.entries.append(item.toString());
            else
                list.readable = false;
        }
        if (!list.readable)
            list.otherForm = QStringLiteral("a list holding other things than texts");
        return list;
    case QMetaType::QString:
        list.entries = QStringList { value.toString() };
        list.otherForm = QStringLiteral("a text");
        return list;
    case QMetaType::QByteArray:
        list.otherForm = QStringLiteral("data");
        break;
    case QMetaType::QVariantMap:
        list.otherForm = QStringLiteral("a dictionary");
        break;
    case QMetaType::Bool:
        list.otherForm = QStringLiteral("a yes/no value");
        break;
    case QMetaType::QDateTime:
        list.otherForm = QStringLiteral("a date");
        break;
    default:
        list.otherForm = QStringLiteral("a number");
        break;
    }
    list.readable = false;
    return list;
}
