#include "autoempty/ProtectionTest.h"

#include <cstdlib>

#include "platform/FileManager.h"
#include "platform/PathCodec.h"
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

// The real path of a folder entry, in the system root's terms (the root itself may lie behind a
// link); null when it cannot be resolved or is the entry itself. Resolving looks at links only:
// nothing is opened.
QString realPathOfEntry(const QString &entry)
{
    if (!platform::isSystemPath(entry) || !entry.startsWith(QLatin1Char('/')))
        return QString();
    const auto resolve = [](const QString &path) {
        char *real = ::realpath(platform::encodePath(path).constData(), nullptr);
        if (!real)
            return QString();
        const QString text = platform::decodePath(real);
        std::free(real);
        return text;
    };
    QString real = resolve(entry);
    const QString root = platform::systemRoot();
    if (real.isNull() || root.isEmpty())
        return real == entry ? QString() : real;
    const QString realRoot = resolve(root);
    if (realRoot.isNull())
        return QString();
    if (real == realRoot)
        real = root;
    else if (real.startsWith(realRoot + QLatin1Char('/')))
        real = root + real.mid(realRoot.size());
    return real == entry ? QString() : real;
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
    const QString comparable = platform::comparableName(extension);
    return equalFoldingAscii(platform::comparableName(extensionOfEntry(entry)), comparable)
        || equalFoldingAscii(platform::comparableName(entry), comparable);
}

ProtectionJudge::ProtectionJudge(const ProtectionLists &lists)
    : m_mayProtect(lists.mayProtect())
    , m_listsUnreadable(!lists.unreadable.isEmpty())
{
    for (const QString &entry : lists.extensions) {
        m_extensions.append(platform::comparableName(extensionOfEntry(entry)));
        m_extensions.append(platform::comparableName(entry));
    }
    for (const QString &entry : lists.folders) {
        if (entry.isEmpty())
            continue; // contains nowhere
        m_folders.append(platform::comparableName(entry));
        const QString real = realPathOfEntry(entry);
        if (!real.isEmpty())
            m_folders.append(platform::comparableName(real));
    }
}

bool ProtectionJudge::matches(const QString &path, const QString &location) const
{
    const QString extension = platform::comparableName(platform::pathExtension(path));
    for (const QString &entry : m_extensions) {
        if (equalFoldingAscii(entry, extension))
            return true;
    }
    if (location == QLatin1String("--") || m_folders.isEmpty())
        return false;
    const QString comparable = platform::comparableName(location);
    for (const QString &entry : m_folders) {
        if (comparable.contains(entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Protection ProtectionJudge::protectionOf(
    const QString &path, const QString &location, bool recordsWhole) const
{
    if (!m_mayProtect || !platform::FileManager::defaultManager().fileExistsAtPath(path))
        return Protection::Free;
    if (matches(path, location))
        return Protection::Protected;
    if (m_listsUnreadable)
        return Protection::HeldForUnreadableLists;
    if (!recordsWhole && location == QLatin1String("--"))
        return Protection::HeldForUnreadableRecords;
    return Protection::Free;
}

bool isProtectedTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists)
{
    ProtectionLists known = lists;
    known.unreadable.clear();
    return ProtectionJudge(known).protectionOf(path, location, true) == Protection::Protected;
}

Protection protectionOfTrashEntry(
    const QString &path, const QString &location, const ProtectionLists &lists, bool recordsWhole)
{
    return ProtectionJudge(lists).protectionOf(path, location, recordsWhole);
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
